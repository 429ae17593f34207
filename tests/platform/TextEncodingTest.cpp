/*
 * Tests the conversions between UTF-8 and code page 932, with glibc's iconv as the reference. The
 * two directions treat bad input differently: Sjis throws, while SjisToUtf8 puts U+FFFD in place
 * of each byte that does not decode. GlibcCp932 mirrors this with Whole, which is all or nothing,
 * and Replacing, which carries on. Short fixed examples come first, then exhaustive and random
 * comparisons with glibc, and last the rule by which ReadableFileName decides whether to convert a
 * name.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// glibc's iconv, the mapping the tables are generated from, called as the
// programs once called it: as much as converts, then U+FFFD for one byte.
class GlibcCp932 {
 public:
  // iconv_open takes the target set first, so ("CP932", "UTF-8") encodes and ("UTF-8", "CP932")
  // decodes.
  GlibcCp932(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~GlibcCp932() { iconv_close(cd_); }
  // The object owns its iconv descriptor; a copy would close it a second time.
  GlibcCp932(const GlibcCp932&) = delete;
  GlibcCp932& operator=(const GlibcCp932&) = delete;

  // The converted text, or nothing when some byte does not convert.
  std::optional<std::string> Whole(std::string_view in) {
    std::string out;
    if (!Step(in, out) || !in.empty()) return std::nullopt;
    return out;
  }

  // Each failed Step leaves the input at the offending byte, which is dropped for one U+FFFD, so
  // every round shortens the input. For "a\x97", Step writes "a" and stops at the cut character;
  // U+FFFD replaces 0x97, and the next Step succeeds on empty input.
  std::string Replacing(std::string_view in) {
    std::string out;
    while (!Step(in, out)) {
      out += kReplacement;
      in.remove_prefix(1);
    }
    return out;
  }

 private:
  // Converts as far as it can, appends that part to out and moves in past the bytes used, even
  // when it returns false.
  bool Step(std::string_view& in, std::string& out) {
    // Null buffers put the descriptor back in its initial state, so a failed call leaves nothing
    // behind for the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Four bytes for each input byte is more than either direction needs (a half-width katakana
    // grows from one byte to three), so a failure means bad or cut input, not a full buffer.
    std::string buffer(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    const std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
    out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
    in.remove_prefix(in.size() - src_left);
    return rc != static_cast<std::size_t>(-1);
  }

  iconv_t cd_;
};

// Packs the code point's bits six at a time from the low end. U+6599 (料) becomes E6 96 99.
// Surrogates are not refused here, so callers must leave them out.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(TextEncodingTest, SjisConvertsJapaneseConstants) {
  EXPECT_EQ(Sjis("料理名："), "\x97\xBF\x97\x9D\x96\xBC\x81\x46");
  EXPECT_EQ(Sjis("abc"), "abc");
  EXPECT_EQ(Sjis(""), "");
  // Where other Shift-JIS sets differ from code page 932.
  EXPECT_EQ(Sjis("～－∥￠￡￢①Ⅰ"),
            "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x87\x40\x87\x54");
  EXPECT_THROW(Sjis("\xF0\x9F\x98\x80"), Exception);  // an emoji has no Shift-JIS form
}

TEST(TextEncodingTest, SjisRefusesTextThatIsNotUtf8) {
  // In order: a lone continuation byte, a cut sequence, an overlong NUL, an encoded surrogate, and
  // a byte that UTF-8 never uses.
  for (std::string_view bad : {"\x80", "a\xE6\x96", "\xC0\x80", "\xED\xA0\x80", "\xFF"}) {
    EXPECT_THROW(Sjis(bad), Exception) << testing::PrintToString(bad);
  }
}

TEST(TextEncodingTest, SjisToUtf8ReplacesBytesThatDoNotDecode) {
  EXPECT_EQ(SjisToUtf8(Sjis("材料（４人分）")), "材料（４人分）");
  // A double-byte character cut after its first byte, as a 255-byte cut can.
  EXPECT_EQ(SjisToUtf8("a\x97"), "a\xEF\xBF\xBD");
  // 0xA0 stands for no character and takes only itself with it: the "x" after it survives.
  EXPECT_EQ(SjisToUtf8("\xA0x\x97\xBF"), "\xEF\xBF\xBDx料");
  EXPECT_EQ(SjisToUtf8(""), "");
  EXPECT_EQ(SjisToUtf8("\x81\x60\x87\x40"), "～①");
}

// Every BMP character converts as glibc's CP932 converts it, or fails as it
// fails.
TEST(TextEncodingTest, SjisMapsEveryCharacterAsGlibcCp932) {
  GlibcCp932 glibc("CP932", "UTF-8");
  int mapped = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(c);
    const std::optional<std::string> expected = glibc.Whole(utf8);
    if (expected) {
      ++mapped;
      ASSERT_EQ(Sjis(utf8), *expected) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    } else {
      ASSERT_THROW(Sjis(utf8), Exception) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  // Without a minimum, the loop would also pass if both sides refused nearly everything.
  EXPECT_GT(mapped, 7000);
}

// Every single byte and every pair of bytes, and random texts full of lead
// bytes, decode as glibc's CP932 decodes them.
TEST(TextEncodingTest, SjisToUtf8DecodesEveryCodeAsGlibcCp932) {
  GlibcCp932 glibc("UTF-8", "CP932");
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    ASSERT_EQ(SjisToUtf8(one), glibc.Replacing(one)) << b;
    for (int t = 0; t < 256; ++t) {
      const std::string two{static_cast<char>(b), static_cast<char>(t)};
      ASSERT_EQ(SjisToUtf8(two), glibc.Replacing(two)) << b << " " << t;
    }
  }
  // The fixed seed repeats the same texts on every run. Lengths run from 1 to 9, enough for a bad
  // byte to shift how the bytes after it pair up.
  std::mt19937 random(932);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    std::string text(1 + round % 9, '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    ASSERT_EQ(SjisToUtf8(text), glibc.Replacing(text)) << testing::PrintToString(text);
  }
}

}  // namespace
TEST(ReadableFileNameTest, OnlyACodePage932NameThatIsNotUtf8BecomesUtf8) {
  struct Case {
    const char* name;
    std::string file_name;
    std::string expected;
  };
  // A name is converted only if it is not UTF-8, decodes to its last byte and holds a double-byte
  // character. B6 C5 alone would decode as two katakana but stays, while after 93 FA the same
  // bytes are converted. One undecodable byte leaves the whole name as it was, with no U+FFFD.
  const Case cases[] = {
      {"ASCII stays", "curry.prc", "curry.prc"},
      {"UTF-8 stays byte for byte", "日本.prc", "日本.prc"},
      {"code page 932 becomes UTF-8", "\x93\xfa\x96\x7b.prc", "日本.prc"},
      {"with half-width katakana", "\x93\xfa\xb6\xc5.prc", "日ｶﾅ.prc"},
      {"half-width katakana alone stays", "\xb6\xc5.prc", "\xb6\xc5.prc"},
      {"a lead byte without its second stays", "\x93\xfa\x93.prc", "\x93\xfa\x93.prc"},
      {"a lead byte at the end stays", "\x93\xfa\x93", "\x93\xfa\x93"},
      {"a byte of no character stays", "\x93\xfa\xff.prc", "\x93\xfa\xff.prc"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadableFileName(c.file_name), c.expected) << c.name;
}

}  // namespace m2l
