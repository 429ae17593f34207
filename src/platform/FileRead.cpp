/*
 * Reads a regular file into memory up to a limit, and reads the targets of symbolic links. A
 * failed system call is told in the returned value: a status and reason for files, nullopt for
 * links.
 */
#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/OwnedHandles.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

FileRead Failed(FileReadStatus status, std::string reason) {
  FileRead read;
  read.status = status;
  read.reason = std::move(reason);
  return read;
}

// ENOTDIR counts as missing too: for "a/b" where "a" is a plain file, nothing can exist at that
// path.
FileRead FailedWithErrno(int error) {
  return Failed(
      error == ENOENT || error == ENOTDIR ? FileReadStatus::kMissing : FileReadStatus::kFailed,
      ErrnoReason(error));
}

}  // namespace

FileRead ReadFileToMemory(const std::string& path, std::size_t limit) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FailedWithErrno(errno);
  if (!S_ISREG(info.st_mode)) return Failed(FileReadStatus::kFailed, Tr(kNotRegularFile));
  // O_NONBLOCK keeps the open from waiting should a FIFO have taken the path's place since the
  // stat, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) return FailedWithErrno(errno);
  if (::fstat(fd.Get(), &info) != 0) return Failed(FileReadStatus::kFailed, ErrnoReason(errno));
  if (!S_ISREG(info.st_mode)) return Failed(FileReadStatus::kFailed, Tr(kNotRegularFile));

  FileRead read;
  // One byte beyond the limit tells a file that grew past it meanwhile.
  char buffer[4096];
  while (read.bytes.size() <= limit) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(FileReadStatus::kFailed, ErrnoReason(errno));
    if (n == 0) break;
    read.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // st_size dates from before the reading, so a file that shrank meanwhile still counts as too
  // large, and bytes may then hold fewer than limit.
  if (static_cast<std::size_t>(info.st_size) > limit || read.bytes.size() > limit) {
    read.status = FileReadStatus::kTooLarge;
    if (read.bytes.size() > limit) read.bytes.resize(limit);
  }
  return read;
}

std::optional<std::string> ReadLink(const std::string& path) { return ReadLinkAt(AT_FDCWD, path); }

std::optional<std::string> ReadLinkAt(int dir, const std::string& name) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(dir, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlinkat cuts a long target without an error, so a full buffer may hold only part of it: a
    // 256-byte target fills the first buffer and is read again with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) return buffer.substr(0, n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace m2l
