#pragma once

#include <algorithm>
#include <string_view>

namespace m2l {

// ASCII letter case, the same in every locale: file extensions, settings
// names and URL schemes are compared this way; other bytes (Shift-JIS,
// UTF-8) are never folded.
constexpr char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// True when text starts with prefix, ASCII letter case ignored.
constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace m2l
