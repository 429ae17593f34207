#include "epub/EpubConversion.h"

#include <algorithm>
#include <vector>

#include "epub/EpubPackage.h"
#include "epub/EpubText.h"
#include "epub/NameUuid.h"
#include "epub/RecipeXhtml.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"

namespace m2l {
namespace {

// The author's name as a creator, or nothing when the recipe has no author
// block or a blank name.
std::string Creator(const TRecipeManagement& recipe) {
  if (recipe.HasMaker == 0) return {};
  const std::string& name = recipe.Maker.Name;
  return XmlLine(Trim(std::string_view(name).substr(0, name.find('\0'))));
}

// Marks the first dish photograph of the publication as its cover.
void MarkCover(EpubPublication& publication, const std::vector<bool>& has_dish_photo) {
  for (std::size_t i = 0; i < publication.documents.size(); ++i) {
    if (has_dish_photo[i]) {
      publication.documents[i].images.front().cover = true;
      return;
    }
  }
}

}  // namespace

std::string BuildRecipeEpub(const TRecipeManagement& recipe, std::string_view input_path,
                            const std::string& identifier, std::time_t modified) {
  EpubPublication publication;
  publication.title = RecipeTitle(recipe, input_path);
  if (std::string creator = Creator(recipe); !creator.empty()) {
    publication.creators.push_back(std::move(creator));
  }
  publication.identifier = identifier;
  publication.modified = modified;
  RecipePage page = BuildRecipePage(recipe, 1, publication.title);
  publication.nav = std::move(page.sections);
  publication.documents.push_back(std::move(page.document));
  MarkCover(publication, {page.has_dish_photo});
  return BuildEpubArchive(publication);
}

std::string BuildBookEpub(std::span<const EpubBookRecipe> recipes, std::string_view title,
                          const std::string& identifier, std::time_t modified) {
  if (recipes.empty()) throw Exception("EPUB: a book needs one recipe at least");
  EpubPublication publication;
  publication.title = XmlLineFromUtf8(title);
  publication.identifier = identifier;
  publication.modified = modified;
  std::vector<bool> has_dish_photo;
  publication.documents.reserve(recipes.size());
  for (std::size_t i = 0; i < recipes.size(); ++i) {
    const TRecipeManagement& recipe = *recipes[i].recipe;
    std::string dish_title = RecipeTitle(recipe, recipes[i].input_path);
    RecipePage page = BuildRecipePage(recipe, i + 1, dish_title);
    publication.nav.push_back(
        {std::move(dish_title), page.document.content.path, std::move(page.sections)});
    publication.documents.push_back(std::move(page.document));
    has_dish_photo.push_back(page.has_dish_photo);
    std::string creator = Creator(recipe);
    if (!creator.empty() && std::find(publication.creators.begin(), publication.creators.end(),
                                      creator) == publication.creators.end()) {
      publication.creators.push_back(std::move(creator));
    }
  }
  MarkCover(publication, has_dish_photo);
  return BuildEpubArchive(publication);
}

std::string InputIdentifier(std::span<const std::string> input_paths) {
  NameUuid uuid;
  for (const std::string& path : input_paths) uuid.AddFile(path);
  return uuid.Urn();
}

void ConvertRecipeToEpub(const TRecipeManagement& recipe, const std::string& input_path,
                         const std::string& output_path, const Clock& clock) {
  std::string identifier = InputIdentifier(std::span(&input_path, 1));
  WriteFileReplacing(output_path, BuildRecipeEpub(recipe, input_path, identifier, clock.Now()));
}

}  // namespace m2l
