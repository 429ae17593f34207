#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One iconv descriptor per conversion and call; iconv_t is not thread-safe.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw Exception(Format(Tr("cannot convert %s to %s"), {from, to}));
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts as much of in as it can; returns false on an invalid or
  // incomplete sequence, with in advanced to it.
  bool Convert(std::string_view& in, std::string& out) {
    char buffer[4096];
    while (!in.empty()) {
      char* src = const_cast<char*>(in.data());
      std::size_t src_left = in.size();
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      int error = errno;
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      in.remove_prefix(in.size() - src_left);
      if (rc == static_cast<std::size_t>(-1) && error != E2BIG) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return false;
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Sjis(std::string_view utf8) {
  Iconv cd("CP932", "UTF-8");
  std::string out;
  std::string_view in = utf8;
  if (!cd.Convert(in, out)) throw Exception(Format(Tr("no Shift-JIS form for \"%s\""), {utf8}));
  return out;
}

std::string SjisToUtf8(std::string_view sjis) {
  Iconv cd("UTF-8", "CP932");
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  std::string_view in = sjis;
  while (!cd.Convert(in, out)) {
    out += kReplacement;
    in.remove_prefix(1);
  }
  return out;
}

}  // namespace m2l
