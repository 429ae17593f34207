// A loaded recipe as an EPUB: the archive must open again, its mimetype come
// first, and every XML file in it be well-formed, whatever bytes the
// recipe's strings hold.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "EpubArchiveCheck.h"
#include "RciInput.h"
#include "epub/EpubConversion.h"
#include "recipe/RciClass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(m2l::test::RecipeFileFromBlocks(data, size));
  m2l::TRecipeManagement recipe;
  if (!recipe.LoadFromStream(in)) return 0;
  m2l::test::CheckEpubArchive(
      m2l::BuildRecipeEpub(recipe, "fuzz.rci", m2l::RecipeIdentifier(recipe), 0));
  return 0;
}
