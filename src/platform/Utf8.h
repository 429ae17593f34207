#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m2l {

// The length of the valid UTF-8 sequence at the start of s, or 0 when s does
// not start with one. Overlong forms, surrogates, values past U+10FFFF and
// the noncharacters U+FFFE and U+FFFF are not valid here (XML refuses them).
std::size_t ValidUtf8Sequence(std::string_view s);

// s with every byte that does not begin a valid sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);

}  // namespace m2l
