#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace m2l::test {

// The one scratch folder of the tests: a fresh folder under the system's
// temporary folder, removed with its contents when the object goes, also
// when a test took permissions away from the folder or those inside it.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::filesystem::path& Path() const { return path_; }
  // The path of the file of that name in the folder.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // Writes bytes to a file of that name in the folder; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole contents of a file; raises std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Makes bytes the whole contents of the file; raises std::runtime_error when
// it cannot be written.
void WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace m2l::test
