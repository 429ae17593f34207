#include <gtest/gtest.h>

#include "platform/MessageLine.h"
#include "tests/support/TestLocale.h"

namespace m2l {
namespace {

// A name shows every byte it holds; a printed text keeps its line feeds,
// tabs and backslashes for the reader. Both escape what a terminal would act
// on.
TEST(EscapeForTerminalTest, EscapesWhatATerminalWouldActOn) {
  struct Case {
    const char* name;
    std::string input;
    std::string as_name;
    std::string as_text;
  };
  const Case cases[] = {
      {"plain", "out/curry.prc", "out/curry.prc", "out/curry.prc"},
      {"japanese", "肉じゃが.rci", "肉じゃが.rci", "肉じゃが.rci"},
      {"backslash", "a\\b", "a\\\\b", "a\\b"},
      {"line ends and tab", "a\nb\rc\td", "a\\nb\\rc\\td", "a\nb\\x0dc\td"},
      {"escape and bell", "\x1b]0;x\x07", "\\x1b]0;x\\x07", "\\x1b]0;x\\x07"},
      {"clear screen", "\x1b[2J", "\\x1b[2J", "\\x1b[2J"},
      {"delete", "a\x7f", "a\\x7f", "a\\x7f"},
      {"shift-jis", "\x93\xf8.rci", "\\x93\\xf8.rci", "\\x93\\xf8.rci"},
      {"c1 control",
       "a\xc2\x9b"
       "b",
       "a\\xc2\\x9bb", "a\\xc2\\x9bb"},
      {"first non-control above c1", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
      {"cut sequence", "\xe8\x82", "\\xe8\\x82", "\\xe8\\x82"},
      {"nul", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeForTerminal(c.input), c.as_name) << c.name;
    EXPECT_EQ(EscapeControls(c.input), c.as_text) << c.name;
  }
}

// A name shows as the locale's characters where it decodes to printable
// ones; where it does not (every byte of 0x80 and above in the C locale), its
// bytes are escaped, so that none reaches a terminal that reads it as a
// control. The Japanese locales are tried by the programs themselves
// (tests/cli/LocaleTest.cpp).
TEST(EscapeNameTest, KeepsWhatTheLocaleShowsAndEscapesTheRest) {
  const struct {
    const char* name;
    std::string input;
    std::string in_utf8;
    std::string in_c;
  } cases[] = {
      {"ascii", "out/curry.prc", "out/curry.prc", "out/curry.prc"},
      {"controls", "a\nb\x1b", "a\\nb\\x1b", "a\\nb\\x1b"},
      {"japanese", "献立", "献立", "\\xe7\\x8c\\xae\\xe7\\xab\\x8b"},
      {"U+06DB, whose second byte is CSI to an 8-bit terminal", "\xdb\x9b", "\xdb\x9b",
       "\\xdb\\x9b"},
      {"not utf-8", "\x93\xf8", "\\x93\\xf8", "\\x93\\xf8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeName(c.input), c.in_utf8) << c.name;
    test::ScopedCharacterSet ascii("C");
    EXPECT_EQ(EscapeName(c.input), c.in_c) << c.name;
  }
}

TEST(FileLineTest, HasOneFormWithAndWithoutReason) {
  EXPECT_EQ(FileLine("rci2prc", "x.rci", "ファイル x.rci は開けません", "Permission denied"),
            "rci2prc: x.rci: ファイル x.rci は開けません (Permission denied)");
  EXPECT_EQ(FileLine("rci2prc", "a\nb.rci", "ファイル a\nb.rci は開けません", ""),
            "rci2prc: a\\nb.rci: ファイル a\\nb.rci は開けません");
}

// Where the locale's set cannot show Japanese, the message and the reason
// show '?' for each character; the path keeps its bytes, and those the set
// cannot show as characters are escaped.
TEST(FileLineTest, MessageIsInTheLocalesSetAndThePathIsNot) {
  test::ScopedCharacterSet ascii("C");
  EXPECT_EQ(FileLine("rci2prc", "献立\x01.rci", "ファイル x は開けません", "許可がありません"),
            "rci2prc: \\xe7\\x8c\\xae\\xe7\\xab\\x8b\\x01.rci: ???? x ?????? (????????"
            ")");
  EXPECT_EQ(FormatWithPaths("警告: %1$s: %2$s の出力", {"out\n.prc", "献立.rci"}),
            "??: out\\n.prc: \\xe7\\x8c\\xae\\xe7\\xab\\x8b.rci ???");
  // Bytes that are not UTF-8 in a message are escaped before conversion.
  EXPECT_EQ(FileLine("rci2prc", "a", "\x93\xf8 x", ""), "rci2prc: a: \\x93\\xf8 x");
}

}  // namespace
}  // namespace m2l
