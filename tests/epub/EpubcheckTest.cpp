// The W3C validator epubcheck over the EPUBs of the bundled examples, of odd
// recipes and of a book: no error and no warning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PublicationCases.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

constexpr const char* kEpubcheck = "/usr/bin/epubcheck";
constexpr const char* kJava = "/usr/bin/java";
constexpr const char* kEpubcheckJar = "/usr/share/java/epubcheck.jar";

// Debian's /usr/bin/epubcheck is the jar itself, which runs only where the
// kernel knows to hand jars to java; java -jar runs it everywhere.
std::vector<std::string> EpubcheckCommand() {
  static const std::vector<std::string> command = [] {
    if (RunChild({}, {kEpubcheck, "--version"}).exit_status == 0) {
      return std::vector<std::string>{kEpubcheck};
    }
    return std::vector<std::string>{kJava, "-jar", kEpubcheckJar};
  }();
  return command;
}

struct CheckResult {
  int status = -1;  // -1 when the validator was killed
  std::string output;
};

CheckResult Epubcheck(const std::string& path) {
  std::vector<std::string> args = EpubcheckCommand();
  args.push_back(path);
  const ChildResult run = RunChild({}, args);
  return {run.exit_status, run.out + run.err};
}

class EpubcheckTest : public ::testing::TestWithParam<PublicationCase> {};

TEST_P(EpubcheckTest, ReportsNoErrorAndNoWarning) {
  ScratchDir dir;
  std::string epub = GetParam().build(dir);
  ASSERT_FALSE(epub.empty());
  std::string path = dir.Write("check.epub", epub);
  CheckResult result = Epubcheck(path);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("No errors or warnings detected."), std::string::npos)
      << result.output;
}

INSTANTIATE_TEST_SUITE_P(Publications, EpubcheckTest, ::testing::ValuesIn(PublicationCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace m2l::test
