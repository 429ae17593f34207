/*
 * Checks the Palm database that TPalmDoc builds in memory or saves to disk, byte by byte. Most
 * tests go through Build, which sets a text, a name and the compression flag under a fixed clock;
 * they then read header fields, record entries and text records back at computed offsets, or
 * decode the whole with ReadPalmDocText. Others compare the saved file with the result of
 * BuildDatabase, with and without a thread pool, and after writes made to fail. The fixed clock
 * matters throughout: both dates are part of the bytes, so two builds compare equal only when they
 * get the same time.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "tests/palmdoc/PalmDocTestData.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/StoredText.h"
#include "tests/support/TestEpoch.h"
#include "tests/support/ThreadStarters.h"

namespace m2l {
namespace {

using test::StartingOnly;

using namespace palmdoc;

// Turns bytes into spaced hex pairs, so that a mismatch prints readably even where the data holds
// zero bytes. The cast to unsigned char comes first because plain char may be signed: 0xB4 would
// then shift to a negative index, where it should give "B4 ".
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
    out += ' ';
  }
  return out;
}

// Position of record k's entry in the list that follows the header; entry 0 belongs to record 0,
// so text records start at k = 1. In the smallest database below, the header takes 78 bytes and an
// entry 8, which puts entry 2 at 78 + 16 = 94.
std::size_t EntryOffset(std::size_t k) { return kHeaderSize + kRecordEntrySize * k; }

// Builds a database in memory from a text under the fixed test time. The clock is declared before
// the document, so it is destroyed after it.
std::string Build(std::string text, bool compressed, std::string name = "") {
  const FixedClock clock(test::kTestEpoch);
  TPalmDoc doc(clock);
  doc.UseCompression = compressed;
  doc.Header.Name = std::move(name);
  doc.SetText(std::move(text));
  return doc.BuildDatabase();
}

// With no text there are no text records: the database is the header, one entry, two bytes of
// padding and the 16 bytes of record 0. That is 78 + 8 + 2 + 16 = 104.
TEST(DocClassTest, EmptyTextGivesTheSmallestDatabase) {
  // Palm time counts seconds from 1904. The 96 years to 2000 hold 24 leap days, so 35,064 days of
  // 86,400 seconds give 3,029,529,600, or B492F400. The length 4 is passed because the literal
  // holds a zero byte, where a plain C string would end.
  const std::string date("\xB4\x92\xF4\x00", 4);  // 2000-01-01 00:00:00 at UTC
  const std::string expected = std::string(32, '\0') + std::string(4, '\0') + date + date +
                               std::string(16, '\0') + "TEXtREAd" + std::string(8, '\0') +
                               std::string("\x00\x01", 2) +          // one record
                               std::string("\x00\x00\x00\x58", 4) +  // record 0 at 88
                               std::string("\x40\x6F\x80\x00", 4) + std::string(2, '\0') +
                               std::string("\x00\x01\x00\x00", 4) +  // version 1, reserved
                               std::string(4, '\0') +                // text length 0
                               std::string("\x00\x00\x10\x00", 4) +  // no records of 4096
                               std::string(4, '\0');
  ASSERT_EQ(expected.size(), 104u);
  // The expected dates are midnight at UTC, so the zone is set before either database is built.
  const test::ScopedTimeZone utc("UTC");
  EXPECT_EQ(Hex(Build("", false)), Hex(expected));
  std::string compressed_expected = expected;
  // The version is a two-byte big-endian number, so its low byte is the second one. Nothing else
  // differs, since an empty text has no records to compress.
  compressed_expected[Record0Offset(0) + kRecord0VersionOffset + 1] =
      kVersionCompressed;  // low byte
  EXPECT_EQ(Hex(Build("", true)), Hex(compressed_expected));
}

// A text length and the number of text records it must give; record 0 is not counted in it.
struct SliceCase {
  std::size_t length;
  std::size_t records;
};

// GoogleTest finds this overload by the argument's type and prints the case with it instead of
// dumping the struct's raw bytes.
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class RecordSlicingTest : public testing::TestWithParam<SliceCase> {};

TEST_P(RecordSlicingTest, UncompressedLayoutFollowsTheLength) {
  const auto [length, n] = GetParam();
  // Cuts a slightly longer text, so that the length is exact to the byte.
  const std::string text = test::AsciiText(length + 10).substr(0, length);
  // AsciiText ends its lines in CR LF; these cases want no conversion.
  std::string plain = text;
  // Replaces one byte with one byte, so the length stays as asked. The lone LFs that remain are
  // stored unchanged, and the text can be compared directly with what is read back.
  for (char& c : plain) {
    if (c == '\r') c = '.';
  }
  const std::string db = Build(plain, false);

  // Text records lie back to back up to the end of the file, with no padding after a short last
  // one. This is an ASSERT because the checks below read at offsets that a wrong size could put
  // outside the data.
  ASSERT_EQ(db.size(), FirstTextOffset(n) + length);
  // The header's count includes record 0, while the count inside record 0, checked below, covers
  // the text records alone.
  EXPECT_EQ(LoadBE16(db, kNumRecordsOffset), n + 1);
  EXPECT_EQ(LoadBE32(db, Record0Offset(n) + kRecord0TextLengthOffset), length);
  EXPECT_EQ(LoadBE16(db, Record0Offset(n) + kRecord0RecordCountOffset), n);
  EXPECT_EQ(LoadBE32(db, EntryOffset(0)), Record0Offset(n));
  for (std::size_t k = 1; k <= n; ++k) {
    // Record k holds slice k - 1 of the text. For 4097 bytes, record 1 starts at the first text
    // offset and record 2, with its single byte, 4096 further on.
    const std::size_t offset = FirstTextOffset(n) + kTextRecordSize * (k - 1);
    EXPECT_EQ(LoadBE32(db, EntryOffset(k)), offset);
    // The second word of an entry has the attributes in its top byte, 0x40 here, and the record's
    // unique ID in the lower 24 bits. The ID grows by one with each record.
    EXPECT_EQ(LoadBE32(db, EntryOffset(k) + 4), 0x40000000u | (kUniqueIdBase + k));
    // substr stops at the end of the string, so the last record is compared at its own, shorter
    // length.
    EXPECT_EQ(db.substr(offset, kTextRecordSize),
              plain.substr(kTextRecordSize * (k - 1), kTextRecordSize));
  }
  EXPECT_EQ(ReadPalmDocText(db), plain);
}

// Lengths around the record boundary: 4095 and 4096 bytes still fit one record, 4097 needs two,
// and 3 * 4096 + 5 = 12293 needs four.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordSlicingTest,
                         testing::Values(SliceCase{1, 1}, SliceCase{kTextRecordSize - 1, 1},
                                         SliceCase{kTextRecordSize, 1},
                                         SliceCase{kTextRecordSize + 1, 2},
                                         SliceCase{3 * kTextRecordSize + 5, 4}));

TEST(DocClassTest, CompressedOffsetsFollowTheCompressedLengths) {
  // A few records are compressed on the calling thread, a long text's on
  // several; the bytes are the same.
  for (const std::size_t records : {std::size_t{4}, std::size_t{200}}) {
    SCOPED_TRACE(records);
    // The 600 extra bytes start a last, partly filled record. For 4 records the text asked for is
    // 3 * 4096 + 600 = 12888 bytes, before CRs are dropped.
    const std::string text = test::JapaneseText((records - 1) * kTextRecordSize + 600);
    const std::string stored = test::WithoutCrBeforeLf(text);
    const std::string db = Build(text, true);
    // Rounds up, from the size after conversion, because slicing works on the stored text. 12888
    // bytes would give (12888 + 4095) / 4096 = 4.
    const std::size_t n = (stored.size() + kTextRecordSize - 1) / kTextRecordSize;
    ASSERT_EQ(n >= 64, records >= 64);  // both sides of the threshold for threads

    EXPECT_EQ(LoadBE16(db, Record0Offset(n) + kRecord0VersionOffset), kVersionCompressed);
    // Record 0 keeps the length of the text before compression, not the sum of the coded lengths.
    EXPECT_EQ(LoadBE32(db, Record0Offset(n) + kRecord0TextLengthOffset), stored.size());
    std::size_t offset = FirstTextOffset(n);
    for (std::size_t k = 1; k <= n; ++k) {
      // Each record is coded on its own from its 4096-byte slice, without reference to earlier
      // records. That independence lets records be coded on several threads in whatever order.
      const std::string coded =
          CompressRecord(stored.substr(kTextRecordSize * (k - 1), kTextRecordSize));
      // Coded lengths vary, so an offset is the sum of the lengths before it. The loop stops at
      // the first wrong one, as those after it would be wrong too.
      ASSERT_EQ(LoadBE32(db, EntryOffset(k)), offset) << k;
      ASSERT_EQ(db.substr(offset, coded.size()), coded) << k;
      offset += coded.size();
    }
    EXPECT_EQ(db.size(), offset);
    EXPECT_EQ(ReadPalmDocText(db), stored);
  }
}

// A long text's records are coded on the pool given as they are written;
// with fewer threads than asked, or none at all, the calling thread codes
// them, and the file is the database built in memory.
TEST(DocClassTest, LongTextGivesTheSameBytesWhateverThreadsStart) {
  const std::string text = test::JapaneseText(300 * kTextRecordSize);
  const std::string alone = Build(text, true);
  test::ScratchDir folder;
  // Saves the text with a document and a clock of its own, in a file named by k, and returns the
  // file's bytes. Two calls can run at once because they share nothing but the text, which is
  // read, and the pool. Compression stays at its default, which is on.
  const auto saved = [&](std::size_t k, ThreadPool* pool) {
    const FixedClock clock(test::kTestEpoch);
    TPalmDoc doc(clock);
    doc.SetText(text);
    const std::string path = folder / ("out" + std::to_string(k) + ".prc");
    doc.SaveToFile(path, nullptr, pool);
    return test::ReadFileBytes(path);
  };
  EXPECT_EQ(saved(0, nullptr), alone);
  struct Case {
    const char* name;
    std::size_t asked, allowed;
  };
  for (const Case c : {Case{"every thread starts", 6, 6}, Case{"two of six start", 6, 2},
                       Case{"none starts", 6, 0}}) {
    SCOPED_TRACE(c.name);
    ThreadPool pool(c.asked, StartingOnly(c.allowed));
    // Two documents at once, as two workers of a batch save them.
    std::string written[2];
    // The saves run as tasks of the same pool they hand their records to. A save must therefore
    // finish even when no other thread is free, and with none started the caller does all the
    // work. Each task writes its own array element, so no lock is needed.
    pool.ForEach(2, [&](std::size_t k) { written[k] = saved(k, &pool); });
    EXPECT_EQ(written[0], alone);
    EXPECT_EQ(written[1], alone);
    // Threads start only while work waits for them; on a machine with few
    // processors the callers may finish the records before all have started.
    EXPECT_LE(pool.Threads(), c.allowed);
  }
}

struct LineEndCase {
  const char* name;
  std::string text;
  std::string stored;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LineEndTest : public testing::TestWithParam<LineEndCase> {};

// A CR goes only if the byte right after it in the source is LF. In CR CR LF the first CR is
// followed by a CR and stays, the second is dropped, and the CR LF this leaves is not converted
// again.
TEST_P(LineEndTest, DropsCrBeforeLfOnly) {
  const LineEndCase& c = GetParam();
  DocStream stream(c.text);
  // Moves to the end first, so that the position 0 expected below must come from the conversion
  // itself, which also has to cover the text from its start.
  stream.Seek(c.text.size());
  TPalmDoc::ConvertLineEnds(stream);
  EXPECT_EQ(stream.Bytes(), c.stored);
  EXPECT_EQ(stream.Position(), 0u);

  for (const bool compressed : {false, true}) {
    const std::string db = Build(c.text, compressed);
    // Count, length and content all follow the converted text, so the expected record count is
    // computed from the stored form and not from the input.
    const std::size_t n = (c.stored.size() + kTextRecordSize - 1) / kTextRecordSize;
    EXPECT_EQ(LoadBE16(db, kNumRecordsOffset), n + 1);
    EXPECT_EQ(LoadBE32(db, Record0Offset(n) + kRecord0TextLengthOffset), c.stored.size());
    EXPECT_EQ(ReadPalmDocText(db), c.stored);
  }
}

// The case names become part of the test names, where GoogleTest accepts letters, digits and
// underscores and requires them to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, LineEndTest,
                         testing::Values(LineEndCase{"crlf_pair", "A\r\nB", "A\nB"},
                                         LineEndCase{"cr_cr_lf", "\r\r\n", "\r\n"},
                                         LineEndCase{"lone_cr", "a\rb", "a\rb"},
                                         LineEndCase{"lone_lf", "a\nb", "a\nb"},
                                         LineEndCase{"lf_cr", "\n\r", "\n\r"},
                                         LineEndCase{"cr_at_end", "a\r", "a\r"},
                                         LineEndCase{"pairs_in_a_row", "\r\n\r\n", "\n\n"},
                                         LineEndCase{"lf_first", "\nx", "\nx"},
                                         // 4097 bytes before conversion, one record after it.
                                         LineEndCase{"conversion_decides_record_count",
                                                     std::string(kTextRecordSize - 1, 'a') + "\r\n",
                                                     std::string(kTextRecordSize - 1, 'a') + "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name as the caller gives it and the 32 bytes expected at the start of the database.
struct NameCase {
  const char* name;
  std::string database_name;
  std::string field;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameTest : public testing::TestWithParam<NameCase> {};

// The name field holds at most 31 bytes of the name and is filled up with zeros, so a reader can
// always find its end. A name of 31 bytes fits whole; one of 40 loses its last nine.
TEST_P(NameTest, NameIsCutToLeaveOneZeroByte) {
  const NameCase& c = GetParam();
  const FixedClock clock(test::kTestEpoch);
  TPalmDoc doc(clock);
  doc.Header.Name = c.database_name;
  const std::string db = doc.BuildDatabase();
  EXPECT_EQ(db.substr(0, kNameSize), c.field);
  // The cut applies to the bytes written; the caller's own name stays whole for a later build.
  EXPECT_EQ(doc.Header.Name, c.database_name);
  // The reader stops at the first zero byte. Each expected field has one, so find never fails
  // here.
  EXPECT_EQ(ReadPalmDocName(db), c.field.substr(0, c.field.find('\0')));
}

// Double-byte characters make the cut uneven: fifteen fill 30 bytes, and byte 31 is the first half
// of the sixteenth.
const std::string kLongKanji = Sjis("鶏もも肉と玉ねぎの甘辛煮込み弱火で");  // 36 bytes

INSTANTIATE_TEST_SUITE_P(
    Cases, NameTest,
    testing::Values(NameCase{"empty", "", std::string(32, '\0')},
                    NameCase{"short", "Curry", "Curry" + std::string(27, '\0')},
                    NameCase{"thirty_one_bytes", std::string(31, 'n'), std::string(31, 'n') + '\0'},
                    NameCase{"forty_bytes", std::string(31, 'n') + std::string(9, 'x'),
                             std::string(31, 'n') + '\0'},
                    // The cut counts bytes and falls inside the 16th character.
                    NameCase{"cut_inside_double_byte", kLongKanji,
                             kLongKanji.substr(0, 31) + '\0'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocClassTest, BuildSetsHeaderAndKeepsCallerValues) {
  const FixedClock clock(test::kTestEpoch);
  TPalmDoc doc(clock);
  EXPECT_TRUE(doc.UseCompression);
  EXPECT_EQ(doc.Text(), "");
  doc.Header.Name = "x";
  // These three start out nonzero, so the zeros expected after the build show that it resets them.
  doc.Header.BackupDate = 5;
  doc.Header.SortInfoID = 6;
  doc.Header.UniqueIDSeed = 7;
  doc.SetText("a\r\nb");
  doc.BuildDatabase();

  EXPECT_EQ(doc.Header.Name, "x");
  // Conversion must not touch the caller's text: it keeps its CR LF although the database stores
  // LF.
  EXPECT_EQ(doc.Text(), "a\r\nb");
  EXPECT_TRUE(doc.UseCompression);
  EXPECT_EQ(doc.Header.Type, kTypeText);
  EXPECT_EQ(doc.Header.Creator, kCreatorReader);
  // Record 0 and one text record, which holds the three bytes left after conversion.
  EXPECT_EQ(doc.Header.NumRecords, 2);
  EXPECT_EQ(doc.Header.CreationDate, PalmDate(test::kTestEpoch));
  EXPECT_EQ(doc.Header.ModificationDate, PalmDate(test::kTestEpoch));
  EXPECT_EQ(doc.Header.BackupDate, 0u);
  EXPECT_EQ(doc.Header.SortInfoID, 0u);
  EXPECT_EQ(doc.Header.UniqueIDSeed, 0u);
}

// A clock that answers a later time at each reading.
class TickingClock : public Clock {
 public:
  // The first reading gives the epoch itself and each later one a second more, so the times in a
  // database tell how many readings came before.
  std::time_t Now() const override { return test::kTestEpoch + ticks_++; }

 private:
  // Mutable because Now is const but has to count its calls.
  mutable std::time_t ticks_ = 0;
};

TEST(DocClassTest, ClockIsReadOncePerBuildForBothDates) {
  const TickingClock clock;
  TPalmDoc doc(clock);
  const std::string first = doc.BuildDatabase();
  const std::string second = doc.BuildDatabase();
  EXPECT_EQ(LoadBE32(first, kCreationDateOffset), LoadBE32(first, kModificationDateOffset));
  // Exactly one second later means one reading per build. If each date read the clock for itself,
  // the second build would be two seconds on.
  EXPECT_EQ(LoadBE32(second, kCreationDateOffset), LoadBE32(first, kCreationDateOffset) + 1);
  EXPECT_EQ(LoadBE32(second, kModificationDateOffset), LoadBE32(second, kCreationDateOffset));
}

TEST(DocClassTest, SaveReplacesLongerFileWholly) {
  test::ScratchDir folder;
  const std::string path = folder / "out.prc";
  // The old file is far longer than the new database, so a save that wrote over it without cutting
  // it would leave a tail of z bytes.
  test::WriteFileBytes(path, std::string(100000, 'z'));
  const FixedClock clock(test::kTestEpoch);
  TPalmDoc doc(clock);
  doc.SetText(test::JapaneseText(5000));
  doc.SaveToFile(path);
  EXPECT_EQ(test::ReadFileBytes(path), doc.BuildDatabase());
  // A single entry in the folder means that the save left no temporary file beside the output.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// Without compression the file is written from the stored text itself, at
// every length that ends a record early, fills it, or spans many.
TEST(DocClassTest, UncompressedSaveWritesTheBuiltBytes) {
  test::ScratchDir folder;
  const std::string path = folder / "out.prc";
  const FixedClock clock(test::kTestEpoch);
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, kTextRecordSize,
                                   kTextRecordSize + 1, 300 * kTextRecordSize - 7}) {
    SCOPED_TRACE(length);
    TPalmDoc doc(clock);
    doc.UseCompression = false;
    doc.SetText(test::JapaneseText(length));
    // Puts an old file back before each round, so a save that wrote nothing could not pass on the
    // previous round's bytes.
    test::WriteFileBytes(path, "old database");
    doc.SaveToFile(path);
    EXPECT_EQ(test::ReadFileBytes(path), doc.BuildDatabase());
  }
}

// A long text's records go to the file while they are coded, by whichever
// thread holds the next one: the file holds the built bytes, on a pool whose
// threads all start, some, or none (the saving thread codes them all), and
// outside any pool.
TEST(DocClassTest, LongTextIsSavedAsItIsBuilt) {
  test::ScratchDir folder;
  const std::string path = folder / "out.prc";
  const FixedClock clock(test::kTestEpoch);
  TPalmDoc doc(clock);
  doc.SetText(test::JapaneseText(300 * kTextRecordSize));
  const std::string built = doc.BuildDatabase();
  doc.SaveToFile(path);
  EXPECT_EQ(test::ReadFileBytes(path), built);
  for (const std::size_t allowed : {6u, 2u, 0u}) {
    SCOPED_TRACE(allowed);
    test::WriteFileBytes(path, "old");
    ThreadPool pool(6, StartingOnly(allowed));
    doc.SaveToFile(path, nullptr, &pool);
    EXPECT_EQ(test::ReadFileBytes(path), built);
    // Building in memory on the pool must give the same bytes as building without one.
    EXPECT_EQ(doc.BuildDatabase(&pool), built);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A write that fails half-way through a long text (a full disk: here the
// file size limit) stops the coding, raises the write error on the saving
// thread, and leaves the old file and nothing else.
TEST(DocClassTest, FailedWriteOfALongTextRaisesAndKeepsTheOldFile) {
  test::ScratchDir folder;
  const std::string path = folder / "out.prc";
  test::WriteFileBytes(path, "old database");
  const FixedClock clock(test::kTestEpoch);
  TPalmDoc doc(clock);
  doc.SetText(test::JapaneseText(300 * kTextRecordSize));
  rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  // 64 KiB, far less than the database of 300 records needs, so the write fails after part of it
  // has gone out. Lowering the soft limit alone lets the test raise it again without privileges.
  limit.rlim_cur = 64 * 1024;
  // By default SIGXFSZ ends the process. Ignored, it lets the write return an error instead, so
  // this has to come before the limit is lowered.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Results are gathered here and checked after the limit is restored, since the limit covers the
  // whole process and any file the test run itself writes.
  std::vector<std::string> outcomes;
  const auto save = [&](ThreadPool* pool) {
    try {
      doc.SaveToFile(path, nullptr, pool);
      outcomes.push_back("saved");
    } catch (const EWriteError& e) {
      outcomes.push_back(e.Reason());
    }
  };
  save(nullptr);
  ThreadPool pool(4);
  save(&pool);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  // One entry for the save without a pool and one for the save with it; both must give the
  // system's text for the failed write.
  EXPECT_EQ(outcomes, std::vector<std::string>(2, "File too large"));
  EXPECT_EQ(test::ReadFileBytes(path), "old database");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// The parent folder does not exist, so the output cannot be created. The message must name the
// full path, and the same document must then save normally elsewhere.
TEST(DocClassTest, FailedSaveRaisesCreateErrorAndLeavesDocUsable) {
  test::ScratchDir folder;
  const std::string missing = folder / "no-such-folder/out.prc";
  TPalmDoc doc;
  doc.SetText("text");
  try {
    doc.SaveToFile(missing);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), ("ファイル " + missing + " を作成できません").c_str());
  }
  const std::string path = folder / "out.prc";
  doc.SaveToFile(path);
  EXPECT_EQ(ReadPalmDocText(test::ReadFileBytes(path)), "text");
}

TEST(DocClassTest, TextBeyondTheRecordLimitIsRefusedBeforeCompressionAndFiles) {
  test::ScratchDir folder;
  const std::string path = folder / "out.prc";
  TPalmDoc doc;
  // Compressing 134 MB would take minutes here: the error comes first.
  doc.UseCompression = true;
  // One byte over the limit, with no CR that conversion could drop.
  doc.SetText(std::string(kMaxTextLength + 1, 'a'));
  try {
    doc.SaveToFile(path);
    FAIL() << "no error";
  } catch (const ETextTooLong& e) {
    EXPECT_NE(std::string(e.what()).find("32766"), std::string::npos) << e.what();
  }
  // The refusal comes before the output is opened, so not even an empty file is left.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The limit applies to the converted text. The input is kMaxTextLength + 1 bytes, and dropping the
// one CR brings it to exactly the limit, which is still accepted.
TEST(DocClassTest, TextAtTheRecordLimitAfterConversionIsWritten) {
  TPalmDoc doc;
  doc.UseCompression = false;
  // One byte too long before the CR LF becomes LF.
  doc.SetText("\r\n" + std::string(kMaxTextLength - 1, 'a'));
  const std::string db = doc.BuildDatabase();
  EXPECT_EQ(LoadBE16(db, kNumRecordsOffset), kMaxRecords);
  // The count fills the header's signed 16-bit field: 32766 text records and record 0 make 32767,
  // the largest value it can hold.
  EXPECT_EQ(doc.Header.NumRecords, static_cast<std::int16_t>(kMaxRecords));
  EXPECT_EQ(db.size(), FirstTextOffset(kMaxTextRecords) + kMaxTextLength);
}

TEST(DocClassTest, StreamOperations) {
  DocStream stream;
  WriteBE32(stream, 0x01020304);
  WriteBE16(stream, 0xA0B0);
  EXPECT_EQ(stream.Bytes(), std::string("\x01\x02\x03\x04\xA0\xB0", 6));
  // Two bytes past the end of the six written so far; writing two more there makes ten.
  stream.Seek(8);
  WriteBE16(stream, 0x0102);  // past the end: the gap is zero-filled
  EXPECT_EQ(stream.Bytes(), std::string("\x01\x02\x03\x04\xA0\xB0\x00\x00\x01\x02", 10));

  stream.Seek(7);
  TBBuffer buffer(5, 0xEE);
  // From position 7 of 10 only three bytes are left. The read returns that count and leaves the
  // rest of the buffer as it was, so a caller must go by the count and not by the buffer's size.
  EXPECT_EQ(ReadBytes(stream, buffer), 3u);
  EXPECT_EQ(buffer, (TBBuffer{0x00, 0x01, 0x02, 0xEE, 0xEE}));
  EXPECT_EQ(ReadBytes(stream, buffer), 0u);
  // The read ended at position 10, so the five bytes are appended and the size becomes 15.
  EXPECT_EQ(WriteBytes(stream, buffer), 5u);
  EXPECT_EQ(stream.Size(), 15u);

  TBuf buf(3);
  EXPECT_EQ(buf.Bytes, TBBuffer(3, 0));
  // Takes the first two of the four bytes and shrinks the buffer from three to two; the old size
  // does not persist.
  buf.SetData(TBBuffer{9, 8, 7, 6}, 2);
  EXPECT_EQ(buf.Bytes, (TBBuffer{9, 8}));
  EXPECT_EQ(buf.Size(), 2u);
  TBuf empty;
  // Compressing an empty buffer is allowed: it returns 0 and the buffer stays empty.
  EXPECT_EQ(empty.Compress(), 0u);
  EXPECT_TRUE(empty.Bytes.empty());
}

}  // namespace
}  // namespace m2l
