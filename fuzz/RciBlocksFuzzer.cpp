// Recipe files made of the fuzzer's bytes as the two decoded blocks.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "RciInput.h"
#include "recipe/RciClass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(m2l::test::RecipeFileFromBlocks(data, size));
  m2l::TRecipeManagement recipe;
  // Loading the same file twice into one model must give the same answer.
  bool first = recipe.LoadFromStream(in);
  in.clear();
  in.seekg(0);
  if (recipe.LoadFromStream(in) != first) __builtin_trap();
  return 0;
}
