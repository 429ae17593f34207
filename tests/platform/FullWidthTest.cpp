#include <gtest/gtest.h>

#include "platform/FullWidth.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

TEST(FoldFullWidthDigitsTest, GivesOrdinaryDigitsAndLeavesEveryOtherCharacter) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {Sjis("５４０ｋｃａｌ"), "540" + Sjis("ｋｃａｌ")},
      {Sjis("１．５時間"), "1.5" + Sjis("時間")},
      {Sjis("４人分"), "4" + Sjis("人分")},
      // A point that is not between two digits stays full-width.
      {Sjis("．５"), Sjis("．") + "5"},
      {Sjis("５．"), "5" + Sjis("．")},
      {Sjis("５．．５"), "5" + Sjis("．．") + "5"},
      // 0x82 0x4F read from the second byte of "ｂ" (0x82 0x82) and the "O"
      // after it is no digit: characters are taken whole.
      {"\x82\x82"
       "O",
       "\x82\x82"
       "O"},
      // ASCII and a lead byte cut off at the end pass through.
      {"12\x82", "12\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldFullWidthDigits(c.in), c.out) << SjisToUtf8(c.in);
}

TEST(FoldFullWidthDigitsTest, UndoesToFullWidthForEveryDigit) {
  EXPECT_EQ(FoldFullWidthDigits(ToFullWidth("0123456789")), "0123456789");
}

}  // namespace
}  // namespace m2l
