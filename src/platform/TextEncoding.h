#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Converts UTF-8 text to Shift-JIS (code page 932). Meant for the system's
// own constants, written readably in the source; raises Exception when the
// text has no Shift-JIS form.
std::string Sjis(std::string_view utf8);

// Converts Shift-JIS bytes to UTF-8 for display. Never fails: each byte that
// does not decode becomes U+FFFD.
std::string SjisToUtf8(std::string_view sjis);

}  // namespace m2l
