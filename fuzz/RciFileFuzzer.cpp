// Whole recipe files, as they come from the disk. A load that fails says
// why: a damaged file always has a detail, and the result and the reason
// agree.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "recipe/RciClass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  m2l::TRecipeManagement recipe;
  m2l::LoadFailure reason;
  const bool loaded = recipe.LoadFromStream(in, &reason);
  if (loaded != (reason.kind == m2l::LoadFailureKind::kNone)) __builtin_trap();
  if (reason.Damaged() == reason.detail.empty()) __builtin_trap();
  return 0;
}
