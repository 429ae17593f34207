#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace m2l {

// One iconv conversion, closed with the object. An iconv_t is not
// thread-safe: one object per conversion and call.
class Iconv {
 public:
  // Raises Exception when the system has no converter from `from` to `to`.
  Iconv(const char* to, const char* from);
  // The converter, or nothing when the system has none.
  static std::optional<Iconv> TryOpen(const char* to, const char* from);
  ~Iconv();
  Iconv(Iconv&& other) noexcept;
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  Iconv& operator=(Iconv&&) = delete;

  // Converts as much of in as it can, appending to out; returns false on an
  // invalid or incomplete sequence, with in advanced to it. The shift state
  // is left as the bytes before it made it.
  bool Convert(std::string_view& in, std::string& out);
  // Back to the initial shift state, writing nothing.
  void Reset();
  // Appends the bytes that take the output back to its initial shift state
  // (ISO-2022-JP); none for a set without shift states.
  void Finish(std::string& out);

 private:
  explicit Iconv(iconv_t cd) : cd_(cd) {}

  iconv_t cd_;
};

}  // namespace m2l
