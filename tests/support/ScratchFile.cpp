/*
 * Gives tests a temporary folder of their own and whole-file reads and writes that raise on
 * failure. ScratchDir creates the folder on construction and deletes it on destruction, so paths
 * obtained from it are good only while the object lives.
 */
#include "tests/support/ScratchFile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/FileRead.h"

namespace m2l::test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "m2l-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  namespace fs = std::filesystem;
  // Errors are dropped throughout the cleanup, because a destructor must not throw.
  std::error_code ignored;
  // Folders closed by a test are opened again, so that their contents can go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Permissions are restored before the iterator advances into the folder. Symbolic links are
    // skipped, since changing permissions through one would alter its target.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  const std::string file = *this / name;
  WriteFileBytes(file, bytes);
  return file;
}

std::string ReadFileBytes(const std::string& path) {
  const FileRead read = ReadFileToMemory(path);
  if (read.status != FileReadStatus::kRead)
    throw std::runtime_error("cannot read " + path + ": " + read.reason);
  return read.bytes;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when flushed, and the stream's destructor would hide that. A
  // failed open is caught here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace m2l::test
