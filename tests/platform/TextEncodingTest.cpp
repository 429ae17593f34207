#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

TEST(TextEncodingTest, SjisConvertsJapaneseConstants) {
  EXPECT_EQ(Sjis("料理名："), "\x97\xBF\x97\x9D\x96\xBC\x81\x46");
  EXPECT_EQ(Sjis("abc"), "abc");
  EXPECT_THROW(Sjis("\xF0\x9F\x98\x80"), Exception);  // an emoji has no Shift-JIS form
}

TEST(TextEncodingTest, SjisToUtf8ReplacesBytesThatDoNotDecode) {
  EXPECT_EQ(SjisToUtf8(Sjis("材料（４人分）")), "材料（４人分）");
  // A double-byte character cut after its first byte, as a 255-byte cut can.
  EXPECT_EQ(SjisToUtf8("a\x97"), "a\xEF\xBF\xBD");
  EXPECT_EQ(SjisToUtf8("\xA0x\x97\xBF"), "\xEF\xBF\xBDx料");
  EXPECT_EQ(SjisToUtf8(""), "");
}

}  // namespace
}  // namespace m2l
