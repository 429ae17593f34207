// DAISY Ace, the accessibility checker that publishers use, over the EPUBs of
// the bundled examples, the odd recipes and a book: no violation of impact
// "critical" or "serious".

#include <gtest/gtest.h>

#include "PublicationCases.h"
#include "ReaderTools.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

class AceTest : public ::testing::TestWithParam<PublicationCase> {};

TEST_P(AceTest, FindsNoCriticalOrSeriousViolation) {
  if (std::string why = WhyNoNodeTools(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  std::string epub = dir.Write("check.epub", GetParam().build(dir));
  std::string report = (dir.Path() / "report").string();
  ChildResult ace = RunChild(NodeSetup(), {kNode, NodeTool("@daisy/ace-cli/bin/ace.js"), "--silent",
                                           "--force", "--outdir", report, epub});
  ASSERT_EQ(ace.exit_status, 0) << ace.out << ace.err;
  ChildResult violations =
      RunChild({}, {kNode, TestScript("ace-serious.js"), report + "/report.json"});
  EXPECT_EQ(violations.exit_status, 0) << violations.err;
  EXPECT_EQ(violations.out, "");
}

INSTANTIATE_TEST_SUITE_P(Publications, AceTest, ::testing::ValuesIn(PublicationCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace m2l::test
