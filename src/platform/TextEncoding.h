#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Converts UTF-8 text to Shift-JIS (code page 932). Meant for the system's
// own constants, written readably in the source; raises Exception when the
// text has no Shift-JIS form.
std::string Sjis(std::string_view utf8);

// Converts UTF-8 text from outside (a file name) to Shift-JIS for a
// document. Never fails: each character without a Shift-JIS form, and each
// sequence of bytes that is not UTF-8, becomes 「〓」 (0x81 0xAC).
std::string SjisOrGeta(std::string_view utf8);

// Converts Shift-JIS bytes to UTF-8 for display. Never fails: each byte that
// does not decode becomes U+FFFD.
std::string SjisToUtf8(std::string_view sjis);

// A file name as an output may take it: a name from an old Windows archive,
// one that is not valid UTF-8 but decodes wholly as code page 932 and holds
// a two-byte character, in UTF-8 (the same name, readable); any other name
// byte for byte as it is.
std::string ReadableFileName(std::string_view name);

}  // namespace m2l
