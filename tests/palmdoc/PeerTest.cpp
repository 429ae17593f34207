/*
 * Checks the PalmDoc writer and reader against the txt2pdbdoc program in both directions, with
 * text for one record and for several, compressed and not. Each test works in a scratch folder of
 * its own, hands files to the program through the shell and compares the resulting bytes. Where
 * the program is not on the PATH, the fixture skips the test before its body runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"
#include "tests/palmdoc/PalmDocTestData.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/StoredText.h"

// Debian's txt2pdbdoc is an independent PalmDoc implementation: it decodes
// what TPalmDoc writes, and ReadPalmDocText decodes what it writes.

namespace m2l {
namespace {

using palmdoc::kTextRecordSize;

bool HaveTxt2pdbdoc() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    // The last entry has no colon after it, so find gives npos and min turns that into the end of
    // the string. With "/a:/b" the entries are bytes 0 to 1 and 3 to 4; then start is 6, past the
    // size of 5, and the loop ends.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/txt2pdbdoc";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Returns the status from std::system, 0 when the command succeeded. Its error output joins the
// standard output.
int RunCommand(const std::string& command) { return std::system((command + " 2>&1").c_str()); }

struct PeerCase {
  const char* name;
  std::size_t length;
  bool compressed;
};

// GoogleTest finds this through the type's namespace and prints the name in place of the struct's
// raw bytes.
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class PeerTest : public testing::TestWithParam<PeerCase> {
 protected:
  void SetUp() override {
    if (!HaveTxt2pdbdoc()) GTEST_SKIP() << "txt2pdbdoc is not installed (scripts/deps)";
  }
};

TEST_P(PeerTest, Txt2pdbdocDecodesOurDatabase) {
  const test::ScratchDir folder;
  const std::string text = test::JapaneseText(GetParam().length);
  TPalmDoc doc;
  doc.UseCompression = GetParam().compressed;
  doc.Header.Name = "peer";
  doc.SetText(text);
  doc.SaveToFile(folder / "doc.prc");

  ASSERT_EQ(
      RunCommand("txt2pdbdoc -d '" + (folder / "doc.prc") + "' '" + (folder / "doc.txt") + "'"), 0);
  // The writer drops the CR of each CR LF, so the expected text must lose them too.
  EXPECT_EQ(test::ReadFileBytes(folder / "doc.txt"), test::WithoutCrBeforeLf(text));
}

TEST_P(PeerTest, WeDecodeTxt2pdbdocsDatabase) {
  const test::ScratchDir folder;
  // txt2pdbdoc turns CR into LF and drops control bytes unless told -b;
  // this text has LF line ends only.
  const std::string text = test::WithoutCrBeforeLf(test::JapaneseText(GetParam().length));
  test::WriteFileBytes(folder / "in.txt", text);
  // The program compresses by default; -c turns that off.
  const std::string flags = GetParam().compressed ? "" : "-c ";
  ASSERT_EQ(RunCommand("txt2pdbdoc " + flags + "peer '" + (folder / "in.txt") + "' '" +
                       (folder / "peer.pdb") + "'"),
            0);
  const std::string db = test::ReadFileBytes(folder / "peer.pdb");
  EXPECT_EQ(ReadPalmDocText(db), text);
  EXPECT_EQ(ReadPalmDocName(db), "peer");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PeerTest,
    testing::Values(PeerCase{"OneRecordCompressed", 3000, true},
                    PeerCase{"OneRecordUncompressed", 3000, false},
                    PeerCase{"SeveralRecordsCompressed", 5 * kTextRecordSize + 123, true},
                    PeerCase{"SeveralRecordsUncompressed", 5 * kTextRecordSize + 123, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m2l
