#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "recipe/RciClassDLL.h"

namespace m2l {
namespace {

TEST(RciDecode, XorsTheKeystreamInPlace) {
  // The first bytes of the keystream, worked out by hand from its generator.
  std::array<std::uint8_t, 8> block{};
  EXPECT_EQ(RciDecode(block.data(), static_cast<std::int32_t>(block.size())), 0);
  EXPECT_EQ(block, (std::array<std::uint8_t, 8>{0x01, 0x73, 0x16, 0x5A, 0xEB, 0x27, 0xCC, 0x55}));
}

TEST(RciDecode, CodingTwiceRestoresTheBlockAndEveryCallRestarts) {
  std::vector<std::uint8_t> block(5000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 31);
  const auto original = block;
  RciDecode(block.data(), 3000);
  RciDecode(block.data() + 3000, 2000);
  RciDecode(block.data(), 3000);
  EXPECT_NE(block, original);
  RciDecode(block.data() + 3000, 2000);
  EXPECT_EQ(block, original);
}

TEST(RciDecode, LengthZeroOrBelowTouchesNothing) {
  std::uint8_t byte = 0x42;
  RciDecode(&byte, 0);
  RciDecode(&byte, -7);
  EXPECT_EQ(byte, 0x42);
}

}  // namespace
}  // namespace m2l
