/*
 * Decodes one UTF-8 sequence at a time; ValidUtf8 walks its input with ValidUtf8Sequence, copying
 * what passes and replacing what fails.
 */
#include "platform/Utf8.h"

#include <cstdint>

namespace m2l {

std::size_t ValidUtf8Sequence(std::string_view s) {
  if (s.empty()) return 0;
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  // The smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  std::uint32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, value = b0 & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, as byte(i) checks no bounds.
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ||
      value == 0xFFFE || value == 0xFFFF) {
    return 0;
  }
  return length;
}

std::string ValidUtf8(std::string_view s) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string valid;
  valid.reserve(s.size());
  while (!s.empty()) {
    std::size_t length = ValidUtf8Sequence(s);
    if (length == 0) {
      valid += kReplacement;
      // Skips just the failed byte, so the next one is tried as a start: E3 81 41 gives two
      // replacements, then "A".
      length = 1;
    } else {
      valid.append(s.substr(0, length));
    }
    s.remove_prefix(length);
  }
  return valid;
}

}  // namespace m2l
