/*
 * Fills one recipe by hand, turns it into sections, joins these into one numbered text and
 * compares the result byte for byte with a fixture converted to Shift-JIS and CR LF.
 */
#include <gtest/gtest.h>

#include "ComposeTestSupport.h"
#include "compose/IndexListClass.h"
#include "compose/RecipeText.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

using test::AddCondimentGroup;
using test::AddPlainMaterial;
using test::AddStep;
using test::SjisLines;

std::string ReadFixture(const std::string& name) {
  return test::ReadFileBytes(std::string(M2L_FIXTURES) + "/compose/" + name);
}

// The fixture is the document written out by hand, in UTF-8 with LF breaks.
TEST(DocumentTest, FullRecipeGivesTheDocumentOfTheFixture) {
  TRecipeManagement recipe;
  recipe.DishName = Sjis("肉じゃが");
  recipe.CatchPhrase = Sjis("ほっとする家庭の味");
  recipe.Genre = 0;
  recipe.HasCost = true;
  recipe.Cost = 800;
  recipe.HasCookingTime = true;
  recipe.CookingTimeInMinutes = false;
  // With the minutes flag off this is an index into the cooking time labels, not a count of
  // minutes.
  recipe.CookingTime = 5;
  recipe.HasCalories = true;
  recipe.Calories = 450;
  recipe.HasMaker = 1;
  recipe.Maker.Name = Sjis("山田花子");
  // An index into labels that start at one person, so 1 stands for two servings.
  recipe.Servings = 1;
  AddCondimentGroup(recipe, "煮汁",
                    {{"しょうゆ", "大さじ２"}, {"砂糖", "大さじ１"}, {"みりん", "大さじ１"}});
  AddPlainMaterial(recipe, "牛肉", "１５０ｇ");
  AddPlainMaterial(recipe, "じゃがいも", "３個");
  AddPlainMaterial(recipe, "玉ねぎ", "");
  AddStep(recipe, "じゃがいもは皮をむき、一口大に切る。");
  AddStep(recipe, "鍋で牛肉を炒め、\nじゃがいもと玉ねぎを加える。");
  // The outer blanks and the last line break must be gone from the result, while the empty line
  // inside stays.
  AddStep(recipe, "  煮汁を加え、\n\n弱火で２０分煮る。\n");
  recipe.AdditionalInfo.SetText(SjisLines("\n冷めてもおいしい。\n翌日は味がしみる。\n\n"));

  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  EXPECT_EQ(BuildIndexedText(list), SjisLines(ReadFixture("nikujaga.txt")));
}

}  // namespace
}  // namespace m2l
