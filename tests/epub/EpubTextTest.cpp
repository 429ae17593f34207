/*
 * Runs tables of byte strings through the EPUB text functions and compares the escaped UTF-8 they
 * return. Shift-JIS input goes through three functions, whose expected results differ only at line
 * breaks: <br/> for XHTML, a space for a single line. UTF-8 input goes through the single-line
 * form alone.
 */
#include <gtest/gtest.h>

#include "epub/EpubText.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

using namespace std::string_literals;

const std::string kFffd = "\xEF\xBF\xBD";

struct SjisCase {
  const char* name;
  std::string sjis;
  std::string xhtml;  // XhtmlText
  std::string line;   // XmlLine
};

// CR LF is one break but a lone CR is also one, so CR CR LF gives two. A lead byte without a valid
// second byte is replaced alone, and the byte after it is still escaped or treated as a break. In
// the cut name, three characters fill six bytes and the seventh is half of the fourth.
TEST(EpubTextTest, ShiftJisValuesBecomeSafeXmlText) {
  const SjisCase cases[] = {
      {"Japanese", Sjis("肉じゃが（４人分）…"), "肉じゃが（４人分）…", "肉じゃが（４人分）…"},
      {"markup characters", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'", "a&lt;b&gt;&amp;&quot;c'"},
      {"CR LF, lone CR, lone LF", "a\r\nb\rc\nd", "a<br/>b<br/>c<br/>d", "a b c d"},
      {"CR before CR LF", "a\r\r\nb", "a<br/><br/>b", "a  b"},
      {"first NUL ends the value", "ab\0c<d"s, "ab", "ab"},
      {"NUL first", "\0abc"s, "", ""},
      {"control bytes but TAB", "a\x01z\x1F\x7F\tb", "a" + kFffd + "z" + kFffd + kFffd + "\tb",
       "a" + kFffd + "z" + kFffd + kFffd + "\tb"},
      {"bytes that do not decode", "\x80\xA0\xFD", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
      {"name cut inside a two-byte character", Sjis("肉じゃが").substr(0, 7), "肉じゃ" + kFffd,
       "肉じゃ" + kFffd},
      {"lead byte before markup", "\x82<", kFffd + "&lt;", kFffd + "&lt;"},
      {"lead byte before a line break", "\x82\r\nx", kFffd + "<br/>x", kFffd + " x"},
      {"half-width katakana", "\xB1\xB2", "ｱｲ", "ｱｲ"},
  };
  for (const SjisCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XhtmlText(c.sjis), c.xhtml);
    EXPECT_EQ(XmlLine(c.sjis), c.line);
    // The starting "x" shows that existing content is kept.
    std::string appended = "x";
    AppendXhtmlText(appended, c.sjis);
    EXPECT_EQ(appended, "x" + c.xhtml);
  }
}

// Malformed sequences give one U+FFFD per byte, so the surrogate's three bytes give three, whereas
// the well-formed two-byte C1 control gives just one.
TEST(EpubTextTest, Utf8FromOutsideKeepsValidCharactersOnly) {
  const struct {
    const char* name;
    std::string utf8;
    std::string xml;
  } cases[] = {
      {"valid", "レシピ集 2026", "レシピ集 2026"},
      {"four-byte character", "\xF0\x9F\x8D\xB2", "\xF0\x9F\x8D\xB2"},
      {"markup and line breaks", "a&b\r\n<c>", "a&amp;b &lt;c&gt;"},
      {"stray byte", "a\xFFz", "a" + kFffd + "z"},
      {"overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"noncharacter U+FFFF", "\xEF\xBF\xBF", kFffd + kFffd + kFffd},
      {"cut sequence at the end", "x\xE3\x81", "x" + kFffd + kFffd},
      {"C1 control", "\xC2\x85", kFffd},
      {"sign beside a C1 control", "\xC2\xA9\xC2\x85\xC2\xA9", "\xC2\xA9" + kFffd + "\xC2\xA9"},
      {"markup at both ends", "&ab<", "&amp;ab&lt;"},
      {"C0 control", "a\x1b[0m", "a" + kFffd + "[0m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XmlLineFromUtf8(c.utf8), c.xml);
  }
}

}  // namespace
}  // namespace m2l
