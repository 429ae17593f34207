#include "epub/EpubConversion.h"

#include <algorithm>
#include <vector>

#include "compose/Labels.h"
#include "epub/EpubPackage.h"
#include "epub/EpubText.h"
#include "epub/NameUuid.h"
#include "epub/RecipeXhtml.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/StringList.h"

namespace m2l {
namespace {

constexpr std::string_view kNoGenre = "ジャンルなし";

// The author's name as a creator, or nothing when the recipe has no author
// block or a blank name.
std::string Creator(const TRecipeManagement& recipe) {
  if (recipe.HasMaker == 0) return {};
  return XmlLine(Trim(LineCursor::BeforeNul(recipe.Maker.Name)));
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

// The navigation text of a genre: its label, or 「ジャンルなし」 outside the
// table.
std::string GenreEntryText(std::uint8_t genre) {
  const std::string& label = LabelAt(DocumentTexts().genre_labels, genre);
  return label.empty() ? std::string(kNoGenre) : XmlLine(label);
}

// Puts a dish under its genre's entry: the last one when it is that genre's
// (the book is ordered by genre), else a new one that opens at the dish.
void AddUnderGenre(std::vector<EpubNavEntry>& nav, std::uint8_t genre, EpubNavEntry dish) {
  std::string text = GenreEntryText(genre);
  if (nav.empty() || nav.back().text != text) nav.push_back({std::move(text), dish.href, {}});
  nav.back().children.push_back(std::move(dish));
}

}  // namespace

EpubPublication RecipePublication(const TRecipeManagement& recipe, std::string_view input_path,
                                  const std::string& identifier, std::time_t modified) {
  EpubPublication publication;
  publication.title = RecipeTitle(recipe, input_path);
  if (std::string creator = Creator(recipe); !creator.empty()) {
    publication.creators.push_back(std::move(creator));
  }
  publication.identifier = identifier;
  publication.modified = modified;
  // Stored: the batch writes thousands of these, and deflating their text
  // made a run of 10,000 recipes 1.5 to 2.4 times the PalmDoc batch (stored,
  // 1.3 times) for a third of the text's bytes; the photographs, most of
  // the bytes, are stored either way. A stored archive is also the one that
  // StoredZip writes in one call, without libzip's time-zone lock.
  publication.deflate_text = false;
  RecipePage page = BuildRecipePage(recipe, publication.title);
  PlaceRecipePage(page, 1);
  publication.nav = std::move(page.sections);
  // A navigation lists one entry at least: a page that shows no section is
  // reached by its title.
  if (publication.nav.empty())
    publication.nav.push_back({publication.title, page.document.content.path, {}});
  publication.documents.push_back(std::move(page.document));
  MarkCover(publication, {page.has_dish_photo});
  return publication;
}

std::string BuildRecipeEpub(const TRecipeManagement& recipe, std::string_view input_path,
                            const std::string& identifier, std::time_t modified) {
  return BuildEpubArchive(RecipePublication(recipe, input_path, identifier, modified));
}

EpubBookRecipe MakeEpubBookRecipe(const TRecipeManagement& recipe, std::string_view input_path) {
  EpubBookRecipe part;
  part.title = RecipeTitle(recipe, input_path);
  part.creator = Creator(recipe);
  part.input = recipe.LoadedUuid;
  part.genre = recipe.Genre;
  part.page = BuildRecipePage(recipe, part.title);
  // The page's images point into these pictures' bytes, which the copies
  // keep alive when the worker's recipe loads the next file.
  part.photos = {recipe.DishPhoto, recipe.Maker.Photo};
  return part;
}

EpubPublication BookPublication(std::vector<EpubBookRecipe>& recipes, std::string_view title,
                                const std::string& identifier, std::time_t modified,
                                BookNavigation navigation) {
  if (recipes.empty()) throw Exception("EPUB: a book needs one recipe at least");
  EpubPublication publication;
  publication.title = XmlLineFromUtf8(title);
  publication.deflate_text = true;  // one file, written once
  publication.identifier = identifier;
  publication.modified = modified;
  std::vector<bool> has_dish_photo;
  publication.documents.reserve(recipes.size());
  for (std::size_t i = 0; i < recipes.size(); ++i) {
    EpubBookRecipe& part = recipes[i];
    RecipePage& page = part.page;
    PlaceRecipePage(page, i + 1);
    // The dishes only: each page's own table reaches its sections, and a
    // navigation of every section is more than calibre can index.
    EpubNavEntry dish{part.title, page.document.content.path, {}};
    if (navigation == BookNavigation::kDishes) {
      publication.nav.push_back(std::move(dish));
    } else {
      AddUnderGenre(publication.nav, part.genre, std::move(dish));
    }
    publication.documents.push_back(std::move(page.document));
    has_dish_photo.push_back(page.has_dish_photo);
    if (!part.creator.empty() && std::find(publication.creators.begin(), publication.creators.end(),
                                           part.creator) == publication.creators.end()) {
      publication.creators.push_back(part.creator);
    }
  }
  MarkCover(publication, has_dish_photo);
  return publication;
}

std::string BuildBookEpub(std::vector<EpubBookRecipe>& recipes, std::string_view title,
                          const std::string& identifier, std::time_t modified,
                          BookNavigation navigation) {
  return BuildEpubArchive(BookPublication(recipes, title, identifier, modified, navigation));
}

std::string RecipeIdentifier(const TRecipeManagement& recipe) {
  return NameUuid::UrnOf(recipe.LoadedUuid);
}

std::string BookIdentifier(std::string_view title, const std::vector<EpubBookRecipe>& recipes) {
  NameUuid uuid(kBookNamespace);
  std::string length;
  AppendBE32(length, static_cast<std::uint32_t>(std::uint64_t{title.size()} >> 32));
  AppendBE32(length, static_cast<std::uint32_t>(title.size()));
  uuid.Add(length);
  uuid.Add(title);
  for (const EpubBookRecipe& recipe : recipes) {
    uuid.Add(
        std::string_view(reinterpret_cast<const char*>(recipe.input.data()), recipe.input.size()));
  }
  return uuid.Urn();
}

}  // namespace m2l
