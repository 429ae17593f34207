#pragma once

#include <stdexcept>
#include <string>

#include "platform/Translation.h"

namespace m2l {

// The base of every error the system raises. Messages are UTF-8; a message
// given by the system is used as it stands. Beside it an error may carry a
// reason in English (for example strerror(errno), or why a target was
// refused), which lines on standard error add in parentheses; the window's
// boxes show the message only.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}

  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// The reason for a failed system call: strerror of that error number.
std::string ErrnoReason(int error_number);

// The reason for refusing a path that is there but is no regular file (a
// FIFO, a device, a socket); translated with Tr where it is given.
inline constexpr const char* kNotRegularFile = TrNoop("not a regular file");

// A list was asked for a position outside 0 .. Count - 1.
class EListError : public Exception {
 public:
  explicit EListError(long long index);
  long long Index() const { return index_; }

 private:
  long long index_;
};

// A file could not be opened for reading: "ファイル %s は開けません".
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path, std::string reason = {});
};

// A file could not be created: "ファイル %s を作成できません".
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path, std::string reason = {});
};

// Writing an opened file failed: "ストリームへの書き込みエラー".
class EWriteError : public Exception {
 public:
  explicit EWriteError(std::string reason = {});
};

}  // namespace m2l
