#pragma once

#include <string_view>

namespace m2l {

// The text that names a recipe wherever something must show (an EPUB's
// title, heading and navigation entry): its dish name, or, when that is
// blank (IsBlankSjis), the input's file name without its extension, or,
// when that is blank too, 「（名前なし）」.
struct VisibleTitle {
  enum class Encoding { kShiftJis, kUtf8 };
  // The dish name before its first NUL and trimmed, in Shift-JIS; or the
  // file name's stem as the operating system's bytes, or 「（名前なし）」, both
  // taken as UTF-8. Never blank. Points into dish_name, input_path or a
  // constant.
  std::string_view text;
  Encoding encoding;
};

VisibleTitle PickVisibleTitle(std::string_view dish_name, std::string_view input_path);

// 「（名前なし）」 in UTF-8: the name of a recipe whose dish name and file name
// show nothing.
inline constexpr std::string_view kNoNameUtf8 = "（名前なし）";

}  // namespace m2l
