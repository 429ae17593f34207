#include "tests/support/RecipeFiles.h"

#include <cstdint>
#include <stdexcept>

#include "convert/Conversion.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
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
  r.Additional.Bytes = Sjis("お弁当にも。\r\n");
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
  RciRecipe r = BaseRecipe("壊れた料理");
  switch (damage) {
    case Damage::kBlock2Cut:
      r.Block2Cut = 3;
      break;
    case Damage::kBadPhoto:
      r.DishPhotoFlag = 1;
      r.DishPhoto.Bytes = "not a JPEG picture at all";
      break;
    case Damage::kBlock1PastEnd:
      r.Block1Length = 1 << 20;
      break;
    case Damage::kWrongSignature:
      r.Signature = "Not a recipe file at all!!";
      break;
    case Damage::kEmpty:
      return "";
  }
  return BuildRciFile(r);
}

std::string SkipReason(Damage damage) {
  return damage == Damage::kWrongSignature || damage == Damage::kEmpty ? "not a recipe file"
                                                                       : "damaged contents";
}

std::string ExpectedDatabase(const std::string& recipe_path, bool use_compression,
                             std::time_t date) {
  TRecipeManagement recipe;
  if (!recipe.LoadFromFile(recipe_path)) throw std::runtime_error("does not load: " + recipe_path);
  return BuildRecipeDatabase(recipe, use_compression, FixedClock(date));
}

}  // namespace m2l::test
