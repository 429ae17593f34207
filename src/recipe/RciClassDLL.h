#pragma once

#include <cstdint>

namespace m2l {

// Decodes one block of a recipe file in place: the length bytes at buffer
// are replaced by as many decoded bytes. Coding and decoding are the same
// operation, an XOR with a keystream that restarts for every call (the
// recipe file format in docs/rci-format.md). A length of 0 or less touches
// nothing. Returns 0; the loader does not look at the result.
std::int32_t RciDecode(std::uint8_t* buffer, std::int32_t length);

}  // namespace m2l
