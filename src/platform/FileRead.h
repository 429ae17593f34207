#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace m2l {

enum class FileReadStatus {
  kRead,      // bytes holds the whole file
  kMissing,   // the file, or a folder on its path, does not exist
  kFailed,    // it cannot be opened or read, or is no regular file: see reason
  kTooLarge,  // more than the limit: bytes holds the first `limit` bytes
};

struct FileRead {
  FileReadStatus status = FileReadStatus::kRead;
  std::string bytes;
  std::string reason;  // in English, for kMissing and kFailed
};

// The one way a small file is read into memory: the regular file at path,
// with at most `limit` bytes. The type is asked with stat before the open
// (opening a FIFO would wait for a writer, opening a device may do something
// to it) and of the opened file again, which closes the gap between the two.
// A file that grows past the limit while it is read counts as too large.
FileRead ReadFileToMemory(const std::string& path,
                          std::size_t limit = std::numeric_limits<std::size_t>::max());

// How many links the programs follow in one path, as the kernel's own limit.
inline constexpr int kMaxLinkHops = 40;

// The target that the symbolic link at path holds, whatever its length;
// nullopt when path is no link or cannot be read.
std::optional<std::string> ReadLink(const std::string& path);
// The same of the link at name in the folder open at dir (AT_FDCWD: the
// current folder), or of the link open at dir itself (O_PATH) when name is
// empty.
std::optional<std::string> ReadLinkAt(int dir, const std::string& name);

}  // namespace m2l
