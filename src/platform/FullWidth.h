#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Our stand-in for the Japanese locale's full-width mapping of a text: each
// ASCII digit '0' to '9' becomes its full-width Shift-JIS form (0x82 0x4F to
// 0x82 0x58) and '-' becomes "－" (0x81 0x7C); every other byte is copied
// unchanged. Never fails.
std::string ToFullWidth(std::string_view text);

// The way back for documents that show numbers in ordinary digits (EPUB):
// each full-width digit of a Shift-JIS text becomes its ASCII digit, and a
// full-width point between two of them ("１．５") a '.'; every other
// character, double-byte ones included, is copied as it is.
std::string FoldFullWidthDigits(std::string_view sjis);

}  // namespace m2l
