#pragma once

#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "recipe/RciClass.h"

namespace m2l {

// One recipe of a book, loaded, with the path it was loaded from (for its
// title when the dish name is blank).
struct EpubBookRecipe {
  const TRecipeManagement* recipe;
  std::string input_path;
};

// The EPUB 3 publication of one recipe: one content document, the sections
// as navigation entries, the dish photograph as cover image. identifier is
// the dc:identifier ("urn:uuid:..."), modified the dcterms:modified time.
std::string BuildRecipeEpub(const TRecipeManagement& recipe, std::string_view input_path,
                            const std::string& identifier, std::time_t modified);

// The EPUB 3 cookbook of the recipes in book order: one content document
// each (r0001.xhtml, ...), each dish a navigation entry with its sections
// under it, the first dish photograph as cover image, each distinct author
// name a creator. title is UTF-8 as given and used whole. Raises Exception
// for an empty list: a publication needs one document at least.
std::string BuildBookEpub(std::span<const EpubBookRecipe> recipes, std::string_view title,
                          const std::string& identifier, std::time_t modified);

// The identifier of a publication made from these input files, in this
// order: a name-based UUID of their bytes one after another. Raises
// EFOpenError when a file cannot be read.
std::string InputIdentifier(std::span<const std::string> input_paths);

// Writes the recipe loaded from input_path as an EPUB at output_path,
// replacing a file of that name through the safe writer. Raises as
// WriteFileReplacing does, or EFOpenError when the input cannot be read for
// its identifier; an old file is then left as it was.
void ConvertRecipeToEpub(const TRecipeManagement& recipe, const std::string& input_path,
                         const std::string& output_path, const Clock& clock);

}  // namespace m2l
