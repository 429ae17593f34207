#pragma once

#include <string>
#include <string_view>

#include "recipeapps/AppRecipe.h"

namespace m2l {

// Nextcloud Cookbook's folder layout: Recipes/<name>/recipe.json and, beside
// it, the dish photograph as full.jpg.
inline constexpr std::string_view kNextcloudTopFolder = "Recipes";
inline constexpr std::string_view kNextcloudRecipeFile = "recipe.json";
inline constexpr std::string_view kNextcloudPhotoFile = "full.jpg";
// A condiment group's title among the ingredients.
inline constexpr std::string_view kNextcloudGroupPrefix = "## ";

// The recipe as a schema.org Recipe in JSON-LD, UTF-8 without a byte-order
// mark. description, recipeYield (0 when the servings are unknown),
// recipeIngredient and recipeInstructions are always present (an importer
// reads them without defaults); every step is a HowToStep with a name
// ("手順1", ...) and a text, and what has no field of its own is one last
// step named "追加情報". image names kNextcloudPhotoFile when the recipe has a
// photograph.
std::string NextcloudRecipeJson(const AppRecipe& recipe);

// minutes as an ISO 8601 duration in hours and minutes: "PT45M", "PT1H30M",
// "PT2H". minutes is above 0.
std::string IsoDuration(int minutes);

}  // namespace m2l
