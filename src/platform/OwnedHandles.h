#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace m2l {

// An open file descriptor, closed when its owner goes, so that an exception
// cannot leak it. -1 holds none. Closing at the end of a scope keeps errno,
// which a caller may still be reporting.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    const int error = errno;
    Reset();
    errno = error;
  }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }

  // Closes the descriptor held, if any, and holds fd instead.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  // Closes now and tells whether close succeeded: a failed close can be the
  // first report of a failed write (NFS, quotas).
  bool Close() { return ::close(Release()) == 0; }

 private:
  int fd_ = -1;
};

// An open folder listing (opendir), closed when its owner goes; that close
// keeps errno.
class FolderHandle {
 public:
  explicit FolderHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle() {
    const int error = errno;
    if (dir_ != nullptr) ::closedir(dir_);
    errno = error;
  }

  bool IsOpen() const { return dir_ != nullptr; }

  // The next entry, or nullptr at the end or on an error (errno tells which:
  // readdir leaves it as it was at the end, so it is set to 0 first).
  const dirent* Next() {
    errno = 0;
    return ::readdir(dir_);
  }

 private:
  DIR* dir_;
};

}  // namespace m2l
