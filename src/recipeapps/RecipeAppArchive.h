#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recipe/RciClass.h"

namespace m2l {

// The two archives for today's recipe apps.
enum class RecipeApp {
  kNextcloud,  // Nextcloud Cookbook's folders in a ZIP (also Mealie, Tandoor)
  kPaprika,    // .paprikarecipes (also RecipeSage, Tandoor, Mealie)
};

// The times an archive's recipes carry: created, Paprika's creation date
// (UTC), and gzip_mtime, the modification time of every gzip member.
struct RecipeAppTimes {
  std::time_t created = 0;
  std::uint32_t gzip_mtime = 0;
};

// One recipe's files for an archive, made on the thread that loaded it and
// independent of that recipe afterwards (the photograph's bytes are copied
// in): everything but the recipe's place in the archive, which depends on
// the recipes before it.
struct RecipeAppPart {
  std::string name;  // the visible name, UTF-8; the archive's name is made from it
  struct File {
    std::string_view file;  // "recipe.json", "full.jpg"; empty for Paprika's one entry
    std::string bytes;
    bool compress = false;  // deflate it in the archive (text), or store it
  };
  std::vector<File> files;
};

// input_path is the file the recipe was loaded from (its name stands in for
// a blank dish name). Safe to call on several threads at once.
RecipeAppPart MakeRecipeAppPart(RecipeApp app, const TRecipeManagement& recipe,
                                std::string_view input_path, const RecipeAppTimes& times);

// One file of an archive. bytes are not owned.
struct RecipeAppEntry {
  std::string name;  // UTF-8, "/" between folders
  std::string_view bytes;
  bool compress = false;
};

// The entries of one archive holding parts in this order: each recipe's
// folder (Nextcloud: Recipes/NAME/...) or entry (Paprika: NAME.paprikarecipe)
// named after it, made safe and unique in that order (ArchiveNames.h). The
// entries point at the parts' bytes, which must outlive them.
std::vector<RecipeAppEntry> RecipeAppEntries(RecipeApp app, std::span<const RecipeAppPart> parts);

}  // namespace m2l
