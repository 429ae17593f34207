#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Our stand-in for the Japanese locale's full-width mapping of a text: each
// ASCII digit '0' to '9' becomes its full-width Shift-JIS form (0x82 0x4F to
// 0x82 0x58) and '-' becomes "－" (0x81 0x7C); every other byte is copied
// unchanged. Never fails.
std::string ToFullWidth(std::string_view text);

}  // namespace m2l
