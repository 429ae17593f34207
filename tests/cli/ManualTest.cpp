// The Japanese man pages that the build makes from the English ones, as
// man(1) shows them: every option of rci2prc(1) is there, and no line break
// inside a Japanese sentence shows as a space.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/support/ChildProcess.h"

namespace m2l::test {
namespace {

// man -l's text of a page, 80 columns wide, in UTF-8, shown without a
// warning. man breaks Japanese lines between any two characters only for a
// page under a folder named ja, as the pages are both in the build tree and
// where they are installed; elsewhere troff warns that it cannot break them.
std::string Rendered(const std::string& page) {
  ProgramRun run;
  run.args = {"/usr/bin/man", "-l", page};
  run.setup.env = {"MANWIDTH=80", "MAN_KEEP_FORMATTING=", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  const ChildResult result = RunChild(run);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

struct ManualCase {
  const char* name;
  const char* page;
  std::vector<std::string> shown;  // options the page must show
};

class ManualTest : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualTest, ShowsEveryOptionWithNoSpaceBetweenJapaneseCharacters) {
  const ManualCase& c = GetParam();
  const std::string text = Rendered(std::string(M2L_JA_MAN_DIR "/") + c.page);
  ASSERT_FALSE(text.empty());
  for (const std::string& option : c.shown) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
  // Ideographs, kana, Japanese punctuation and full-width forms, each a
  // three-byte UTF-8 sequence: E3 80-83 (U+3000..U+30FF), E4-E9 (U+4E00..
  // U+9FFF), EF BC-BF (U+FF00..U+FFFF).
  const std::string cjk =
      "(\xE3[\x80-\x83][\x80-\xBF]|[\xE4-\xE9][\x80-\xBF][\x80-\xBF]|\xEF[\xBC-\xBF][\x80-\xBF])";
  const std::regex space_between(cjk + " +" + cjk);
  std::smatch found;
  EXPECT_FALSE(std::regex_search(text, found, space_between)) << found.str();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ManualTest,
    ::testing::Values(ManualCase{"Rci2prc",
                                 "rci2prc.1",
                                 {"--format", "--book", "--title", "--verbose", "--dry-run",
                                  "--update", "--output", "--jobs", "--print", "mirel2lekto(1)"}},
                      ManualCase{"Mirel2lekto", "mirel2lekto.1", {"--help", "rci2prc(1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m2l::test
