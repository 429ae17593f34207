// The whole conversion, from a loaded recipe to the database bytes, checked
// by reading the text back through the decoder, against the document that
// the sections' builders' texts give.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "RciInput.h"
#include "compose/IndexListClass.h"
#include "convert/Conversion.h"
#include "palmdoc/PalmDocReader.h"
#include "recipe/RciClass.h"
#include "tests/support/BuilderSections.h"
#include "tests/support/StoredText.h"
#include "tests/support/TestEpoch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(m2l::test::RecipeFileFromBlocks(data, size));
  m2l::TRecipeManagement recipe;
  if (!recipe.LoadFromStream(in)) return 0;
  const m2l::FixedClock clock(m2l::test::kTestEpoch);
  m2l::TLektoIndexList built;
  m2l::test::FillSectionsFromBuilders(recipe, built);
  const std::string document = m2l::BuildIndexedText(built);
  if (m2l::BuildRecipeDocument(recipe) != document) __builtin_trap();
  const std::string expected = m2l::test::WithoutCrBeforeLf(document);
  for (bool compress : {true, false}) {
    const std::string db = m2l::BuildRecipeDatabase(recipe, compress, clock);
    if (m2l::ReadPalmDocText(db) != expected) __builtin_trap();
    const std::string name = recipe.DishName.substr(0, 31);
    if (m2l::ReadPalmDocName(db) != name.substr(0, name.find('\0'))) __builtin_trap();
  }
  return 0;
}
