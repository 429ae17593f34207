/*
 * Tests each candidate title for blankness in its own encoding and returns a view, so the caller's
 * strings must outlive the result.
 */
#include "compose/VisibleTitle.h"

#include "platform/BlankText.h"
#include "platform/StringList.h"

namespace m2l {

VisibleTitle PickVisibleTitle(std::string_view dish_name, std::string_view input_path) {
  const std::string_view dish = Trim(LineCursor::BeforeNul(dish_name));
  if (!IsBlankSjis(dish)) return {dish, VisibleTitle::Encoding::kShiftJis};
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  const std::string_view name = input_path.substr(input_path.rfind('/') + 1);
  const std::string_view stem = name.substr(0, name.rfind('.'));
  if (!IsBlankUtf8(stem)) return {stem, VisibleTitle::Encoding::kUtf8};
  return {kNoNameUtf8, VisibleTitle::Encoding::kUtf8};
}

}  // namespace m2l
