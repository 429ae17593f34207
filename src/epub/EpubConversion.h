#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "epub/EpubPackage.h"
#include "epub/RecipeXhtml.h"
#include "recipe/RciClass.h"

namespace m2l {

// One recipe's part of an EPUB book, made on the thread that loaded it and
// independent of that recipe afterwards: the worker's recipe is reused for
// the next file, so the part shares the photographs' loaded bytes (never a
// copy of them).
struct EpubBookRecipe {
  std::string title;            // escaped (RecipeTitle)
  std::string creator;          // escaped; empty when the recipe names no author
  RecipePage page;              // not yet placed; its images point into photos
  std::vector<Picture> photos;  // the dish's and the author's (either may be empty)
  Uuid input{};                 // the recipe's LoadedUuid
  std::uint8_t genre = 0;       // the recipe's Genre, for a navigation by genre
};

// input_path is the file the recipe was loaded from (for the title when the
// dish name is blank). Safe to call on several threads at once.
EpubBookRecipe MakeEpubBookRecipe(const TRecipeManagement& recipe, std::string_view input_path);

// The EPUB 3 publication of one recipe: one content document, the sections
// as navigation entries, the dish photograph as cover image. identifier is
// the dc:identifier ("urn:uuid:..."), modified the dcterms:modified time.
// Its images point at the recipe's bytes: the recipe must outlive it.
// WriteEpubArchive (EpubPackage.h) writes it; BuildRecipeEpub gives its bytes
// in memory.
EpubPublication RecipePublication(const TRecipeManagement& recipe, std::string_view input_path,
                                  const std::string& identifier, std::time_t modified);
std::string BuildRecipeEpub(const TRecipeManagement& recipe, std::string_view input_path,
                            const std::string& identifier, std::time_t modified);

// How a book's navigation lists its dishes: in one list, or each under its
// genre's name ("肉", ..., then 「ジャンルなし」 for a genre outside the
// table), a genre's dishes being next to each other in book order.
enum class BookNavigation { kDishes, kDishesByGenre };

// The EPUB 3 cookbook of the recipes in book order, as a publication whose
// images point into the recipes' photos (keep the recipes while it is
// used): one content document each (r0001.xhtml, ...), each dish one
// navigation entry (its sections are reached from its page), listed as
// navigation says, the first dish photograph as cover image, each distinct
// author name a creator. title is UTF-8 as given and used whole. The
// recipes' pages are placed and moved into the book, their bytes read where
// they are: do not use the recipes' pages again. Raises Exception for an
// empty list: a publication needs one document at least.
EpubPublication BookPublication(std::vector<EpubBookRecipe>& recipes, std::string_view title,
                                const std::string& identifier, std::time_t modified,
                                BookNavigation navigation = BookNavigation::kDishes);

// The archive of BookPublication, in memory.
std::string BuildBookEpub(std::vector<EpubBookRecipe>& recipes, std::string_view title,
                          const std::string& identifier, std::time_t modified,
                          BookNavigation navigation = BookNavigation::kDishes);

// The dc:identifier of a single recipe's publication: its LoadedUuid, the
// UUID of the bytes its load used, in the namespace of single recipes.
std::string RecipeIdentifier(const TRecipeManagement& recipe);

// The dc:identifier of a book: the UUID, in the namespace of books, of the
// title's length (8 bytes, big-endian) and bytes, then each recipe's
// LoadedUuid in book order (each of which hashes its input's length and
// bytes). The same title and inputs in the same order give the same
// identifier; another title, order or cut between the inputs another one.
// Call it before BuildBookEpub, which moves the recipes' pages.
std::string BookIdentifier(std::string_view title, const std::vector<EpubBookRecipe>& recipes);

}  // namespace m2l
