#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Iconv.h"
#include "platform/Translation.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/TestLocale.h"

namespace m2l {
namespace {

// The translations of a .po file: each msgstr's strings joined, with \n,
// \" and \\ unescaped.
std::vector<std::string> Translations(const std::string& po) {
  std::vector<std::string> out;
  std::istringstream lines(test::ReadFileBytes(po));
  std::string line;
  bool in_msgstr = false;
  auto unquoted = [](std::string_view quoted) {
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 2 < quoted.size()) {
        ++i;
        text += quoted[i] == 'n' ? '\n' : quoted[i];
      } else {
        text += quoted[i];
      }
    }
    return text;
  };
  while (std::getline(lines, line)) {
    if (line.starts_with("msgstr ")) {
      out.push_back(unquoted(std::string_view(line).substr(7)));
      in_msgstr = true;
    } else if (in_msgstr && line.starts_with("\"")) {
      out.back() += unquoted(line);
    } else {
      in_msgstr = false;
    }
  }
  return out;
}

// Text converted to charset and back, or nothing when a character has no
// form there.
std::optional<std::string> RoundTrip(const std::string& utf8, const char* charset) {
  Iconv to(charset, "UTF-8");
  Iconv back("UTF-8", charset);
  std::string converted;
  std::string_view in = utf8;
  if (!to.Convert(in, converted)) return std::nullopt;
  std::string again;
  std::string_view converted_in = converted;
  if (!back.Convert(converted_in, again)) return std::nullopt;
  return again;
}

// A Japanese terminal runs in EUC-JP or in code page 932 as often as in
// UTF-8: every translation must have a form in both that reads back as the
// same text ("〜" goes to code page 932 but comes back as "～").
TEST(CatalogueTest, EveryTranslationConvertsLosslesslyToEucJpAndCodePage932) {
  const std::vector<std::string> translations = Translations(M2L_SOURCE_DIR "/po/ja.po");
  ASSERT_GT(translations.size(), 10u);
  for (const char* charset : {"EUC-JP", "CP932"}) {
    for (const std::string& text : translations) {
      EXPECT_EQ(RoundTrip(text, charset), text) << charset << ": " << text;
    }
  }
}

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
