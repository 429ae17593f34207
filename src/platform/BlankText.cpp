#include "platform/BlankText.h"

namespace m2l {
namespace {

bool IsAsciiBlankByte(unsigned char byte) { return byte == ' ' || byte < 0x20 || byte == 0x7F; }

// Both encodings keep every byte of a multi-byte character above 0x1F and
// apart from the space, and the scan stops at the first other character, so
// every position it reaches is a character's start.
bool IsBlank(std::string_view text, std::string_view ideographic_space) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsAsciiBlankByte(static_cast<unsigned char>(text[at]))) {
      ++at;
    } else if (text.substr(at, ideographic_space.size()) == ideographic_space) {
      at += ideographic_space.size();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsBlankSjis(std::string_view sjis) { return IsBlank(sjis, "\x81\x40"); }

bool IsBlankUtf8(std::string_view utf8) { return IsBlank(utf8, "\xE3\x80\x80"); }

}  // namespace m2l
