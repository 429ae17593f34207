#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace m2l::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::filesystem::path& Path() const { return path_; }
  // Writes bytes to a file of that name in the folder; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole contents of a file; raises std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace m2l::test
