#include <gtest/gtest.h>

#include <string_view>

#include "platform/BlankText.h"

namespace m2l {
namespace {

struct BlankCase {
  const char* name;
  std::string_view sjis;
  std::string_view utf8;
  bool blank;
};

// Each text in both encodings, so that the two answers never drift apart.
const BlankCase kBlankCases[] = {
    {"empty", "", "", true},
    {"ascii spaces", "   ", "   ", true},
    {"ideographic space", "\x81\x40", "\xE3\x80\x80", true},
    {"mixed spaces", " \x81\x40 \x81\x40", " \xE3\x80\x80 \xE3\x80\x80", true},
    {"control bytes", std::string_view("\t\r\n\x00\x1F\x7F", 6),
     std::string_view("\t\r\n\x00\x1F\x7F", 6), true},
    {"one letter among spaces", " a\x81\x40", " a\xE3\x80\x80", false},
    {"a full-width letter", "\x82\x60", "\xEF\xBC\xA1", false},
    {"a half-width katakana", "\xB1", "\xEF\xBD\xB1", false},
    // The Shift-JIS lead byte of the ideographic space with another trail
    // byte is another character ("、" is 0x81 0x41).
    {"a near-space character", "\x81\x41", "\xE3\x80\x81", false},
    {"a lead byte cut short", " \x81", " \xE3\x80", false},
    {"a lone trail byte", "\x40", "\x80", false},
};

TEST(BlankTextTest, BlankMeansOnlySpacesAndControlBytes) {
  for (const BlankCase& c : kBlankCases) {
    EXPECT_EQ(IsBlankSjis(c.sjis), c.blank) << c.name;
    EXPECT_EQ(IsBlankUtf8(c.utf8), c.blank) << c.name;
  }
}

}  // namespace
}  // namespace m2l
