// The content documents in headless Chromium at a phone's screen size: no
// page wider than the screen, no photograph taller or wider, none drawn out
// of its aspect ratio.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PublicationCases.h"
#include "ReaderTools.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

constexpr int kPhoneWidth = 390;
constexpr int kPhoneHeight = 844;

ChildResult MeasurePages(const std::vector<std::string>& pages) {
  std::vector<std::string> args = {kNode, TestScript("phone-layout.js"),
                                   std::to_string(kPhoneWidth), std::to_string(kPhoneHeight)};
  args.insert(args.end(), pages.begin(), pages.end());
  return RunChild(NodeSetup(), args);
}

TEST(PhoneLayoutTest, EveryPageFitsThePhonesScreen) {
  if (std::string why = WhyNoNodeTools(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  std::vector<std::string> pages;
  for (const PublicationCase& c : PublicationCases()) {
    if (c.name == "book") continue;  // the same pages again
    std::vector<std::string> unpacked = Unpack(c.build(dir), dir.Path() / c.name);
    pages.insert(pages.end(), unpacked.begin(), unpacked.end());
  }
  ASSERT_FALSE(pages.empty());
  ChildResult run = MeasurePages(pages);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

// The measure itself sees what it is there for: an unbroken line and a tall
// photograph laid out without our style sheet.
TEST(PhoneLayoutTest, MeasureReportsAWidePageAndATallPhoto) {
  if (std::string why = WhyNoNodeTools(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  std::vector<std::string> pages;
  for (const PublicationCase& c : PublicationCases()) {
    if (c.name != "odd_long_url" && c.name != "odd_tall_photo") continue;
    for (const std::string& page : Unpack(c.build(dir), dir.Path() / c.name)) {
      std::filesystem::remove(std::filesystem::path(page).parent_path() / "style.css");
      pages.push_back(page);
    }
  }
  ASSERT_EQ(pages.size(), 2u);
  ChildResult run = MeasurePages(pages);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("r0001.xhtml: page "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("r0001-dish.jpg 3000 px tall"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace m2l::test
