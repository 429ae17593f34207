/*
 * Checks that a recipe turned into a PalmDoc database keeps its text and name and comes out with
 * the exact bytes expected. Recipes are filled in memory, built with BuildRecipeDatabase, and
 * compared with what the PalmDoc readers give back or with a database assembled step by step
 * through TPalmDoc. The last two tests go through ConvertRecipe and the disk. A fixed clock serves
 * every build, so that two databases can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "compose/IndexListClass.h"
#include "compose/RecipeText.h"
#include "convert/Conversion.h"
#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "recipe/RciFormat.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/StoredText.h"
#include "tests/support/TestEpoch.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

// The step count sets the document's length: the sentence is 20 double-byte characters, so each
// step adds at least 40 bytes, and 400 steps make at least 16000.
void FillRecipe(TRecipeManagement& recipe, int steps) {
  recipe.DishName = Sjis("鶏の照り焼き");
  recipe.CatchPhrase = Sjis("甘辛いたれで");
  recipe.HasCost = true;
  recipe.Cost = 600;
  auto& plain = recipe.Materials.Add();
  plain.SetKind(rci::kKindMaterial);
  plain.SetName(Sjis("鶏もも肉"));
  plain.SetAmount(Sjis("２枚"));
  for (int i = 0; i < steps; ++i)
    recipe.Steps.Add().SetText(Sjis("フライパンで皮目から焼き、たれを絡める。"));
  recipe.AdditionalInfo.SetText(Sjis("お弁当にも。"));
}

class ConversionTest : public ::testing::Test {
 protected:
  const test::ScratchDir scratch_;
  // A reference into scratch_, which must stay declared first because members are initialized in
  // declaration order.
  const fs::path& dir_ = scratch_.Path();
  FixedClock clock_{test::kTestEpoch};
};

TEST_F(ConversionTest, DocumentIsTheIndexedTextOfTheRecipesSections) {
  TRecipeManagement recipe;
  FillRecipe(recipe, 2);
  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  EXPECT_EQ(BuildRecipeDocument(recipe), BuildIndexedText(list));
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(ConversionTest, DatabaseHoldsTheDocumentAndTheDishNameCompressedOrNot) {
  TRecipeManagement recipe;
  FillRecipe(recipe, 400);  // several 4096-byte records
  const std::string document = BuildRecipeDocument(recipe);
  ASSERT_GT(document.size(), 3u * 4096);
  for (bool compress : {true, false}) {
    const std::string db = BuildRecipeDatabase(recipe, compress, clock_);
    EXPECT_EQ(ReadPalmDocText(db), test::WithoutCrBeforeLf(document)) << compress;
    EXPECT_EQ(ReadPalmDocName(db), recipe.DishName);
  }
  // The loop above would also pass if the compress flag were ignored; the sizes show that it takes
  // effect.
  EXPECT_LT(BuildRecipeDatabase(recipe, true, clock_).size(),
            BuildRecipeDatabase(recipe, false, clock_).size());
}

// The conversion makes the stored text in one pass; it must give the bytes
// of the plain road (the CR LF document given to the PalmDoc, which
// converts it), for recipes whose strings hold stray line breaks and NULs.
TEST_F(ConversionTest, OnePassTextGivesTheBytesOfTheIndexedTextRoad) {
  const auto awkward = [](TRecipeManagement& recipe) {
    recipe.DishName = "dish\r";
    // The explicit length of 16 keeps the NUL at index 11 and the four characters after it, which
    // a plain literal would lose.
    recipe.CatchPhrase = std::string("\n catch \r\r\n\0 cut", 16);
    recipe.HasMaker = 1;
    recipe.Maker.Name = "\r\n";
    recipe.Steps.Add().Add("step\r");
    recipe.Steps.Add().Add("\nstep");
    recipe.Steps.Add();
    recipe.AdditionalInfo.Add(" \r");
    recipe.AdditionalInfo.Add("info\r\n\r");
  };
  // The additional information's lines, which the one-pass road takes from
  // the recipe instead of copying them: trimmed at both ends, blank only,
  // and long enough to be cut on several threads.
  const auto information = [](std::string text) {
    // Captures text by value, since the returned function runs after information's parameter is
    // gone.
    return [text](TRecipeManagement& r) {
      FillRecipe(r, 2);
      r.AdditionalInfo.SetText(text);
    };
  };
  std::string long_information;
  while (long_information.size() < (std::size_t{3} << 20))
    long_information += Sjis("  煮込み時間は\r\nお好みで。\n\r\n");
  // At 40 bytes or more a step, 8000 steps give at least 320000 bytes, or 78 records of 4096.
  const std::function<void(TRecipeManagement&)> recipes[] = {
      [](TRecipeManagement& r) { FillRecipe(r, 2); },
      [](TRecipeManagement& r) { FillRecipe(r, 400); },
      [](TRecipeManagement& r) { FillRecipe(r, 8000); },  // over 64 records: compressed ahead
      awkward,
      information("\r\n \t\r\n  first line\r\n\r\nlast line \r\n\r\n"),
      information(" \r\n\t\r\n"),
      information(long_information),
  };
  for (const auto& fill : recipes) {
    TRecipeManagement recipe;
    fill(recipe);
    ThreadPool pool(4);  // the batch's road: long texts are cut on the pool
    for (bool compress : {true, false}) {
      TLektoIndexList list;
      FillRecipeSections(recipe, list);
      // The comparison side is built by hand, so the compression and the name, which
      // BuildRecipeDatabase takes from its arguments, must be set here before BuildDatabase.
      TPalmDoc doc(clock_);
      doc.UseCompression = compress;
      doc.Header.Name = recipe.DishName;
      doc.SetText(BuildIndexedText(list));
      EXPECT_EQ(BuildRecipeDatabase(recipe, compress, clock_), doc.BuildDatabase()) << compress;
      EXPECT_EQ(BuildRecipeDatabase(recipe, compress, clock_, &pool), doc.BuildDatabase())
          << compress;
    }
  }
}

TEST_F(ConversionTest, ConvertRecipeWritesTheDatabaseReplacingAnOldFile) {
  TRecipeManagement recipe;
  FillRecipe(recipe, 3);
  const fs::path out = dir_ / "a.prc";
  // The old file is much longer than a database of three steps, so any of its bytes left behind
  // the new end would break the comparison.
  test::WriteFileBytes(out.string(), std::string(100000, 'x'));
  ConvertRecipe(recipe, out.string(), true, clock_);
  EXPECT_EQ(test::ReadFileBytes(out.string()), BuildRecipeDatabase(recipe, true, clock_));
}

TEST_F(ConversionTest, ConvertRecipeIntoAMissingFolderRaisesTheCreateError) {
  TRecipeManagement recipe;
  FillRecipe(recipe, 1);
  const std::string out = (dir_ / "missing" / "a.prc").string();
  try {
    ConvertRecipe(recipe, out, true, clock_);
    // Reached only when nothing was thrown; an exception of another type leaves the test and fails
    // it too.
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + out + " を作成できません");
  }
}

}  // namespace
}  // namespace m2l
