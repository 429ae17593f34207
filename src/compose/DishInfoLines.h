#pragma once

#include <string>
#include <vector>

#include "recipe/RciClass.h"

namespace m2l {

// The lines of the dish information one by one, for documents that lay them
// out themselves (the EPUB content documents): the same lines, labels and
// values as BuildDishInfoText, so that label + value + CR LF of each line,
// one after another, is that text.
struct DishInfoLine {
  enum class Field { kDishName, kCatchPhrase, kGenre, kCost, kCookingTime, kCalories, kMaker };

  Field field;
  const std::string* label;  // one of DocumentTexts()'s labels; never null
  std::string value;         // Shift-JIS: the recipe's bytes as stored, or a table label
};

std::vector<DishInfoLine> DishInfoLines(const TRecipeManagement& recipe);

}  // namespace m2l
