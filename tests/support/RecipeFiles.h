#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestEpoch.h"

namespace m2l::test {

// The recipe files the suites convert, made with the .rci writer.

struct RecipeFileOptions {
  // About this many more bytes of additional information, so that the
  // document is about as long.
  std::size_t text_bytes = 0;
  // Those bytes as repeated lines of prose, which the PalmDoc scheme
  // compresses; else hiragana in an order that it finds few repeats in, so
  // that the database is about as long as the text.
  bool compressible = true;
  bool photo = false;  // a small dish photograph
};

// A recipe with every section: the dish name, a catch phrase, a cost, one
// material, two steps and additional information.
std::string RecipeFile(const std::string& dish_utf8, const RecipeFileOptions& options = {});

// The ways a recipe file is damaged; what the loader says of it, what
// rci2prc says after "skipped: " for such a file, and the word its summary
// counts it by.
enum class Damage {
  kBlock2Cut,       // block 2 ends in the middle of its entry count
  kBadPhoto,        // the dish photograph is no JPEG picture
  kBlock1PastEnd,   // block 1's length reaches beyond the file
  kWrongSignature,  // no recipe file at all
  kEmpty,
};
inline constexpr Damage kDamages[] = {Damage::kBlock2Cut, Damage::kBadPhoto, Damage::kBlock1PastEnd,
                                      Damage::kWrongSignature, Damage::kEmpty};
std::string DamagedRecipeFile(Damage damage);
std::string DamageDetail(Damage damage);  // empty for the files that are no recipe file
std::string SkipReason(Damage damage);
std::string SkipCountWord(Damage damage);

// The database the conversion core builds for the recipe file, with the
// date given; raises std::runtime_error when the file does not load.
std::string ExpectedDatabase(const std::string& recipe_path, bool use_compression = true,
                             std::time_t date = kTestEpoch);

// The folder of the example recipes that come with the sources (examples/),
// and its recipe files (*.rci), sorted by path.
std::filesystem::path ExamplesFolder();
std::vector<std::string> ExampleFiles();

}  // namespace m2l::test
