#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recipe/RciClass.h"

namespace m2l {

// One recipe as the recipe apps see it: every value UTF-8 (AppText.h), every
// choice of what goes where made here once, so that recipe.json and Paprika's
// file only lay the fields out.
struct AppRecipe {
  std::string name;         // the visible title (PickVisibleTitle's), on one line; never blank
  std::string description;  // the catch phrase; may be empty
  std::string category;     // the genre's label; empty past the table
  int people = 0;           // the servings, 1 to 8; 0 when the index is past the table
  int minutes = 0;          // the cooking time in minutes; 0 when none is given in minutes
  std::optional<std::uint16_t> calories;  // kcal
  std::optional<std::uint16_t> cost;      // yen
  std::string author;                     // the author's name; empty when none
  // Plain materials first, then each condiment group as its title (group_title
  // set) followed by its condiments, in the order the document shows them.
  struct Ingredient {
    std::string text;  // "name (amount)", "name" or "amount"; a group's title
    bool group_title = false;
  };
  std::vector<Ingredient> ingredients;
  std::vector<std::string> steps;  // trimmed, the blank ones dropped
  // What has no field of its own, one line each: the cooking time as a
  // range label, the cost, the author's details, then the additional
  // information's own text. Empty when there is nothing.
  std::vector<std::string> notes;
  std::string_view photo;  // the dish photograph's JPEG bytes; empty when none
};

// The heading of the additional information and of the step that carries
// the notes where an app has no notes field.
inline constexpr std::string_view kNotesHeading = "追加情報";

// input_path is the file the recipe was loaded from: its file name names
// the recipe when the dish name is blank. photo points into the recipe's picture,
// which must outlive the result.
AppRecipe MapRecipe(const TRecipeManagement& recipe, std::string_view input_path);

// "540 kcal".
std::string CaloriesText(std::uint16_t calories);
// "1200円".
std::string CostText(std::uint16_t yen);
// "4人分", ASCII digits; empty when people is 0.
std::string ServingsText(int people);
// "90分"; empty when minutes is 0.
std::string MinutesText(int minutes);

}  // namespace m2l
