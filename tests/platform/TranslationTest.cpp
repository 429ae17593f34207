/*
 * Checks two steps of showing messages: Format puts values into a pattern, and ToLocaleCharset
 * turns UTF-8 text into what the current locale can show.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Translation.h"
#include "support/TestLocale.h"

namespace m2l {
namespace {

TEST(FormatTest, PutsValuesInTheirPlaces) {
  struct Case {
    const char* name;
    const char* pattern;
    std::string expected;
  };
  const Case cases[] = {
      {"in order", "%s converted, %s failed", "1 converted, 2 failed"},
      {"positions", "%2$s %1$s 件", "2 1 件"},
      {"percent", "100%% of %s", "100% of 1"},
      {"no placeholder", "usage", "usage"},
      {"missing value", "%s %s %s", "1 2 "},
      {"other conversions stay", "%d %s", "%d 1"},
      {"trailing percent", "50%", "50%"},
  };
  // Each pattern gets the same two values, so the third "%s" of "%s %s %s" has none and becomes
  // empty, leaving "1 2 " with its final space.
  for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, {"1", "2"}), c.expected) << c.name;
}

// What the locale's set (here C's ASCII) cannot show becomes one '?' for
// each character.
TEST(ToLocaleCharsetTest, ShowsWhatTheSetCannotAsQuestionMarks) {
  test::ScopedCharacterSet ascii("C");
  EXPECT_EQ(ToLocaleCharset("ab"), "ab");
  EXPECT_EQ(ToLocaleCharset("肉じゃが: ok"), "????: ok");
  EXPECT_EQ(ToLocaleCharset("x\xf0\x9f\x8d\x9b"
                            "y"),
            "x?y");                                   // one four-byte character
  // Neither byte can begin a UTF-8 character, so each counts on its own, while the cut sequence
  // below gives one mark for its two bytes.
  EXPECT_EQ(ToLocaleCharset("x\x93\xf8y"), "x??y");   // not UTF-8
  EXPECT_EQ(ToLocaleCharset("end\xe8\x82"), "end?");  // cut sequence
  test::ScopedCharacterSet utf8("C.UTF-8");
  EXPECT_EQ(ToLocaleCharset("肉じゃが"), "肉じゃが");
}

}  // namespace
}  // namespace m2l
