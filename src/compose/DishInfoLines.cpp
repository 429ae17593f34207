/*
 * Turns a recipe into labelled lines in a fixed order: name, catch phrase and genre are there for
 * every recipe, even when empty, the others only when their Has flag is set. Labels are pointers
 * into the static DocumentTexts table, so they outlive the call.
 */
#include "compose/DishInfoLines.h"

#include "compose/Labels.h"
#include "compose/RecipeText.h"

namespace m2l {

std::vector<DishInfoLine> DishInfoLines(const TRecipeManagement& recipe) {
  using Field = DishInfoLine::Field;
  const ComposeTexts& t = DocumentTexts();
  std::vector<DishInfoLine> lines;
  lines.push_back({Field::kDishName, &t.dish_name_label, recipe.DishName});
  lines.push_back({Field::kCatchPhrase, &t.catch_phrase_label, recipe.CatchPhrase});
  lines.push_back({Field::kGenre, &t.genre_label, LabelAt(t.genre_labels, recipe.Genre)});
  if (recipe.HasCost) {
    lines.push_back({Field::kCost, &t.cost_label, ToFullWidthNumber(recipe.Cost) + t.yen_unit});
  }
  if (recipe.HasCookingTime) {
    // CookingTime is either minutes or an index: 3 gives a full-width 3 with the minutes unit, or
    // cooking_time_labels[3], ten minutes.
    lines.push_back({Field::kCookingTime, &t.cooking_time_label,
                     recipe.CookingTimeInMinutes
                         ? ToFullWidthNumber(recipe.CookingTime) + t.minutes_unit
                         : LabelAt(t.cooking_time_labels, recipe.CookingTime)});
  }
  if (recipe.HasCalories) {
    lines.push_back({Field::kCalories, &t.calories_label,
                     ToFullWidthNumber(recipe.Calories) + t.calories_unit});
  }
  if (recipe.HasMaker) lines.push_back({Field::kMaker, &t.maker_label, recipe.Maker.Name});
  return lines;
}

}  // namespace m2l
