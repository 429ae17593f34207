/*
 * Makes intact and damaged recipe files for the tests, along with the messages and databases
 * expected from them. The files start from BaseRecipe, which is then extended or damaged and
 * serialized by BuildRciFile; the empty file alone skips that step. DamageDetail rebuilds the same
 * damaged recipe to work out the byte positions in its message, so a change to BaseRecipe moves
 * file and message together. SkipReason and SkipCountWord derive their wording from that detail.
 */
#include "tests/support/RecipeFiles.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "convert/Conversion.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"

namespace m2l::test {
namespace {

// Hiragana (Shift-JIS 82 9F .. 82 F1) in an order that a linear congruential
// generator picks, so that the compressor finds few repeats.
std::string PoorlyCompressibleText(std::size_t bytes) {
  constexpr int kHiraganaCount = 0xF1 - 0x9F + 1;
  constexpr int kCharactersPerLine = 38;
  std::string text;
  std::uint32_t x = 12345;
  int on_line = 0;
  while (text.size() < bytes) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same text on every run.
    // The upper half is used because the low bits of such a generator repeat quickly. The first
    // step gives x = 3554416254, whose upper half is 54236; modulo 83 that is 37, so the first
    // character is 82 C4.
    x = x * 1103515245u + 12345u;
    text += '\x82';
    text += static_cast<char>(0x9F + (x >> 16) % kHiraganaCount);
    if (++on_line == kCharactersPerLine) {
      text += kLineBreak;
      on_line = 0;
    }
  }
  return text;
}

std::string ProseText(std::size_t bytes) {
  // Whole lines are appended, so the text may overshoot the requested size but never ends inside a
  // two-byte character.
  const std::string line = Sjis("冷めてもおいしい照り焼きは、前の晩に作っておくと朝が楽です。\r\n");
  std::string text;
  while (text.size() < bytes) text += line;
  return text;
}

RciRecipe BaseRecipe(const std::string& dish_utf8) {
  RciRecipe r;
  r.DishName = Sjis(dish_utf8);
  r.CatchPhrase = Sjis("ご飯がすすむ");
  r.CostFlag = 0;
  r.Cost = 500;
  r.Servings = 2;
  r.Entries.push_back(Material(Sjis("鶏もも肉"), Sjis("２枚")));
  r.Steps.push_back({Sjis("皮目から焼く。"), {}});
  r.Steps.push_back({Sjis("たれを絡める。\r\n火を止める。"), {}});
  r.AdditionalFlag = 1;
  // The closing line break makes any text that RecipeFile appends start on a line of its own.
  r.Additional.Bytes = Sjis("お弁当にも。\r\n");
  return r;
}

RciRecipe DamagedRecipe(Damage damage) {
  RciRecipe r = BaseRecipe("壊れた料理");
  switch (damage) {
    case Damage::kBlock2Cut:
      // What remains is the servings byte and two of the four count bytes.
      r.Block2Cut = 3;  // in the middle of the entry count
      break;
    case Damage::kBadPhoto:
      r.DishPhotoFlag = 1;
      r.DishPhoto.Bytes = "not a JPEG picture at all";
      break;
    case Damage::kBlock1PastEnd:
      // Only the declared length changes, to 1048576; the block itself is written at its true
      // size.
      r.Block1Length = 1 << 20;
      break;
    case Damage::kWrongSignature:
      r.Signature = "Not a recipe file at all!!";
      break;
    // The recipe stays intact here, since DamagedRecipeFile returns an empty string without
    // building it.
    case Damage::kEmpty:
      break;
  }
  return r;
}

}  // namespace

std::string RecipeFile(const std::string& dish_utf8, const RecipeFileOptions& options) {
  RciRecipe r = BaseRecipe(dish_utf8);
  if (options.text_bytes > 0) {
    r.Additional.Bytes += options.compressible ? ProseText(options.text_bytes)
                                               : PoorlyCompressibleText(options.text_bytes);
  }
  if (options.photo) {
    r.DishPhotoFlag = 1;
    r.DishPhoto.Bytes = MakeJpeg({.Width = 64, .Height = 48});
  }
  return BuildRciFile(r);
}

std::string DamagedRecipeFile(Damage damage) {
  return damage == Damage::kEmpty ? "" : BuildRciFile(DamagedRecipe(damage));
}

std::string DamageDetail(Damage damage) {
  const RciRecipe r = DamagedRecipe(damage);
  // File offset of the first byte of block 2, just past its length field. The servings byte stands
  // there, so the entry count starts at block2 + 1.
  const std::size_t block2 = Block2LengthOffset(r) + rci::kLengthSize;
  switch (damage) {
    case Damage::kBlock2Cut:
      return "block 2 ends inside the entry count (byte " + std::to_string(block2 + 1) + ")";
    case Damage::kBadPhoto: {
      // The photograph is the last field of block 2.
      const std::size_t last = block2 + BuildBlock2(r).size() - 1;
      // The range includes both ends, hence the + 1: the 25 photo bytes run from last - 24 to
      // last. 0x6e 0x6f are the letters "no" that begin the fake picture.
      return "the dish photograph is not a valid JPEG: Not a JPEG file: starts with 0x6e 0x6f "
             "(bytes " +
             std::to_string(last + 1 - r.DishPhoto.Bytes.size()) + ".." + std::to_string(last) +
             ")";
    }
    case Damage::kBlock1PastEnd:
      // The bytes left are all those after block 1's length field, block 2 included.
      return "the file ends inside block 1 (byte 26: 1048576 bytes declared, " +
             std::to_string(BuildRciFile(r).size() - rci::kBlock1Offset) + " left)";
    case Damage::kWrongSignature:
    case Damage::kEmpty:
      break;
  }
  return "";
}

std::string SkipReason(Damage damage) {
  // An empty detail is the signal that the file does not count as a recipe at all.
  const std::string detail = DamageDetail(damage);
  return detail.empty() ? "not a recipe file" : "damaged recipe file (" + detail + ")";
}

std::string SkipCountWord(Damage damage) {
  return DamageDetail(damage).empty() ? "not a recipe file" : "damaged";
}

std::string ExpectedDatabase(const std::string& recipe_path, bool use_compression,
                             std::time_t date) {
  TRecipeManagement recipe;
  if (!recipe.LoadFromFile(recipe_path)) throw std::runtime_error("does not load: " + recipe_path);
  // The fixed clock keeps the current time out of the result, so it can be compared byte for byte.
  return BuildRecipeDatabase(recipe, use_compression, FixedClock(date));
}

std::filesystem::path ExamplesFolder() {
  return std::filesystem::path(M2L_SOURCE_DIR) / "examples";
}

std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ExamplesFolder()))
    if (entry.path().extension() == ".rci") files.push_back(entry.path().string());
  // Directory iteration has no specified order, so sorting makes the list repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace m2l::test
