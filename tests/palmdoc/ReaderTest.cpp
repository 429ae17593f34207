/*
 * Tests decoding at two levels: DecompressRecord on single records, and ReadPalmDocText and
 * ReadPalmDocName on whole databases. The database failure cases each build a good database with
 * TPalmDoc, damage it through a function from the table and read it again. Failure cases look for
 * a part of the message, so a refusal for some other reason does not pass. The last test writes a
 * text and a name and reads both back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/ByteOrder.h"
#include "tests/palmdoc/PalmDocTestData.h"
#include "tests/support/StoredText.h"

namespace m2l {
namespace {

using namespace palmdoc;

struct DecodeCase {
  const char* name;
  std::string record;
  std::string text;  // empty with `error` set: must fail
  const char* error = nullptr;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecompressRecordTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecompressRecordTest, DecodesOrRefuses) {
  const DecodeCase& c = GetParam();
  if (c.error == nullptr) {
    EXPECT_EQ(DecompressRecord(c.record), c.text);
    return;
  }
  // Just EPalmDocFormat is caught here; an exception of another type leaves the body and fails the
  // test as well.
  try {
    DecompressRecord(c.record);
    FAIL() << "no error";
  } catch (const EPalmDocFormat& e) {
    EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
  }
}

// A back-reference is two bytes that hold, below their top two bits, distance * 8 + length - 3. 80
// 0F gives 15, so distance 1 and length 10: with the first 'a' that makes 11, as copied bytes are
// copied again. BF F8 gives 16376, so distance 2047 and length 3. 80 18 asks for distance 3 when
// two bytes are decoded. C1 is a space and then C1 ^ 80 = 'A'; 03 announces three literal bytes. A
// record holding a NUL needs its length passed to std::string, or it would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecompressRecordTest,
    testing::Values(
        DecodeCase{"plain_bytes", std::string("a\0\x7F", 3), std::string("a\0\x7F", 3)},
        DecodeCase{"literal_run", "\x03\x80\x01\xFFz", "\x80\x01\xFFz"},
        DecodeCase{"space_and_character", "\xC1\xFF", " A \x7F"},
        DecodeCase{"overlapping_reference", "a\x80\x0F", std::string(11, 'a')},
        DecodeCase{"farthest_reference", std::string(2047, 'x') + "\xBF\xF8",
                   std::string(2047, 'x') + "xxx"},
        DecodeCase{"run_cut_short", "\x03\x80\x81", "", "cut short"},
        DecodeCase{"reference_cut_short", "abc\x80", "", "cut short"},
        DecodeCase{"reference_before_start", "ab\x80\x18", "", "reaches 3 bytes back"},
        DecodeCase{"reference_at_start", std::string("\x80\x08", 2), "", "reaches 1 bytes back"},
        DecodeCase{"zero_distance", std::string("ab\x80\x00", 4), "", "reaches 0 bytes back"}),
    [](const auto& info) { return std::string(info.param.name); });

// A database of two compressed records, spoilt in one place per case.
struct DatabaseCase {
  const char* name;
  std::function<void(std::string&)> spoil;
  const char* error;
};

void PrintTo(const DatabaseCase& c, std::ostream* os) { *os << c.name; }

// The text is 4096 + 500 = 4596 bytes, the number that the length messages below contain. The
// fixed clock keeps the current time out of the database.
std::string TwoRecordDatabase() {
  const FixedClock clock(0);
  TPalmDoc doc(clock);
  doc.SetText(std::string(kTextRecordSize + 500, 'a'));
  return doc.BuildDatabase();
}

// Counts the text records alone. The record list also has an entry for record 0, so it holds
// three, with index 0 to 2.
constexpr std::size_t kTwoRecords = 2;

class ReadDatabaseTest : public testing::TestWithParam<DatabaseCase> {};

TEST_P(ReadDatabaseTest, RefusesWithTheReason) {
  std::string db = TwoRecordDatabase();
  // The untouched database must read without error first, or the refusal below would prove nothing
  // about the damage.
  ASSERT_NO_THROW(ReadPalmDocText(db));
  GetParam().spoil(db);
  try {
    ReadPalmDocText(db);
    FAIL() << "no error";
  } catch (const EPalmDocFormat& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
  }
}

const std::size_t kRecord0 = Record0Offset(kTwoRecords);

// The type and creator cases change one letter each: 'B' puts 0x42 in the type's first byte, 'D'
// puts 0x44 in the creator's last. The record count is read as a signed 16-bit number, so 0x8000
// shows as -32768. record_list_cut keeps two whole entries and 3 bytes of the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDatabaseTest,
    testing::Values(
        DatabaseCase{"header_cut", [](std::string& db) { db.resize(kHeaderSize - 1); },
                     "database header: cut short"},
        DatabaseCase{"other_type", [](std::string& db) { db[kTypeOffset] = 'B'; },
                     "type 0x42455874"},
        DatabaseCase{"other_creator", [](std::string& db) { db[kCreatorOffset + 3] = 'D'; },
                     "creator 0x52454144"},
        DatabaseCase{"no_records", [](std::string& db) { StoreBE16(db, kNumRecordsOffset, 0); },
                     "0 records"},
        DatabaseCase{"negative_record_count",
                     [](std::string& db) { StoreBE16(db, kNumRecordsOffset, 0x8000); },
                     "-32768 records"},
        DatabaseCase{
            "record_list_cut",
            [](std::string& db) { db.resize(kHeaderSize + kRecordEntrySize * kTwoRecords + 3); },
            "record list: cut short"},
        DatabaseCase{"offset_past_end",
                     [](std::string& db) {
                       // Entry 2 is the last record; its offset now lies one byte past the end of
                       // the database.
                       StoreBE32(db, kHeaderSize + kRecordEntrySize * 2,
                                 static_cast<std::uint32_t>(db.size() + 1));
                     },
                     "record 2 at offset"},
        DatabaseCase{"offsets_out_of_order",
                     [](std::string& db) {
                       // Record 1 now starts at the database's last byte, behind the start of
                       // record 2. The offset itself is still inside the database, so it is the
                       // order that must be checked.
                       StoreBE32(db, kHeaderSize + kRecordEntrySize,
                                 static_cast<std::uint32_t>(db.size() - 1));
                     },
                     "record 1 at offset"},
        DatabaseCase{"record_inside_list",
                     [](std::string& db) { StoreBE32(db, kHeaderSize, kHeaderSize); },
                     "record 0 at offset"},
        DatabaseCase{"record0_cut",
                     [](std::string& db) {
                       // A record ends where the next one starts, so this leaves record 0 with 10
                       // bytes, too few for its fields.
                       StoreBE32(db, kHeaderSize + kRecordEntrySize,
                                 static_cast<std::uint32_t>(kRecord0 + 10));
                     },
                     "record 0: cut short"},
        DatabaseCase{"unknown_version",
                     [](std::string& db) { StoreBE16(db, kRecord0 + kRecord0VersionOffset, 3); },
                     "unknown version 3"},
        DatabaseCase{
            "more_text_records_than_records",
            [](std::string& db) { StoreBE16(db, kRecord0 + kRecord0RecordCountOffset, 3); },
            "3 text records, but the database holds 2"},
        DatabaseCase{"text_length_wrong",
                     [](std::string& db) {
                       // Record 0 now claims 4096 + 499 = 4595 bytes, one less than the text
                       // records decode to.
                       StoreBE32(db, kRecord0 + kRecord0TextLengthOffset, kTextRecordSize + 499);
                     },
                     "text length 4595, but the records hold 4596 bytes"},
        DatabaseCase{"last_record_cut", [](std::string& db) { db.resize(db.size() - 1); },
                     "text length 4596"},
        DatabaseCase{"bad_code_in_record",
                     [](std::string& db) {
                       // A back-reference as the record's first code.
                       StoreBE16(db, FirstTextOffset(kTwoRecords), 0x8008);
                     },
                     "text record 1: PalmDoc record: back-reference at byte 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderTest, ReadsUncompressedAndCompressedDatabasesAndTheName) {
  const std::string text = test::JapaneseText(2 * kTextRecordSize + 9);
  for (const bool compressed : {false, true}) {
    const FixedClock clock(0);
    TPalmDoc doc(clock);
    doc.UseCompression = compressed;
    doc.Header.Name = "Nikujaga";
    doc.SetText(text);
    const std::string db = doc.BuildDatabase();
    EXPECT_EQ(ReadPalmDocText(db), test::WithoutCrBeforeLf(text));
    EXPECT_EQ(ReadPalmDocName(db), "Nikujaga");
  }
  // The name field has a fixed size. Input one byte short of it is refused, while a field filled
  // to its last byte, with no NUL to end it, comes back whole.
  EXPECT_THROW(ReadPalmDocName(std::string(kNameSize - 1, 'a')), EPalmDocFormat);
  EXPECT_EQ(ReadPalmDocName(std::string(kNameSize, 'a')), std::string(kNameSize, 'a'));
}

}  // namespace
}  // namespace m2l
