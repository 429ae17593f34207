#pragma once

#include <stdexcept>
#include <string>

namespace m2l {

// The base of every error the system raises. Messages are UTF-8; a message
// given by the system is used as it stands.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  explicit EFOpenError(const std::string& path);
};

// A file could not be created: "ファイル %s を作成できません".
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path);
};

// Writing an opened file failed: "ストリームへの書き込みエラー".
class EWriteError : public Exception {
 public:
  EWriteError();
};

}  // namespace m2l
