#include "platform/Errors.h"

#include <cstring>

namespace m2l {

std::string ErrnoReason(int error_number) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in buffer.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

EListError::EListError(long long index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

EFOpenError::EFOpenError(const std::string& path, std::string reason)
    : Exception("ファイル " + path + " は開けません", std::move(reason)) {}

EFCreateError::EFCreateError(const std::string& path, std::string reason)
    : Exception("ファイル " + path + " を作成できません", std::move(reason)) {}

EWriteError::EWriteError(std::string reason)
    : Exception("ストリームへの書き込みエラー", std::move(reason)) {}

}  // namespace m2l
