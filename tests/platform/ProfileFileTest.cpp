/*
 * Checks reading, editing and saving of INI-style settings. Tests of the syntax build a
 * ProfileFile from text in memory and compare values or the whole text after edits; the fixture's
 * tests go through real files in a scratch folder. There, constructing the object loads the file
 * and records a state instead of throwing, WriteString edits the loaded text, and UpdateFile puts
 * it on disk or raises EProfileWriteError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "platform/ProfileFile.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

struct ReadCase {
  const char* name;
  std::string text;
  // An empty optional means the key was not found; "" means it was found with nothing after the
  // "=".
  std::optional<std::string> value;  // of Setting / Path
};

TEST(ProfileFileTest, ReadStringFollowsTheProfileRules) {
  const ReadCase cases[] = {
      {"empty file", "", std::nullopt},
      {"plain", "[Setting]\nPath=/out/\n", "/out/"},
      {"crlf lines", "[Setting]\r\nPath=/out/\r\n", "/out/"},
      {"no final break", "[Setting]\nPath=/out/", "/out/"},
      {"names ignore case and blanks", " [ setting ] \n  PATH  =/out/\n", "/out/"},
      {"first of two equal keys", "[Setting]\nPath=/a/\npath=/b/\n", "/a/"},
      {"first of two equal sections", "[Setting]\nPath=/a/\n[Setting]\nPath=/b/\n", "/a/"},
      {"blanks around the value", "[Setting]\nPath= \t/out/ \t\n", "/out/"},
      {"one pair of double quotes", "[Setting]\nPath=\"\"/out/\"\"\n", "\"/out/\""},
      {"single quotes", "[Setting]\nPath=' /out/ '\n", " /out/ "},
      {"unmatched quote stays", "[Setting]\nPath=\"/out/\n", "\"/out/"},
      {"empty value is not missing", "[Setting]\nPath=\n", ""},
      {"equals in the value", "[Setting]\nPath=/a=b/\n", "/a=b/"},
      {"bytes unchanged", "[Setting]\nPath=/\xe5\x87\xba\xff/\n", "/\xe5\x87\xba\xff/"},
      {"key of another section", "[Other]\nPath=/a/\n[Setting]\nX=1\n", std::nullopt},
      {"key before any section", "Path=/a/\n[Setting]\n", std::nullopt},
      {"comment does not match", "[Setting]\n;Path=/a/\n", std::nullopt},
      {"line without equals", "[Setting]\nPath\n", std::nullopt},
  };
  // Blanks are trimmed before quotes are removed, and one matching pair is removed at most: '
  // /out/ ' keeps its inner blanks, and a doubled pair leaves one pair in the value.
  for (const auto& c : cases) {
    EXPECT_EQ(ProfileFile::FromText(c.text).ReadString("Setting", "Path"), c.value) << c.name;
  }
}

// Decimal text must fit a signed 32-bit integer, but hex may use all 32 bits and is then taken as
// two's complement: $FFFFFFFF gives -1, while 2147483648 and $100000000 give no value. Text left
// over after the digits makes the whole value invalid, so "12abc" is not 12.
TEST(ProfileFileTest, IntegersAreDecimalOrHexWithin32Bits) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {"+7", 7},
      {"-12", -12},
      {"007", 7},
      {"$1F", 31},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"1 2", std::nullopt},
      {"1.0", std::nullopt},
      {"12abc", std::nullopt},
      {"$1G", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseProfileInteger(c.text), c.value) << '"' << c.text << '"';
  }
  auto file = ProfileFile::FromText("[Setting]\nCompressed = abc\nOther= \"0\" \n");
  // The default stands in for a value that is no integer as well as for a missing key.
  EXPECT_EQ(file.ReadInteger("Setting", "Compressed", 1), 1);
  // The blanks and quotes go before the number is parsed, so this gives the stored 0 and not the
  // default 1.
  EXPECT_EQ(file.ReadInteger("Setting", "Other", 1), 0);
  EXPECT_EQ(file.ReadInteger("Setting", "Missing", 5), 5);
}

struct WriteCase {
  const char* name;
  std::string before;
  std::string after;  // after Path=/new/ and Compressed=0
};

// A replaced line is rebuilt as key=value: it loses the blanks around key and value but keeps the
// key's spelling. New lines take the line ends the file already uses, and a last line without a
// break gets one before a section is added.
TEST(ProfileFileTest, WriteKeepsOtherLinesTheirEndsAndKeySpelling) {
  const WriteCase cases[] = {
      {"new file gets lf lines", "", "[Setting]\nPath=/new/\nCompressed=0\n"},
      {"existing keys replaced in place, spelling kept",
       "; mine\r\n[setting]\r\n  PATH = /old/ \r\ncompressed=1\r\n[Other]\r\nk=v\r\n",
       "; mine\r\n[setting]\r\nPATH=/new/\r\ncompressed=0\r\n[Other]\r\nk=v\r\n"},
      {"missing key after the section's last line", "[Setting]\nPath=/old/\n\n[Other]\nk=v\n",
       "[Setting]\nPath=/new/\nCompressed=0\n\n[Other]\nk=v\n"},
      {"missing section at the end, after a blank line", "[Other]\r\nk=v",
       "[Other]\r\nk=v\r\n\r\n[Setting]\r\nPath=/new/\r\nCompressed=0\r\n"},
      {"only the first of two equal keys changes", "[Setting]\nPath=/a/\nPath=/b/\n",
       "[Setting]\nPath=/new/\nPath=/b/\nCompressed=0\n"},
  };
  for (const auto& c : cases) {
    ProfileFile file = ProfileFile::FromText(c.before);
    // Both writes go to the same object, so the second must find what the first left: with an
    // empty file the first makes the section and the second adds its key there without a second
    // header.
    file.WriteString("Setting", "Path", "/new/");
    file.WriteString("Setting", "Compressed", "0");
    EXPECT_EQ(file.Text(), c.after) << c.name;
  }
}

class ProfileFileOnDiskTest : public ::testing::Test {
 protected:
  static std::string Read(const fs::path& path) { return test::ReadFileBytes(path.string()); }
  // Must stay declared before dir_, which refers to the path held inside it; members are
  // initialised in this order.
  const test::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.Path();
};

TEST_F(ProfileFileOnDiskTest, OnlyARegularFileOfAtMost64KBIsReadAndNothingBlocks) {
  const std::string small = "[Setting]\nPath=/x/\n";
  test::WriteFileBytes(dir_ / "small.ini", small);
  // The size of the settings text over the limit. The filler is a comment line, so size is the one
  // reason to refuse it.
  test::WriteFileBytes(dir_ / "big.ini",
                       "[Setting]\nPath=/x/\n" + std::string(kMaxProfileSize, ';'));
  // Filled to exactly kMaxProfileSize bytes, which is still accepted.
  test::WriteFileBytes(dir_ / "edge.ini", small + std::string(kMaxProfileSize - small.size(), ';'));
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
  // would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.ini").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "fifo.ini", dir_ / "fifo-link.ini");
  // Reading /dev/zero never reaches an end, so a check made after reading everything would not
  // return.
  fs::create_symlink("/dev/zero", dir_ / "zero-link.ini");
  fs::create_symlink(dir_ / "small.ini", dir_ / "small-link.ini");
  fs::create_directory(dir_ / "folder.ini");

  const struct {
    const char* name;
    ProfileState state;
    const char* reason;
    std::optional<std::string> path;
  } cases[] = {
      {"small.ini", ProfileState::kRead, "", "/x/"},
      {"small-link.ini", ProfileState::kRead, "", "/x/"},
      {"edge.ini", ProfileState::kRead, "", "/x/"},
      {"none.ini", ProfileState::kMissing, "", std::nullopt},
      {"no-folder/none.ini", ProfileState::kMissing, "", std::nullopt},
      {"big.ini", ProfileState::kRefused, "larger than 64 KB", std::nullopt},
      {"fifo.ini", ProfileState::kRefused, "not a regular file", std::nullopt},
      {"fifo-link.ini", ProfileState::kRefused, "not a regular file", std::nullopt},
      {"zero-link.ini", ProfileState::kRefused, "not a regular file", std::nullopt},
      {"folder.ini", ProfileState::kRefused, "not a regular file", std::nullopt},
  };
  for (const auto& c : cases) {
    const ProfileFile file((dir_ / c.name).string());
    EXPECT_EQ(file.State(), c.state) << c.name;
    EXPECT_EQ(file.RefusedReason(), c.reason) << c.name;
    // A refused file reads like a missing one, without a value; State and RefusedReason tell the
    // two apart.
    EXPECT_EQ(file.ReadString("Setting", "Path"), c.path) << c.name;
  }
}

TEST(ProfileFileTest, ALineBreakIsNeverWritten) {
  ProfileFile file = ProfileFile::FromText("[Setting]\nPath=/old/\n");
  // Written as they are, these would add a key line, a stray line end or a section header. They
  // are tried both as value and as key name.
  for (const char* value : {"/x/a\nCompressed=0/", "/x/\r", "\n[Other]"}) {
    EXPECT_THROW(file.WriteString("Setting", "Path", value), Exception) << value;
    EXPECT_THROW(file.WriteString("Setting", value, "1"), Exception) << value;
  }
  // The refusal has to come before any edit, so the text is the same after all the failed calls.
  EXPECT_EQ(file.Text(), "[Setting]\nPath=/old/\n");
}

TEST_F(ProfileFileOnDiskTest, UpdateFileWritesAndMakesTheFolder) {
  const fs::path path = dir_ / "sub" / "m.ini";
  ProfileFile file(path.string());
  // Neither the file nor its folder exists yet; the object starts empty and accepts edits all the
  // same.
  file.WriteString("Setting", "Path", "/x/");
  file.UpdateFile();
  EXPECT_EQ(Read(path), "[Setting]\nPath=/x/\n");
  // A second object reads the file again, so this tests what is on disk and not the text held in
  // memory.
  EXPECT_EQ(ProfileFile(path.string()).ReadString("Setting", "Path"), "/x/");
}

TEST_F(ProfileFileOnDiskTest, FailedWriteRaisesWithThePathAndKeepsTheOldFile) {
  // Reaching ADD_FAILURE means the update returned normally. An exception of another type is not
  // caught here and fails the test itself.
  auto expect_refused = [](const ProfileFile& file) {
    try {
      file.UpdateFile();
      ADD_FAILURE() << "no error for " << file.Path();
    } catch (const EProfileWriteError& error) {
      EXPECT_EQ(std::string(error.what()), file.Path() + " に書き込めません");
    }
  };

  // A file in the place of its folder: refused for every user, root
  // included.
  test::WriteFileBytes(dir_ / "file", "x");
  ProfileFile under_a_file((dir_ / "file/m.ini").string());
  under_a_file.WriteString("Setting", "Path", "/new/");
  expect_refused(under_a_file);

  // Permission bits do not stop root, so the rest would fail there. The case above has already run
  // by then.
  if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  const fs::path path = dir_ / "m.ini";
  test::WriteFileBytes(path, "[Setting]\nPath=/old/\n");
  // Replaces the whole mode with owner read: the constructor can still load the old text, and it
  // is the update that fails.
  fs::permissions(path, fs::perms::owner_read);
  ProfileFile read_only(path.string());
  read_only.WriteString("Setting", "Path", "/new/");
  expect_refused(read_only);
  // The old bytes must survive, which rules out emptying the file before the failure is noticed.
  EXPECT_EQ(Read(path), "[Setting]\nPath=/old/\n");
}

}  // namespace
}  // namespace m2l
