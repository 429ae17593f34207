/*
 * Converts digits between ASCII and full-width Shift-JIS, in both directions by way of one shared
 * table of forms. Folding back walks the text character by character and remembers whether the
 * last one was a digit, which decides what a full-width point becomes.
 */
#include "platform/FullWidth.h"

#include "platform/TextEncoding.h"

namespace m2l {
namespace {

constexpr std::size_t kSjisWidth = 2;  // every full-width form is a double-byte character

// Digit d lies at byte 2 * d of digits, so 7 is the pair at offset 14; both directions rely on
// this order.
struct FullWidthForms {
  std::string digits = Sjis("０１２３４５６７８９");
  std::string minus = Sjis("－");
  std::string point = Sjis("．");
};

const FullWidthForms& Forms() {
  static const FullWidthForms forms;
  return forms;
}

// The first byte of a Shift-JIS double-byte character.
bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The digit of the full-width character at the start of s, or -1.
int FullWidthDigitAt(std::string_view s, const FullWidthForms& forms) {
  if (s.size() < kSjisWidth) return -1;
  for (int d = 0; d <= 9; ++d) {
    if (s.compare(0, kSjisWidth, forms.digits, static_cast<std::size_t>(d) * kSjisWidth,
                  kSjisWidth) == 0) {
      return d;
    }
  }
  return -1;
}

}  // namespace

std::string FoldFullWidthDigits(std::string_view sjis) {
  const FullWidthForms& forms = Forms();
  std::string out;
  out.reserve(sjis.size());
  bool after_digit = false;
  while (!sjis.empty()) {
    // A pair is taken whole, so its second byte is never read as a character of its own. A lead
    // byte that ends the text has no partner and is copied alone.
    std::size_t width = IsSjisLead(static_cast<unsigned char>(sjis[0])) && sjis.size() >= kSjisWidth
                            ? kSjisWidth
                            : 1;
    std::string_view character = sjis.substr(0, width);
    sjis.remove_prefix(width);
    if (int d = FullWidthDigitAt(character, forms); d >= 0) {
      out += static_cast<char>('0' + d);
      after_digit = true;
      continue;
    }
    // The point is already removed from sjis, so this looks at the character after it. "１．５" gives
    // "1.5", while the point in "１．" stays full-width.
    if (after_digit && character == forms.point && FullWidthDigitAt(sjis, forms) >= 0) {
      out += '.';
    } else {
      out += character;
    }
    after_digit = false;
  }
  return out;
}

std::string ToFullWidth(std::string_view text) {
  const FullWidthForms& forms = Forms();
  std::string out;
  out.reserve(text.size() * kSjisWidth);
  // Going byte by byte cannot split a double-byte character: its second byte is 0x40 or above,
  // beyond "-" (0x2D) and the digits (0x30 to 0x39).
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
