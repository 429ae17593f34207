/*
 * Each call opens its own converter, and Convert advances the input view; a failure raises towards
 * Shift-JIS but is patched and resumed towards UTF-8.
 */
#include "platform/TextEncoding.h"

#include "platform/Errors.h"
#include "platform/Iconv.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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
    cd.Reset();
    out += kReplacement;
    // Convert stops with the failing byte in front; without this step the next pass would fail
    // there again.
    in.remove_prefix(1);
  }
  return out;
}

}  // namespace m2l
