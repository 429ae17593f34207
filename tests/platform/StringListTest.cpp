#include <gtest/gtest.h>

#include <vector>

#include "platform/Errors.h"
#include "platform/StringList.h"

namespace m2l {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> items;
};

TEST(StringListTest, SetTextCutsAtEveryLineBreakAndStopsAtNul) {
  const SplitCase cases[] = {
      {"empty", "", {}},
      {"one line without break", "a", {"a"}},
      {"final break adds no item", "a\r\n", {"a"}},
      {"crlf, lone cr, lone lf", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"cr cr lf is two breaks", "a\r\r\nb", {"a", "", "b"}},
      {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
      {"nul ends the text", std::string("ab\0c\r\nd", 7), {"ab"}},
      {"nul right after a break", std::string("a\r\n\0b", 5), {"a"}},
  };
  for (const auto& c : cases) {
    StringList list(c.text);
    EXPECT_EQ(list.Items(), c.items) << c.name;
  }
}

TEST(StringListTest, TextWritesCrLfAfterEveryItem) {
  StringList list("a\rb\n\nc");
  EXPECT_EQ(list.Text(), "a\r\nb\r\n\r\nc\r\n");
  EXPECT_EQ(StringList().Text(), "");
}

TEST(StringListTest, StringsOutsideTheListRaisesWithTheIndex) {
  StringList list("a\r\nb");
  EXPECT_EQ(list[1], "b");
  try {
    list.Strings(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Index(), 2);
    EXPECT_NE(std::string(e.what()).find("2"), std::string::npos);
  }
  EXPECT_THROW(list.Strings(-1), EListError);
}

TEST(TrimTest, RemovesControlBytesAndSpaceButNotFullWidthSpace) {
  EXPECT_EQ(Trim(" \t\r\nab c\x01\x20"), "ab c");
  EXPECT_EQ(Trim(std::string("\0\x1f\x20", 3)), "");
  EXPECT_EQ(Trim("\x81\x40x\x81\x40"), "\x81\x40x\x81\x40");
}

}  // namespace
}  // namespace m2l
