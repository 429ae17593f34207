#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Translation.h"

namespace m2l {

// What a line on a terminal says for an error: an English pattern, marked
// with TrNoop and translated where the line is written, whose "%s" and
// "%N$s" take the data (paths, titles, arguments), which keep their bytes.
struct LocalText {
  const char* pattern;
  std::vector<std::string> data;
};

// The base of every error the system raises. Messages are UTF-8; a message
// given by the system is used as it stands. Beside it an error may carry a
// reason in English (for example strerror(errno), or why a target was
// refused), which lines on standard error add in parentheses; the window's
// boxes show the message only. An error whose message is the system's own
// Japanese carries its English text too, so that the command lines say it in
// the user's language while the window's boxes keep the system's words.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}
  // The system's own message, and what a terminal line says instead.
  Exception(const std::string& message, LocalText text, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)), text_(std::move(text)) {}
  // An error of ours: its message is text's pattern translated, with the data in.
  explicit Exception(LocalText text, std::string reason = {});

  const std::string& Reason() const { return reason_; }
  // The terminal's text, when the error has one apart from its message.
  const std::optional<LocalText>& Text() const { return text_; }

 private:
  std::string reason_;
  std::optional<LocalText> text_;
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

// A file could not be opened for reading: "ファイル %s は開けません"
// (on a terminal, "cannot open file %s").
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path, std::string reason = {});
};

// A file could not be created: "ファイル %s を作成できません"
// (on a terminal, "cannot create file %s").
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path, std::string reason = {});
};

// Writing an opened file failed: "ストリームへの書き込みエラー"
// (on a terminal, "write error").
class EWriteError : public Exception {
 public:
  explicit EWriteError(std::string reason = {});
};

}  // namespace m2l
