/*
 * Checks how PickVisibleTitle chooses a title: the trimmed dish name if it shows anything, else
 * the input file's name without folder and extension, else a fixed no-name text. Each row gives
 * both inputs with the expected text and encoding.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compose/VisibleTitle.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

using Encoding = VisibleTitle::Encoding;

TEST(VisibleTitleTest, BlankDishNameFallsBackToTheStemThenToNoName) {
  const std::string nikujaga = Sjis("肉じゃが");
  const std::string ideographic = Sjis("　　");
  struct Case {
    const char* name;
    std::string dish_name;
    std::string_view input_path;
    std::string_view text;
    // Tells which source won: a dish name stays Shift-JIS, while a stem and the no-name text are
    // UTF-8.
    Encoding encoding;
  };
  // Strings with a NUL are joined from std::string(1, '\0'), as a literal would end there. Only
  // the last extension goes, so x.y.rci gives x.y, and .rci leaves an empty stem.
  const Case cases[] = {
      {"dish name", nikujaga, "/in/a.rci", nikujaga, Encoding::kShiftJis},
      {"dish name trimmed", " " + nikujaga + "\r\n", "/in/a.rci", nikujaga, Encoding::kShiftJis},
      {"dish name cut at its NUL", nikujaga + std::string(1, '\0') + "x", "a.rci", nikujaga,
       Encoding::kShiftJis},
      {"empty dish name", "", "/in/curry.rci", "curry", Encoding::kUtf8},
      {"ideographic spaces", ideographic, "/in/curry.rci", "curry", Encoding::kUtf8},
      {"control bytes", "\x7F\x01", "curry.rci", "curry", Encoding::kUtf8},
      {"only a NUL before the name", std::string(1, '\0') + nikujaga, "dir/x.y.rci", "x.y",
       Encoding::kUtf8},
      {"no extension", "", "/in/curry", "curry", Encoding::kUtf8},
      {"file name only an extension", "", "/in/.rci", kNoNameUtf8, Encoding::kUtf8},
      {"blank stem", ideographic, "/in/\xE3\x80\x80 .rci", kNoNameUtf8, Encoding::kUtf8},
      {"stem of control bytes", "", "/in/\t\x1b.rci", kNoNameUtf8, Encoding::kUtf8},
      {"a folder's dot is not the extension", "", "/in.d/x", "x", Encoding::kUtf8},
  };
  for (const Case& c : cases) {
    const VisibleTitle title = PickVisibleTitle(c.dish_name, c.input_path);
    EXPECT_EQ(title.text, c.text) << c.name;
    // The bytes of "curry" are the same in both encodings, so comparing the text alone would miss
    // a wrong encoding.
    EXPECT_EQ(title.encoding, c.encoding) << c.name;
  }
}

}  // namespace
}  // namespace m2l
