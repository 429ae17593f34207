#pragma once

#include <cstddef>
#include <cstdint>

namespace m2l {

// Decodes one block of a recipe file in place: the length bytes at buffer
// are replaced by as many decoded bytes. Coding and decoding are the same
// operation, an XOR with a keystream that restarts for every call (the
// recipe file format in docs/rci-format.md). A length of 0 or less touches
// nothing. Returns 0; the loader does not look at the result.
std::int32_t RciDecode(std::uint8_t* buffer, std::int32_t length);

// The same for a piece of a block: the length bytes at buffer are the
// block's bytes from `position` on, and are XORed with the keystream from
// there. The keystream is jumped ahead to `position` in a few dozen steps,
// so a piece costs its own bytes whatever precedes it:
// RciDecodeAt(b, n, 0) is RciDecode(b, n).
void RciDecodeAt(std::uint8_t* buffer, std::size_t length, std::uint64_t position);

}  // namespace m2l
