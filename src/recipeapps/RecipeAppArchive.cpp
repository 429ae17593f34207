/*
 * Makes an archive's contents in two stages. MakeRecipeAppPart maps one recipe and renders its
 * files with no regard to other recipes; RecipeAppEntries then goes over the parts in order, names
 * them and pairs each path with a view of the file's bytes.
 */
#include "recipeapps/RecipeAppArchive.h"

#include "recipeapps/AppRecipe.h"
#include "recipeapps/ArchiveNames.h"
#include "recipeapps/NextcloudRecipe.h"
#include "recipeapps/PaprikaRecipe.h"

namespace m2l {

RecipeAppPart MakeRecipeAppPart(RecipeApp app, const TRecipeManagement& recipe,
                                std::string_view input_path, const RecipeAppTimes& times) {
  const AppRecipe mapped = MapRecipe(recipe, input_path);
  RecipeAppPart part;
  part.name = mapped.name;
  if (app == RecipeApp::kPaprika) {
    // Already compressed: stored in the archive.
    part.files.push_back({{}, PaprikaRecipeEntry(mapped, times.created, times.gzip_mtime), false});
    return part;
  }
  part.files.push_back({kNextcloudRecipeFile, NextcloudRecipeJson(mapped), true});
  // A JPEG does not deflate; stored, its bytes stay as they are.
  if (!mapped.photo.empty()) part.files.push_back({kNextcloudPhotoFile, std::string(mapped.photo)});
  return part;
}

std::vector<RecipeAppEntry> RecipeAppEntries(RecipeApp app, std::span<const RecipeAppPart> parts) {
  std::vector<RecipeAppEntry> entries;
  UniqueArchiveNames names;
  for (const RecipeAppPart& part : parts) {
    // Taken once per recipe, not per file, so that a recipe's JSON and photograph land in the same
    // folder.
    const std::string name = names.Take(part.name);
    for (const RecipeAppPart::File& file : part.files) {
      std::string path = app == RecipeApp::kPaprika ? name + std::string(kPaprikaEntryExtension)
                                                    : std::string(kNextcloudTopFolder) + "/" +
                                                          name + "/" + std::string(file.file);
      // The entry only views file.bytes; looping by reference keeps that view on the caller's
      // parts, not on a local copy.
      entries.push_back({std::move(path), file.bytes, file.compress});
    }
  }
  return entries;
}

}  // namespace m2l
