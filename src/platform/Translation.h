#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace m2l {

// Takes the locale from the environment (LANG, LC_ALL, ...) and opens the
// programs' message catalogue, looked for first beside the program (a build
// tree: <folder of the program>/locale) and then where the install step puts
// it (<folder of the program>/../share/locale). Call once, at start-up,
// before any other thread starts.
void InitTranslation();

// The translation of one of our own English messages in the locale's
// language (UTF-8), or the message itself when there is none. The system's
// own Japanese messages never go through it.
const char* Tr(const char* english);

// Marks a message for the catalogue without translating it where it stands
// (tables of messages translated where they are used).
constexpr const char* TrNoop(const char* english) { return english; }

// pattern with each "%s" replaced by the next of values, and "%N$s" by the
// N-th (from 1), so that a translation may put them in another order; "%%"
// is one '%'. The patterns are marked c-format for the catalogue, whose
// check then holds a translation to the same placeholders.
std::string Format(std::string_view pattern, std::span<const std::string_view> values);
inline std::string Format(std::string_view pattern,
                          std::initializer_list<std::string_view> values) {
  return Format(pattern, std::span<const std::string_view>(values.begin(), values.size()));
}

// UTF-8 text in the locale's character set (nl_langinfo(CODESET)): unchanged
// in a UTF-8 locale; in EUC-JP or Shift-JIS the Japanese shows as it should;
// a character the set cannot show becomes '?', and so does a byte that is not
// valid UTF-8.
std::string ToLocaleCharset(std::string_view utf8);

// True when the locale's character set (LC_CTYPE) is UTF-8.
bool LocaleCharsetIsUtf8();

}  // namespace m2l
