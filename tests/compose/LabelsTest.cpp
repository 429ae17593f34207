/*
 * Checks the fixed label texts, the bounded lookup in the label tables and the writing of numbers
 * in full-width digits, byte by byte in Shift-JIS where the encoding matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "compose/Labels.h"
#include "compose/RecipeText.h"

namespace m2l {
namespace {

TEST(LabelsTest, ConstantsHaveTheirShiftJisBytes) {
  const ComposeTexts& t = DocumentTexts();
  EXPECT_EQ(t.dish_name_label, "\x97\xBF\x97\x9D\x96\xBC\x81\x46");                 // 料理名：
  EXPECT_EQ(t.cooking_time_labels[8], "\x82\x50\x81\x44\x82\x54\x8E\x9E\x8A\xD4");  // １．５時間
  // Five characters of two bytes, the full-width point included.
  EXPECT_EQ(t.cooking_time_labels[8].size(), 10u);
  EXPECT_EQ(t.open_paren, "\x81\x69");
  EXPECT_EQ(t.close_paren, "\x81\x6A");
  EXPECT_EQ(t.ellipsis, "\x81\x63");
  EXPECT_EQ(t.calories_unit, "\x82\x8B\x82\x83\x82\x81\x82\x8C");  // ｋｃａｌ
  EXPECT_EQ(t.steps_title, "\x8D\xEC\x82\xE8\x95\xFB");            // 作り方
  EXPECT_EQ(t.servings_labels[7], "\x82\x57\x90\x6C\x95\xAA");     // ８人分
}

TEST(LabelsTest, TablesHoldTheirEntriesAndNothingPastTheirEnd) {
  const ComposeTexts& t = DocumentTexts();
  struct Case {
    std::span<const std::string> table;
    std::size_t last;
    const char* last_label;
  };
  const Case cases[] = {
      {t.genre_labels, kGenreLabelCount - 1, "その他"},
      {t.cooking_time_labels, kCookingTimeLabelCount - 1, "２時間以上"},
      {t.servings_labels, kServingsLabelCount - 1, "８人分"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_label);
    EXPECT_EQ(LabelAt(c.table, c.last), Sjis(c.last_label));
    // One past the last entry and the largest 16-bit value both give an empty text, so a recipe
    // value outside its table still has a defined result.
    EXPECT_EQ(LabelAt(c.table, c.last + 1), "");
    EXPECT_EQ(LabelAt(c.table, UINT16_MAX), "");
  }
  EXPECT_EQ(LabelAt(t.genre_labels, 0), Sjis("肉"));
  EXPECT_EQ(LabelAt(t.cooking_time_labels, 0), Sjis("不明"));
  EXPECT_EQ(LabelAt(t.servings_labels, 0), Sjis("１人分"));
}

TEST(LabelsTest, ToFullWidthNumberWritesTwoBytesADigit) {
  // A digit d becomes 0x82 followed by 0x4F + d, so 9 ends in 0x58; a minus takes two bytes of its
  // own.
  const struct {
    std::int32_t value;
    const char* expected;
  } cases[] = {
      {0, "\x82\x4F"},
      {9, "\x82\x58"},
      {1200, "\x82\x50\x82\x51\x82\x4F\x82\x4F"},
      {UINT16_MAX, "\x82\x55\x82\x54\x82\x54\x82\x52\x82\x54"},
      {-7, "\x81\x7C\x82\x56"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToFullWidthNumber(c.value), c.expected) << c.value;
  // The smallest value has no positive counterpart in 32 bits, so the sign cannot be split off by
  // negating in that type.
  EXPECT_EQ(ToFullWidthNumber(INT32_MIN), Sjis("－２１４７４８３６４８"));
}

}  // namespace
}  // namespace m2l
