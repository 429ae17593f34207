#include <gtest/gtest.h>

#include <algorithm>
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

// The decoder runs several generators side by side; its bytes must be those
// of the generator stepped once a byte, at every length around its lanes.
TEST(RciDecode, GivesTheKeystreamOfOneStepAtATimeAtEveryLength) {
  std::vector<std::uint8_t> keystream(1 << 16);
  std::uint32_t x = 0x1D872B41u;
  for (std::uint8_t& byte : keystream) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(x >> 16);
  }
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 70; ++n) lengths.push_back(n);
  lengths.push_back(keystream.size() - 1);
  lengths.push_back(keystream.size());
  for (const std::size_t n : lengths) {
    std::vector<std::uint8_t> block(n, 0);
    RciDecode(block.data(), static_cast<std::int32_t>(n));
    ASSERT_TRUE(std::equal(block.begin(), block.end(), keystream.begin())) << n;
  }
}

TEST(RciDecode, LengthZeroOrBelowTouchesNothing) {
  std::uint8_t byte = 0x42;
  RciDecode(&byte, 0);
  RciDecode(&byte, -7);
  EXPECT_EQ(byte, 0x42);
}

}  // namespace
}  // namespace m2l
