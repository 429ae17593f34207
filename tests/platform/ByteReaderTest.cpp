/*
 * Tests ByteReader, which reads numbers from a byte sequence at a moving position, and the free
 * functions that append, load and store numbers in a string. The values have different bytes
 * throughout, so a wrong byte order or offset changes the result. The failure cases run one read
 * each from a chosen start and then check that the position has not moved.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ByteOrder.h"
#include "platform/ByteReader.h"

namespace m2l {
namespace {

// The two high bytes at the end give the signed read below a set sign bit.
constexpr std::array<std::uint8_t, 6> kBytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF};

TEST(ByteReaderTest, ReadsBothByteOrders) {
  ByteReader reader(kBytes);
  EXPECT_EQ(reader.GetLE16(), 0x0201);
  EXPECT_EQ(reader.GetBE16(), 0x0304);
  EXPECT_EQ(reader.Position(), 4u);
  reader.Seek(0);
  EXPECT_EQ(reader.GetLE32(), 0x04030201u);
  reader.Seek(0);
  EXPECT_EQ(reader.GetBE32(), 0x01020304u);
  reader.Seek(2);
  // Bytes 03 04 FE FF, lowest first, are 0xFFFE0403, which is -130045 as a signed number. The read
  // ends exactly at byte 6.
  EXPECT_EQ(reader.GetLE32Signed(), static_cast<std::int32_t>(0xFFFE0403u));
  EXPECT_TRUE(reader.AtEnd());
}

struct PastEndCase {
  const char* name;
  std::size_t start;
  // The one call that must throw; its result does not matter.
  std::function<void(ByteReader&)> read;
  const char* message;
};

class ByteReaderPastEndTest : public testing::TestWithParam<PastEndCase> {};

// A failed read names the data and where it stopped, and consumes nothing.
TEST_P(ByteReaderPastEndTest, RefusesAndStays) {
  const PastEndCase& c = GetParam();
  ByteReader reader(kBytes, "the header");
  reader.Seek(c.start);
  try {
    c.read(reader);
    FAIL() << "no error";
  } catch (const EReadPastEnd& e) {
    EXPECT_STREQ(e.what(), c.message);
  }
  // The position must be the start of the refused read, even where some of its bytes were there:
  // the BE32 read at 3 finds three bytes and takes none.
  EXPECT_EQ(reader.Position(), c.start);
  EXPECT_EQ(reader.Remaining(), kBytes.size() - c.start);
}

// Messages give the position before the call, not the one asked for: Seek(7) from byte 1 reports
// byte 1. Position 6 itself is valid, as the end, but has nothing to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteReaderPastEndTest,
    testing::Values(PastEndCase{"u8_at_end", 6, [](ByteReader& r) { r.GetU8(); },
                                "the header: cut short at byte 6 of 6"},
                    PastEndCase{"le16_one_left", 5, [](ByteReader& r) { r.GetLE16(); },
                                "the header: cut short at byte 5 of 6"},
                    PastEndCase{"be32_three_left", 3, [](ByteReader& r) { r.GetBE32(); },
                                "the header: cut short at byte 3 of 6"},
                    PastEndCase{"take_too_many", 2, [](ByteReader& r) { r.Take(5); },
                                "the header: cut short at byte 2 of 6"},
                    PastEndCase{"seek_beyond", 1, [](ByteReader& r) { r.Seek(7); },
                                "the header: seek past the end at byte 1 of 6"}),
    [](const auto& info) { return std::string(info.param.name); });

// The four numbers take 2, 4, 2 and 4 bytes, so they start at offsets 0, 2, 6 and 8.
TEST(ByteOrderTest, StoresAndLoadsWhatItAppends) {
  std::string bytes;
  AppendLE16(bytes, 0x0102);
  AppendLE32(bytes, 0x03040506);
  AppendBE16(bytes, 0x0708);
  AppendBE32(bytes, 0x090A0B0C);
  EXPECT_EQ(bytes, std::string("\x02\x01\x06\x05\x04\x03\x07\x08\x09\x0A\x0B\x0C", 12));
  EXPECT_EQ(LoadLE16(bytes, 0), 0x0102);
  EXPECT_EQ(LoadLE32(bytes, 2), 0x03040506u);
  EXPECT_EQ(LoadBE16(bytes, 6), 0x0708);
  EXPECT_EQ(LoadBE32(bytes, 8), 0x090A0B0Cu);
  // Stores overwrite in place, here across the border between the first two numbers.
  StoreBE32(bytes, 0, 0xA1B2C3D4);
  StoreBE16(bytes, 4, 0xE5F6);
  EXPECT_EQ(LoadBE32(bytes, 0), 0xA1B2C3D4u);
  EXPECT_EQ(LoadBE16(bytes, 4), 0xE5F6);
  // Four bytes from offset 9 would need index 12, one past the last; the store below needs index
  // 12 too.
  EXPECT_THROW(LoadBE32(bytes, 9), std::out_of_range);
  EXPECT_THROW(StoreBE16(bytes, 11, 0), std::out_of_range);
}

}  // namespace
}  // namespace m2l
