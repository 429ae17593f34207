#include "platform/Errors.h"

#include <cstring>
#include <string_view>

namespace m2l {
namespace {

// The GNU strerror_r returns the text, which may or may not be in buffer;
// the POSIX one (musl's, in the web core) returns 0 and fills buffer.
[[maybe_unused]] const char* ReasonText(const char* returned, const char* /*buffer*/) {
  return returned;
}
[[maybe_unused]] const char* ReasonText(int /*returned*/, const char* buffer) { return buffer; }

}  // namespace

std::string ErrnoReason(int error_number) {
  char buffer[256] = "";
  return ReasonText(::strerror_r(error_number, buffer, sizeof buffer), buffer);
}

namespace {

std::string Translated(const LocalText& text) {
  std::vector<std::string_view> values(text.data.begin(), text.data.end());
  return Format(Tr(text.pattern), values);
}

}  // namespace

Exception::Exception(LocalText text, std::string reason)
    : std::runtime_error(Translated(text)), reason_(std::move(reason)), text_(std::move(text)) {}

EListError::EListError(long long index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

EFOpenError::EFOpenError(const std::string& path, std::string reason)
    : Exception("ファイル " + path + " は開けません", {TrNoop("cannot open file %s"), {path}},
                std::move(reason)) {}

EFCreateError::EFCreateError(const std::string& path, std::string reason)
    : Exception("ファイル " + path + " を作成できません", {TrNoop("cannot create file %s"), {path}},
                std::move(reason)) {}

EWriteError::EWriteError(std::string reason)
    : Exception("ストリームへの書き込みエラー", {TrNoop("write error"), {}}, std::move(reason)) {}

}  // namespace m2l
