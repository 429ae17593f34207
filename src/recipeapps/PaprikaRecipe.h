#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "recipeapps/AppRecipe.h"

namespace m2l {

// A Paprika export (.paprikarecipes) is a ZIP archive of one entry per
// recipe, NAME.paprikarecipe, each a gzip member of the recipe's JSON.
inline constexpr std::string_view kPaprikaEntryExtension = ".paprikarecipe";

// The recipe as Paprika's JSON, UTF-8 without a byte-order mark: every key
// Paprika writes is present (empty when the recipe has nothing for it).
// directions are the steps separated by blank lines, notes what has no
// field of its own, photo_data the photograph's JPEG in base64 and photo a
// file name for it. uid is a name-based UUID of the recipe's content, hash
// the SHA-256 of that content, created the given time in UTC: the same
// recipe and time give the same text, and the same recipe the same uid in
// every export.
std::string PaprikaRecipeJson(const AppRecipe& recipe, std::time_t created);

// The archive entry of the recipe: PaprikaRecipeJson as one gzip member
// whose modification time is gzip_mtime.
std::string PaprikaRecipeEntry(const AppRecipe& recipe, std::time_t created,
                               std::uint32_t gzip_mtime);

}  // namespace m2l
