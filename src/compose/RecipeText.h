#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compose/IndexListClass.h"
#include "recipe/RciClass.h"

namespace m2l {

// The section texts of a recipe. Each builder reads only the recipe, changes
// nothing, raises nothing of its own and returns Shift-JIS text in which every
// line it adds ends with CR LF. Recipe strings are copied as stored (a value
// holding line breaks spreads over several lines); a Genre, Servings or
// label-coded CookingTime past its table shows as an empty label.

// Lines "料理名：", "キャッチフレーズ：", "ジャンル：", then "材料費：" when
// HasCost, "調理時間：" when HasCookingTime, "カロリー：" when HasCalories and
// "製作者：" when HasMaker, each followed by its value.
std::string BuildDishInfoText(const TRecipeManagement& recipe);

// "材料（<servings>）", an empty line, one line "<name>…<amount>" per plain
// material (Kind 1), then two lines per condiment group (Kind 2): its title,
// and "（<name>…<amount> , ...）". Other kinds give nothing.
std::string BuildMaterialsText(const TRecipeManagement& recipe);

// What stands between two condiments of a group, in this text and in the
// e-book page that follows it.
inline constexpr std::string_view kCondimentSeparator = " , ";

// "作り方", an empty line, then "（<n>） <trimmed step text>" per step, n
// counted from 1 in full-width digits.
std::string BuildStepsText(const TRecipeManagement& recipe);

// "追加情報", an empty line, then AdditionalInfo rendered and trimmed, with
// no line break at the end.
std::string BuildAdditionalInfoText(const TRecipeManagement& recipe);

// The value in decimal with full-width Shift-JIS digits ("－" before a
// negative value).
std::string ToFullWidthNumber(std::int32_t value);

// Appends the recipe's sections to list, in document order: "料理情報",
// "材料", "作り方", and "追加情報" only when AdditionalInfo holds at least one
// line. Each entry's Lines is set from its builder's text, so the string
// list's rules apply (a lone CR or LF becomes a line of its own, a NUL byte
// ends the section's text). When no line of AdditionalInfo holds a line
// break (as in every loaded recipe), its section's Lines holds the heading
// and its Tail the rest of the builder's text, borrowed from the recipe,
// which must then outlive the list.
void FillRecipeSections(const TRecipeManagement& recipe, TLektoIndexList& list);

}  // namespace m2l
