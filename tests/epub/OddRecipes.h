#pragma once

#include <string>
#include <vector>

namespace m2l::test {

// A recipe file for the EPUB tests: its file name and bytes, and the JPEG
// bytes it carries (empty when none).
struct EpubFixture {
  std::string file;
  std::string bytes;
  std::string dish_jpeg;
  std::string maker_jpeg;
};

// Recipes with odd contents: every field empty, codes past their tables, a
// 255-byte name cut inside a two-byte character, NULs, lone CRs, control
// bytes, markup and bytes that do not decode, a blank dish name; and
// photographs: none, grayscale, CMYK, progressive, dish and author; and for
// a phone's screen a long unbroken URL, a 200 x 3000 photograph and twelve
// condiment groups.
std::vector<EpubFixture> OddRecipes();

// A recipe with every part filled and both photographs.
EpubFixture FullRecipe();

}  // namespace m2l::test
