// Whole recipe files, as they come from the disk.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "recipe/RciClass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  m2l::TRecipeManagement recipe;
  recipe.LoadFromStream(in);
  return 0;
}
