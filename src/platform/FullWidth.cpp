/*
 * Swaps ASCII digits and the minus for double-byte Shift-JIS forms, which are encoded once, on
 * first use, and then shared.
 */
#include "platform/FullWidth.h"

#include "platform/TextEncoding.h"

namespace m2l {
namespace {

constexpr std::size_t kSjisWidth = 2;  // every full-width form is a double-byte character

struct FullWidthForms {
  std::string digits = Sjis("０１２３４５６７８９");
  std::string minus = Sjis("－");
};

const FullWidthForms& Forms() {
  static const FullWidthForms forms;
  return forms;
}

}  // namespace

std::string ToFullWidth(std::string_view text) {
  const FullWidthForms& forms = Forms();
  std::string out;
  out.reserve(text.size() * kSjisWidth);
  // Going byte by byte cannot split a double-byte character, as trail bytes start at 0x40, above
  // '-' and the digits. '7' copies the two bytes at offset 14.
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out.append(forms.digits, static_cast<std::size_t>(c - '0') * kSjisWidth, kSjisWidth);
    } else if (c == '-') {
      out += forms.minus;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace m2l
