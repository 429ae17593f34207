#include "platform/Errors.h"

namespace m2l {

EListError::EListError(long long index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

EFOpenError::EFOpenError(const std::string& path)
    : Exception("ファイル " + path + " は開けません") {}

EFCreateError::EFCreateError(const std::string& path)
    : Exception("ファイル " + path + " を作成できません") {}

EWriteError::EWriteError() : Exception("ストリームへの書き込みエラー") {}

}  // namespace m2l
