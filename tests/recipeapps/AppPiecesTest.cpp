/*
 * Checks the small building blocks that the recipe exports rest on: cleaning text, writing JSON,
 * packing gzip and computing digests. Most tests run a table of inputs against exact expected
 * bytes, with SCOPED_TRACE naming the case where the table has names. The gzip test goes the other
 * way as well, unpacking each member with zlib and comparing it with the source text. The tests
 * share only the constant for the replacement character, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "recipeapps/AppText.h"
#include "recipeapps/Digests.h"
#include "recipeapps/Gzip.h"
#include "recipeapps/Json.h"

namespace m2l {
namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8, three bytes long. One of these stands for each byte or control character that
// cannot be kept.
const std::string kFffd = "\xEF\xBF\xBD";

// AppText and AppLine differ only at line breaks: CR LF, CR and LF each become one \n in the first
// and one space in the second.
TEST(AppTextTest, ShiftJisValuesBecomeCleanUtf8) {
  const struct {
    const char* name;
    std::string sjis;
    std::string text;  // AppText
    std::string line;  // AppLine
  } cases[] = {
      {"Japanese", Sjis("肉じゃが（４人分）…"), "肉じゃが（４人分）…", "肉じゃが（４人分）…"},
      {"CR LF, lone CR, lone LF", "a\r\nb\rc\nd", "a\nb\nc\nd", "a b c d"},
      {"first NUL ends the value", "ab\0cd"s, "ab", "ab"},
      {"control bytes but TAB", "a\x01z\x1F\x7F\tb", "a" + kFffd + "z" + kFffd + kFffd + "\tb",
       "a" + kFffd + "z" + kFffd + kFffd + "\tb"},
      {"bytes that do not decode", "\x80\xA0", kFffd + kFffd, kFffd + kFffd},
      {"half-width katakana", "\xC6\xB8\xBC\xDE\xAC\xB6\xDE", "ﾆｸｼﾞｬｶﾞ", "ﾆｸｼﾞｬｶﾞ"},
      {"JSON's characters left to the writer", "\"\\/", "\"\\/", "\"\\/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppText(c.sjis), c.text);
    EXPECT_EQ(AppLine(c.sjis), c.line);
  }
}

// A malformed sequence costs one replacement per byte, so the three bytes of a surrogate give
// three, while the well-formed C1 control gives one. NUL is replaced here, whereas in a Shift_JIS
// value it ends the text.
TEST(AppTextTest, Utf8FromOutsideKeepsValidCharactersOnly) {
  const struct {
    const char* name;
    std::string utf8;
    std::string line;
  } cases[] = {
      {"valid", "レシピ 2026", "レシピ 2026"},
      {"four bytes", "\xF0\x9F\x8D\xB2", "\xF0\x9F\x8D\xB2"},
      {"stray byte", "a\xFFz", "a" + kFffd + "z"},
      {"cut sequence", "\xE3\x81", kFffd + kFffd},
      {"overlong", "\xC0\xAF", kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"C1 control",
       "a\xC2\x9B"
       "b",
       "a" + kFffd + "b"},
      {"line breaks and NUL", "a\nb\0c"s, "a b" + kFffd + "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppLineFromUtf8(c.utf8), c.line);
  }
}

// The slash and DEL go out as they are. AppendJsonString adds the surrounding quotes itself.
TEST(JsonTest, StringsEscapeWhatJsonRequiresAndNothingElse) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"("")"},
      {"肉じゃが/★", R"("肉じゃが/★")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"\0"s, R"("\u0000")"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// Members splices in the inside of an object without its braces, and "{}" adds nothing, not even a
// comma.
TEST(JsonTest, ObjectsKeepTheOrderGiven) {
  std::string json;
  const std::vector<std::string> items = {"a", "b\""};
  JsonObject(json)
      .String("s", "x")
      .Integer("i", -3)
      .Null("n")
      .Strings("a", items)
      .Strings("e", {})
      .Raw("o", R"({"k":1})")
      .Members(R"({"m":2,"p":3})")
      .Members("{}")
      .Close();
  EXPECT_EQ(json, R"({"s":"x","i":-3,"n":null,"a":["a","b\""],"e":[],"o":{"k":1},"m":2,"p":3})");
}

std::string Inflated(const std::string& gzip) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept only a gzip wrapper, not a zlib or raw stream.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  // inflate runs once with Z_FINISH, so the buffer must hold the whole text; the longest here is
  // 300,000 bytes.
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the member";
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return out;
}

TEST(GzipTest, OneMemberWithTheGivenTimeAndAFixedSystem) {
  const std::string texts[] = {"", "{\"name\":\"肉じゃが\"}", std::string(300'000, 'x')};
  for (const std::string& text : texts) {
    const std::string member = GzipMember(text, 0x01020304);
    // A 10-byte header and an 8-byte trailer are the least a member can have. ASSERT stops here,
    // before the fixed offsets below are read.
    ASSERT_GE(member.size(), 18u);
    // The s suffix keeps the fourth byte, a NUL, which a plain literal would lose in the
    // comparison.
    EXPECT_EQ(member.substr(0, 4), "\x1f\x8b\x08\x00"s);  // deflate, no flags
    EXPECT_EQ(member.substr(4, 4), "\x04\x03\x02\x01");   // MTIME, little-endian
    EXPECT_EQ(member[9], static_cast<char>(kGzipOsUnix));
    EXPECT_EQ(Inflated(member), text);
    EXPECT_EQ(GzipMember(text, 0x01020304), member);
  }
  EXPECT_EQ(GzipMember("x", 0).substr(4, 4), std::string(4, '\0'));
}

TEST(DigestsTest, KnownVectors) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The lengths cover both paddings and none. The last input gives the 6-bit values 63, 63, 59,
  // 61, hence "//79" in the standard alphabet.
  const struct {
    const char* in;
    const char* out;
  } base64[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& c : base64) EXPECT_EQ(Base64(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace m2l
