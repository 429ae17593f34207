// The whole conversion, from a loaded recipe to the database bytes, checked
// by reading the text back through the decoder.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "RciInput.h"
#include "convert/Conversion.h"
#include "palmdoc/PalmDocReader.h"
#include "recipe/RciClass.h"

namespace {

std::string WithoutCrBeforeLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(m2l::fuzz::RecipeFileFromBlocks(data, size));
  m2l::TRecipeManagement recipe;
  if (!recipe.LoadFromStream(in)) return 0;
  const m2l::FixedClock clock(946684800);
  const std::string expected = WithoutCrBeforeLf(m2l::BuildRecipeDocument(recipe));
  for (bool compress : {true, false}) {
    const std::string db = m2l::BuildRecipeDatabase(recipe, compress, clock);
    if (m2l::ReadPalmDocText(db) != expected) __builtin_trap();
    const std::string name = recipe.DishName.substr(0, 31);
    if (m2l::ReadPalmDocName(db) != name.substr(0, name.find('\0'))) __builtin_trap();
  }
  return 0;
}
