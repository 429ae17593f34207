#include "recipe/RciClassDLL.h"

namespace m2l {

namespace {

// The keystream: a 32-bit linear congruential generator whose bits 16..23
// give one byte per step.
constexpr std::uint32_t kKeySeed = 0x1D872B41u;
constexpr std::uint32_t kKeyMultiplier = 1103515245u;
constexpr std::uint32_t kKeyIncrement = 12345u;

}  // namespace

std::int32_t RciDecode(std::uint8_t* buffer, std::int32_t length) {
  std::uint32_t x = kKeySeed;
  for (std::int32_t i = 0; i < length; ++i) {
    x = x * kKeyMultiplier + kKeyIncrement;
    buffer[i] ^= static_cast<std::uint8_t>((x >> 16) & 0xFFu);
  }
  return 0;
}

}  // namespace m2l
