/*
 * Pins the exact bytes the PalmDoc record coder produces. Small examples with fixed output are
 * checked against the production coder, a second coder called ReferenceCompress, the decoder and
 * TBuf. Generated families of records then require the production coder to agree with the
 * reference, to round-trip through DecompressRecord and to stay within MaxCompressedSize. The
 * generators use fixed seeds, so a failing record comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/TextEncoding.h"
#include "tests/palmdoc/PalmDocTestData.h"
#include "tests/palmdoc/ReferenceCompressor.h"

namespace m2l {
namespace {

using palmdoc::kMaxDistance;
using palmdoc::kTextRecordSize;
using palmdoc::MaxCompressedSize;

// The cast to unsigned char matters: where char is signed, a byte such as 0x90 would shift to a
// negative index into kDigits.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// Takes ints so that values above 0x7F can stand in a braced list without a narrowing error. Zero
// bytes are kept, which a plain string literal would cut off.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct Example {
  const char* name;
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument lookup and prints the name instead of a raw dump of the
// struct.
void PrintTo(const Example& c, std::ostream* os) { *os << c.name; }

// The coding choices the format fixes, each shown by its smallest record.
std::vector<Example> Examples() {
  // Nine two-byte characters, 18 bytes: with no repeat to refer to, they need runs of 8, 8 and 2,
  // which is how the expected bytes below are put together.
  const std::string hiragana = Sjis("あいうえおかきくけ");
  // A reference is two bytes: the low 14 bits hold the distance times 8 plus the length less 3. In
  // "abcabcabc", 0x80 0x1A gives 26 = 3 * 8 + 2, so distance 3 and length 5, and the final "c"
  // stays a literal. A space folds into the next letter by setting its top bit: " b" becomes 0xE2.
  // Fourteen "a" end in three literals because a reference there could cover only two bytes before
  // the last one.
  return {
      {"empty", "", ""},
      {"one_byte", "a", "a"},
      {"longest_match_stops_before_last_byte", "abcabcabc",
       Bytes({0x61, 0x62, 0x63, 0x80, 0x1A, 0x63})},
      {"space_folds_into_letter", "a b", Bytes({0x61, 0xE2})},
      {"leading_space_folds", " A", Bytes({0xC1})},
      {"trailing_space_plain", "x ", Bytes({0x78, 0x20})},
      {"second_space_not_held", "a  b", Bytes({0x61, 0x20, 0x20, 0x62})},
      {"three_spaces_then_letter", "   x", Bytes({0x20, 0x20, 0xF8})},
      {"held_space_before_back_reference", "The cat. The cat.",
       Bytes({0x54, 0x68, 0x65, 0xE3, 0x61, 0x74, 0x2E, 0x20, 0x80, 0x4C, 0x2E})},
      {"control_byte_escaped", Bytes({0x05}), Bytes({0x01, 0x05})},
      {"escape_between_letters", Bytes({0x61, 0x01, 0x62}), Bytes({0x61, 0x01, 0x01, 0x62})},
      {"zero_bytes_repeat", std::string(5, '\0'), Bytes({0x00, 0x80, 0x08, 0x00})},
      {"space_before_high_byte", Bytes({0x20, 0x90}), Bytes({0x20, 0x01, 0x90})},
      {"space_before_zero", Bytes({0x20, 0x00}), Bytes({0x20, 0x00})},
      {"runs_not_merged_across_plain", Bytes({0x80, 0x41, 0x81}),
       Bytes({0x01, 0x80, 0x41, 0x01, 0x81})},
      {"run_of_nine_splits_after_eight",
       Bytes({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}),
       Bytes({0x08, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x01, 0x88})},
      {"double_byte_character", Sjis("あ"), Bytes({0x02, 0x82, 0xA0})},
      {"nine_distinct_hiragana", hiragana,
       "\x08" + hiragana.substr(0, 8) + "\x08" + hiragana.substr(8, 8) + "\x02" +
           hiragana.substr(16, 2)},
      {"fourteen_a", std::string(14, 'a'), Bytes({0x61, 0x80, 0x0F, 0x61, 0x61, 0x61})},
      {"fifteen_a_overlapping_references", std::string(15, 'a'),
       Bytes({0x61, 0x80, 0x0F, 0x80, 0x08, 0x61})},
      {"four_a_no_room_for_reference", std::string(4, 'a'), "aaaa"},
  };
}

class CompressionExampleTest : public testing::TestWithParam<Example> {};

TEST_P(CompressionExampleTest, GivesTheFixedBytes) {
  const Example& example = GetParam();
  EXPECT_EQ(Hex(CompressRecord(example.input)), Hex(example.expected));
  // The reference coder is held to the same fixed bytes, because the property tests below take its
  // output as the right answer.
  EXPECT_EQ(Hex(ReferenceCompress(example.input)), Hex(example.expected));
  // Decodes the expected bytes, not the coder's output, so the decoder is judged on its own even
  // when the coder fails.
  EXPECT_EQ(DecompressRecord(example.expected), example.input);

  // TBuf.Compress works in place: it replaces Bytes with the coded form and returns the new
  // length.
  TBuf buf;
  buf.Bytes.assign(example.input.begin(), example.input.end());
  EXPECT_EQ(buf.Compress(), example.expected.size());
  EXPECT_EQ(std::string(buf.Bytes.begin(), buf.Bytes.end()), example.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, CompressionExampleTest, testing::ValuesIn(Examples()),
                         [](const auto& info) { return std::string(info.param.name); });

// What code starts at input position `at`: "literal", or "reference d L".
std::string CodeAt(std::string_view coded, std::size_t at) {
  // Two counters run side by side: k walks the coded bytes, position counts the decoded bytes they
  // stand for.
  std::size_t position = 0;
  for (std::size_t k = 0; k < coded.size();) {
    const auto c = static_cast<unsigned char>(coded[k]);
    if (c >= 0x80 && c <= 0xBF) {
      // Drops the two marker bits and keeps 14: the upper 11 are the distance, the lower 3 the
      // length less 3. For 0x80 0x4C, v is 76, so distance 9 and length 7.
      const unsigned v = (c << 8 | static_cast<unsigned char>(coded[k + 1])) & 0x3FFF;
      // Only a reference that begins exactly at `at` is reported. If `at` falls inside one,
      // position moves past it and the answer is "none".
      if (position == at)
        return "reference " + std::to_string(v >> 3) + " " + std::to_string((v & 7) + 3);
      position += (v & 7) + 3;
      k += 2;
      continue;
    }
    // A count byte 1 to 8 yields that many raw bytes, 0xC0 and above yields a space and a
    // character, and the rest yield themselves.
    const std::size_t produced = c >= 1 && c <= 8 ? c : c >= 0xC0 ? 2 : 1;
    if (at >= position && at < position + produced) return "literal";
    position += produced;
    // A run takes its count byte plus the bytes it counts; other literals take one coded byte,
    // even a folded space that decodes to two.
    k += c >= 1 && c <= 8 ? 1 + c : 1;
  }
  return "none";
}

// "xyz", filler with no 3-byte sequence twice and none of x, y, z, then
// "xyz" again at `distance` and one more byte.
std::string RecurringAt(std::size_t distance) {
  // The output of mt19937 is set by the C++ standard, so seed 7 gives the same filler on every
  // platform.
  std::mt19937 random(7);
  std::string filler;
  std::set<std::string> seen;
  // With "xyz" in front, distance - 3 filler bytes put the second "xyz" exactly `distance` after
  // the first.
  while (filler.size() < distance - 3) {
    // Bytes from 0x80 up can never be x, y, z or the closing "!".
    const char c = static_cast<char>(0x80 + random() % 0x80);
    // Tries the last two bytes plus the candidate; a triple already in the set is refused and
    // another byte drawn. The filler therefore offers no match that could compete with "xyz".
    if (filler.size() >= 2 && !seen.insert(filler.substr(filler.size() - 2) + c).second) continue;
    filler += c;
  }
  // The extra byte is needed because a match stops before the record's last byte: without it only
  // "xy" could be matched, too short for a reference.
  return "xyz" + filler + "xyz!";
}

// Tests both sides of the window's edge: at kMaxDistance the second "xyz" must become a reference
// of length 3, one byte further it must be coded as literals.
TEST(CompressorTest, ReferenceReachesExactlyTheWindow) {
  for (const std::size_t distance : {kMaxDistance, kMaxDistance + 1}) {
    SCOPED_TRACE(distance);
    const std::string record = RecurringAt(distance);
    const std::string coded = CompressRecord(record);
    EXPECT_EQ(coded, ReferenceCompress(record));
    // The second "xyz" starts at input position 3 + (distance - 3), which is `distance` itself.
    EXPECT_EQ(CodeAt(coded, distance), distance <= kMaxDistance
                                           ? "reference " + std::to_string(distance) + " 3"
                                           : std::string("literal"));
    EXPECT_EQ(DecompressRecord(coded), record);
  }
}

TEST(CompressorTest, WorstCaseSizeIsReachedAndNeverPassed) {
  // High bytes alternating with plain ones and no 3 bytes twice: every high
  // byte needs a run of its own, 3 bytes for every 2.
  std::string alternating;
  for (std::size_t k = 0; alternating.size() < kTextRecordSize; ++k) {
    // The high byte cycles through 128 values, and the plain byte moves on only after a full
    // cycle, so no pair comes back within the record.
    alternating += static_cast<char>(0x80 + k % 128);
    // Stays within 0x21 to 0x7E, which leaves out the space: a space could fold into a neighbour
    // and shrink the result.
    alternating += static_cast<char>(0x21 + k / 128 % 94);
  }
  // 4096 bytes are 2048 pairs, and at 3 coded bytes each they come to 6144.
  EXPECT_EQ(CompressRecord(alternating).size(), MaxCompressedSize(kTextRecordSize));
  EXPECT_EQ(CompressRecord("\x90").size(), MaxCompressedSize(1));
  // An odd length: 2 + 1 + 2 coded bytes make 5. The literal is split because "\x90a" would be
  // read as one long hex escape, and the length is passed along with it.
  EXPECT_EQ(CompressRecord(std::string("\x90"
                                       "a"
                                       "\x91",
                                       3))
                .size(),
            MaxCompressedSize(3));
}

// Records for the property tests, by family.
struct Family {
  const char* name;
  // A function pointer, so that the records are made when the test runs and not while the tests
  // are being registered.
  std::vector<std::string> (*make)();
};

void PrintTo(const Family& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> RandomRecords() {
  std::vector<std::string> out;
  // Raised for each record, so no two share their random bytes.
  std::uint32_t seed = 100;
  // The shortest records, where a match hardly fits, then lengths around the window's edge, then a
  // full record and one byte less.
  for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                   std::size_t{5}, std::size_t{11}, kMaxDistance, kMaxDistance + 1,
                                   kMaxDistance + 2, kTextRecordSize - 1, kTextRecordSize}) {
    out.push_back(test::RandomBytes(length, seed++));
  }
  // A separate generator draws the lengths, from 1 to kTextRecordSize.
  std::mt19937 random(1);
  for (int k = 0; k < 8; ++k)
    out.push_back(test::RandomBytes(1 + random() % kTextRecordSize, seed++));
  return out;
}

// Few distinct bytes, spaces and bytes that need escape among them: many
// matches of every length, ties between distances, held spaces before
// references, runs broken by references.
std::vector<std::string> SmallAlphabetRecords() {
  std::vector<std::string> out;
  // The order matters, since each record uses only a prefix of this string. The count 7 is the
  // string's full length.
  const std::string alphabet("ab \x82\xA0\x01\x41", 7);
  std::mt19937 random(2);
  for (int k = 0; k < 24; ++k) {
    std::string record(1 + random() % kTextRecordSize, '\0');
    // Runs from 2 to 7: first only a and b, then the space joins, then the two high bytes, the
    // control byte and "A". The 24 records give four of each size.
    const unsigned size = 2 + k % 6;
    for (char& c : record) c = alphabet[random() % size];
    out.push_back(std::move(record));
  }
  return out;
}

std::vector<std::string> TextRecords(std::string (*make)(std::size_t, std::uint32_t)) {
  std::vector<std::string> out;
  // Long enough that each slice below is a full kTextRecordSize; the furthest ends 7 bytes into
  // the sixth record's worth of text.
  const std::string text = make(6 * kTextRecordSize + 1, 3);
  // One slice starts on an odd byte, so that it may begin inside a
  // double-byte character; one is short.
  for (std::size_t start :
       {std::size_t{0}, kTextRecordSize + 1, 3 * kTextRecordSize, 4 * kTextRecordSize + 7}) {
    out.push_back(text.substr(start, kTextRecordSize));
  }
  out.push_back(text.substr(5 * kTextRecordSize, 777));
  return out;
}

std::vector<std::string> ShiftJisRecords() { return TextRecords(test::JapaneseText); }
std::vector<std::string> AsciiRecords() { return TextRecords(test::AsciiText); }

std::vector<std::string> RepeatedByteRecords() {
  std::vector<std::string> out;
  // One byte for each way of coding: plain, space, zero (which needs no escape), and two high
  // bytes that do.
  for (const char c : {'a', ' ', '\0', '\x80', '\xC0'}) {
    // A reference covers at most 10 bytes, so lengths up to 24 take in none, one and two
    // references, with every remainder after the first.
    for (std::size_t length = 1; length <= 24; ++length) out.emplace_back(length, c);
    out.emplace_back(kTextRecordSize, c);
  }
  return out;
}

std::vector<std::string> TwoBytePeriodRecords() {
  std::vector<std::string> out;
  // The last period, two spaces, is really a period of one byte.
  for (const std::string period : {"ab", " a", "a ", "\x82\xA0", " \x90", "  "}) {
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{12},
          std::size_t{13}, std::size_t{23}, kTextRecordSize - 1, kTextRecordSize}) {
      std::string record;
      while (record.size() < length) record += period;
      // Cuts the last period short where needed: 7 bytes of "ab" give "abababa".
      record.resize(length);
      out.push_back(std::move(record));
    }
  }
  return out;
}

// A block repeated at about the window's size: the copy lies exactly in the
// window, just outside it, or partly in it.
std::vector<std::string> LongPeriodRecords() {
  std::vector<std::string> out;
  std::uint32_t seed = 200;
  for (const std::size_t period :
       {kMaxDistance - 1, kMaxDistance, kMaxDistance + 1, kMaxDistance + 2}) {
    const std::string block = test::RandomBytes(period, seed++, 64);
    std::string record;
    while (record.size() < kTextRecordSize) record += block;
    record.resize(kTextRecordSize);
    out.push_back(record);
    // Changes one byte, 100 bytes into the second copy, so a long match has to break off there and
    // start again behind it.
    record[period + 100] ^= 1;
    out.push_back(std::move(record));
  }
  return out;
}

// TBuf.Compress takes records of any length; the writer's are never longer
// than kTextRecordSize, and longer ones take another path.
std::vector<std::string> LongerThanARecord() {
  std::string small_alphabet = test::RandomBytes(2 * kTextRecordSize + 3, 300, 3);
  // RandomBytes with an alphabet of 3 yields the values 0 to 2, used here as indexes for "a",
  // space and 0x82.
  for (char& c : small_alphabet) c = "a \x82"[static_cast<unsigned char>(c)];
  return {test::JapaneseText(kTextRecordSize + 1, 4), small_alphabet};
}

class CompressorPropertyTest : public testing::TestWithParam<Family> {};

TEST_P(CompressorPropertyTest, MatchesReferenceAndRoundTrips) {
  for (const std::string& record : GetParam().make()) {
    SCOPED_TRACE("record of " + std::to_string(record.size()) + " bytes starting " +
                 Hex(record.substr(0, 8)));
    // In a buffer of its exact size, so that the sanitizer sees any read
    // past the record's end.
    const std::vector<std::uint8_t> exact(record.begin(), record.end());
    // The coder writes into a buffer of the worst-case size; its return value is the length really
    // used, and the resize cuts the buffer to it.
    std::vector<std::uint8_t> out(MaxCompressedSize(exact.size()));
    out.resize(CompressRecordInto(exact, out));
    const std::string coded(out.begin(), out.end());
    // ASSERT, not EXPECT: the first bad record ends the family, which keeps thousands of bytes of
    // further output away.
    ASSERT_EQ(coded, ReferenceCompress(record));
    ASSERT_EQ(DecompressRecord(coded), record);
    ASSERT_LE(coded.size(), MaxCompressedSize(record.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CompressorPropertyTest,
                         testing::Values(Family{"Random", RandomRecords},
                                         Family{"SmallAlphabet", SmallAlphabetRecords},
                                         Family{"ShiftJisText", ShiftJisRecords},
                                         Family{"AsciiText", AsciiRecords},
                                         Family{"RepeatedByte", RepeatedByteRecords},
                                         Family{"TwoBytePeriod", TwoBytePeriodRecords},
                                         Family{"LongPeriod", LongPeriodRecords},
                                         Family{"LongerThanARecord", LongerThanARecord}),
                         [](const auto& info) { return std::string(info.param.name); });

// The production coder alone is fast enough for many more records.
TEST(CompressorTest, RoundTripsManyRandomRecords) {
  std::mt19937 random(5);
  for (int k = 0; k < 600; ++k) {
    // Alphabets of 2 and 3 values are full of matches, 16 has some, and 256 hardly any; each is
    // used for 150 of the 600 records.
    const unsigned alphabet = std::vector<unsigned>{2, 3, 16, 256}[k % 4];
    const std::string record =
        test::RandomBytes(1 + random() % kTextRecordSize, 1000 + k, alphabet);
    const std::string coded = CompressRecord(record);
    ASSERT_EQ(DecompressRecord(coded), record) << "record " << k;
    ASSERT_LE(coded.size(), MaxCompressedSize(record.size()));
  }
}

}  // namespace
}  // namespace m2l
