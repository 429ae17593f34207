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

// A piece of a block decoded at its place: the keystream is jumped ahead to
// the piece rather than stepped there. The reference steps the generator,
// 2^16 steps at a time after one such map is stepped out, then one by one;
// the generator's period is 2^32, which the last positions pass.
TEST(RciDecode, APieceAtAnyPositionGivesTheKeystreamThere) {
  const auto step = [](std::uint32_t x) { return x * 1103515245u + 12345u; };
  std::uint32_t multiplier = 1, increment = 0;  // 2^16 steps: x -> m x + i
  for (int i = 0; i < (1 << 16); ++i) {
    multiplier *= 1103515245u;
    increment = increment * 1103515245u + 12345u;
  }
  const std::uint64_t positions[] = {0,           1,
                                     31,          32,
                                     33,          1000,
                                     65535,       65536,
                                     65537,       (1u << 20) + 3,
                                     0x7FFF0000u, 0xFFFFFFFFu,
                                     1ull << 32,  (1ull << 32) + 33};
  for (const std::uint64_t position : positions) {
    std::uint32_t x = 0x1D872B41u;
    for (std::uint64_t i = 0; i < position >> 16; ++i) x = x * multiplier + increment;
    for (std::uint64_t i = 0; i < (position & 0xFFFF); ++i) x = step(x);
    std::vector<std::uint8_t> expected(70);
    for (std::uint8_t& byte : expected) {
      x = step(x);
      byte = static_cast<std::uint8_t>(x >> 16);
    }
    std::vector<std::uint8_t> piece(expected.size(), 0);
    RciDecodeAt(piece.data(), piece.size(), position);
    EXPECT_EQ(piece, expected) << position;
  }
}

TEST(RciDecode, ABlockDecodedInPiecesIsTheBlockDecodedWhole) {
  std::vector<std::uint8_t> block(5000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> whole = block;
  RciDecode(whole.data(), static_cast<std::int32_t>(whole.size()));
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{31}, std::size_t{33}, std::size_t{4096}}) {
    std::vector<std::uint8_t> pieces = block;
    for (std::size_t at = 0; at < pieces.size(); at += piece)
      RciDecodeAt(pieces.data() + at, std::min(piece, pieces.size() - at), at);
    EXPECT_EQ(pieces, whole) << piece;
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
