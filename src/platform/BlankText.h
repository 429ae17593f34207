#pragma once

#include <string_view>

namespace m2l {

// Whether a text is blank: nothing is left after removing ASCII spaces,
// ideographic spaces (U+3000) and control bytes (0x00 to 0x1F, 0x7F). Every
// title, name and heading that must show something asks this one question.

// For Shift-JIS bytes, where the ideographic space is 0x81 0x40. A lead byte
// with no trail byte counts as something left.
bool IsBlankSjis(std::string_view sjis);

// For UTF-8 text, where the ideographic space is 0xE3 0x80 0x80.
bool IsBlankUtf8(std::string_view utf8);

}  // namespace m2l
