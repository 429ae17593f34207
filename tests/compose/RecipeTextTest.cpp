/*
 * Checks the text built from a recipe (dish information, materials, steps, additional
 * information), first one builder at a time, then as the sections FillRecipeSections puts into a
 * TLektoIndexList. The builder tests fill a recipe in memory, build its text and compare it byte
 * for byte with Shift-JIS made from readable UTF-8. The section tests go on to titles, line
 * numbers and the indexed document, and hold the filled lists against what the builders give for
 * the same recipe. Each test makes its own recipes, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ComposeTestSupport.h"
#include "compose/RecipeText.h"
#include "tests/support/BuilderSections.h"

namespace m2l {
namespace {

using test::AddCondimentGroup;
using test::AddPlainMaterial;
using test::AddStep;
using test::SjisLines;

// The name also becomes the last part of the GoogleTest name, so it must be unique within its
// suite and made of ASCII letters, digits or underscores.
struct RecipeCase {
  const char* name;
  // Runs after the test body has set its defaults, so a case states just what differs from them.
  std::function<void(TRecipeManagement&)> fill;
  const char* expected;  // UTF-8, LF for each CR LF
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in RecipeCase's namespace;
// without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const RecipeCase& c, std::ostream* os) { *os << c.name; }

// ---- dish information ----

class DishInfoTest : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(DishInfoTest, AddsEachLineUnderItsCondition) {
  TRecipeManagement recipe;
  recipe.DishName = Sjis("肉じゃが");
  recipe.CatchPhrase = Sjis("ほっとする味");
  // Genre 3 reads 野菜, which the cases that leave the genre alone expect in their third line.
  recipe.Genre = 3;
  // With this off, CookingTime is a position in a table of labels; with it on, it is the number of
  // minutes itself.
  recipe.CookingTimeInMinutes = false;
  GetParam().fill(recipe);
  EXPECT_EQ(BuildDishInfoText(recipe), SjisLines(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DishInfoTest,
    ::testing::Values(
        RecipeCase{"NoFlagsGiveThreeLines",
                   [](TRecipeManagement& r) {
                     // 12 still has a label, その他, while 13 in a later case has none, so the two
                     // cases pin the end of the table.
                     r.Genre = 12;
                     r.Cost = 500;  // values without their flags are not shown
                     r.CookingTime = 3;
                     r.Calories = 100;
                     r.Maker.Name = Sjis("山田");
                   },
                   "料理名：肉じゃが\nキャッチフレーズ：ほっとする味\nジャンル：その他\n"},
        RecipeCase{
            "EveryFlagInOrder",
            [](TRecipeManagement& r) {
              r.HasCost = true;
              r.Cost = 1200;
              r.HasCookingTime = true;
              r.CookingTimeInMinutes = true;
              r.CookingTime = 90;
              r.HasCalories = true;
              // The flag decides whether the line appears, not the value: zero calories still give
              // ０ｋｃａｌ.
              r.Calories = 0;
              r.HasMaker = 1;
              r.Maker.Name = Sjis("山田花子");
            },
            "料理名：肉じゃが\nキャッチフレーズ：ほっとする味\nジャンル：野菜\n"
            "材料費：１２００円\n調理時間：９０分\nカロリー：０ｋｃａｌ\n製作者：山田花子\n"},
        RecipeCase{"LargestCostHasNoSign",
                   [](TRecipeManagement& r) {
                     r.HasCost = true;
                     // The largest unsigned 16-bit value; read as a signed 16-bit number it would
                     // come out as -1.
                     r.Cost = 65535;
                   },
                   "料理名：肉じゃが\nキャッチフレーズ：ほっとする味\nジャンル：野菜\n"
                   "材料費：６５５３５円\n"},
        RecipeCase{"CookingTimeFromItsTable",
                   [](TRecipeManagement& r) {
                     r.HasCookingTime = true;
                     // Position 8 reads １．５時間. Taken as minutes the same value would give ８分.
                     r.CookingTime = 8;
                   },
                   "料理名：肉じゃが\nキャッチフレーズ：ほっとする味\nジャンル：野菜\n"
                   "調理時間：１．５時間\n"},
        RecipeCase{"ValuesPastTheTablesGiveEmptyLabels",
                   [](TRecipeManagement& r) {
                     r.Genre = 13;
                     r.HasCookingTime = true;
                     // Past the table the value is empty, yet the label and its line break stay,
                     // so the number of lines does not depend on the value being known.
                     r.CookingTime = 11;
                   },
                   "料理名：肉じゃが\nキャッチフレーズ：ほっとする味\nジャンル：\n調理時間：\n"},
        RecipeCase{"LargestValuesPastTheTables",
                   [](TRecipeManagement& r) {
                     r.Genre = 255;
                     r.HasCookingTime = true;
                     r.CookingTime = 65535;
                   },
                   "料理名：肉じゃが\nキャッチフレーズ：ほっとする味\nジャンル：\n調理時間：\n"},
        RecipeCase{"EmptyValuesKeepTheirLabels",
                   [](TRecipeManagement& r) {
                     r.DishName.clear();
                     r.CatchPhrase.clear();
                     r.HasMaker = 1;
                   },
                   "料理名：\nキャッチフレーズ：\nジャンル：野菜\n製作者：\n"},
        RecipeCase{"ValueWithALineBreakSpreadsOverTwoLines",
                   [](TRecipeManagement& r) { r.CatchPhrase = SjisLines("  ほっと\nする味 "); },
                   "料理名：肉じゃが\nキャッチフレーズ：  ほっと\nする味 \nジャンル：野菜\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- materials ----

class MaterialsTest : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(MaterialsTest, ListsPlainMaterialsThenCondimentGroups) {
  TRecipeManagement recipe;
  // Servings is a table position, not a head count: 3 reads ４人分, 0 reads １人分 in a later test, and
  // 8 lies past the table and leaves the brackets empty.
  recipe.Servings = 3;
  GetParam().fill(recipe);
  EXPECT_EQ(BuildMaterialsText(recipe), SjisLines(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Order, MaterialsTest,
    ::testing::Values(
        RecipeCase{"NoMaterialsGiveTheHeadingAndAnEmptyLine", [](TRecipeManagement&) {},
                   "材料（４人分）\n\n"},
        RecipeCase{"ServingsPastTheTable", [](TRecipeManagement& r) { r.Servings = 8; },
                   "材料（）\n\n"},
        RecipeCase{"GroupFirstInTheListComesLast",
                   [](TRecipeManagement& r) {
                     // The group is added before the plain materials but expected after them,
                     // while the two groups keep their own order. Output in plain list order would
                     // fail here.
                     AddCondimentGroup(r, "合わせ調味料", {{"塩", "少々"}, {"酢", "大さじ１"}});
                     AddPlainMaterial(r, "きゅうり", "１本");
                     // An empty amount keeps the … after the name.
                     AddPlainMaterial(r, "わかめ", "");
                     AddCondimentGroup(r, "仕上げ", {{"ごま", "適量"}});
                   },
                   "材料（４人分）\n\nきゅうり…１本\nわかめ…\n"
                   "合わせ調味料\n（塩…少々 , 酢…大さじ１）\n仕上げ\n（ごま…適量）\n"},
        RecipeCase{"GroupWithoutRecordsOrTitle",
                   [](TRecipeManagement& r) { AddCondimentGroup(r, "", {}); },
                   "材料（４人分）\n\n\n（）\n"},
        RecipeCase{"OtherKindsGiveNothing",
                   [](TRecipeManagement& r) {
                     // Kinds that are neither a plain material nor a condiment group. Both the
                     // name and the group title are set, so output by either route would show up
                     // in the text.
                     for (std::uint8_t kind : {0, 3}) {
                       TMaterialManItem& item = r.Materials.Add();
                       item.SetKind(kind);
                       item.SetName(Sjis("謎"));
                       item.Condiments.SetTitle(Sjis("謎"));
                     }
                     AddPlainMaterial(r, "卵", "２個");
                   },
                   "材料（４人分）\n\n卵…２個\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cooking steps and additional information ----

TEST(StepsTest, NumbersAndTrimsEachStep) {
  TRecipeManagement recipe;
  // Without steps the heading and the empty line after it remain.
  EXPECT_EQ(BuildStepsText(recipe), SjisLines("作り方\n\n"));

  AddStep(recipe, "混ぜる\n焼く");
  // The outer line breaks and the two spaces before 切る are trimmed away.
  AddStep(recipe, "\n  切る\n\n　盛る\n\n");  // inner empty line and full-width space kept
  // An empty step is not skipped: it takes number 3 and a line of its own, so the next step is
  // number 4.
  AddStep(recipe, "");
  // Runs up to 10 so that a number with two full-width digits is covered too.
  for (int i = 4; i <= 10; ++i) AddStep(recipe, "煮る");
  EXPECT_EQ(BuildStepsText(recipe), SjisLines("作り方\n\n"
                                              "（１） 混ぜる\n焼く\n"
                                              "（２） 切る\n\n　盛る\n"
                                              "（３） \n"
                                              "（４） 煮る\n（５） 煮る\n（６） 煮る\n（７） 煮る\n"
                                              "（８） 煮る\n（９） 煮る\n（１０） 煮る\n"));
}

// The text is trimmed at both ends and, unlike the other builders' texts, gets no closing line
// break. Blank text leaves just the heading and the empty line, as the last case shows.
TEST(AdditionalInfoTest, EndsWithoutALineBreak) {
  const struct {
    const char* lines;
    const char* expected;
  } cases[] = {
      {"\nメモ\n\n", "追加情報\n\nメモ"},
      {" 一\n\n二 \n", "追加情報\n\n一\n\n二"},
      {"\n \n", "追加情報\n\n"},
  };
  for (const auto& c : cases) {
    TRecipeManagement recipe;
    recipe.AdditionalInfo.SetText(SjisLines(c.lines));
    EXPECT_EQ(BuildAdditionalInfoText(recipe), SjisLines(c.expected)) << c.lines;
  }
}

// ---- the sections of a document ----

std::vector<std::string> Titles(const TLektoIndexList& list) {
  std::vector<std::string> titles;
  for (std::int32_t i = 0; i < list.Count(); ++i) titles.push_back(list.Items(i).Title);
  return titles;
}

TEST(RecipeSectionsTest, AdditionalInformationOnlyWhenItHoldsALine) {
  const std::vector<std::string> three = {Sjis("料理情報"), Sjis("材料"), Sjis("作り方")};
  TRecipeManagement recipe;
  TLektoIndexList without;
  FillRecipeSections(recipe, without);
  EXPECT_EQ(Titles(without), three);

  // One empty line is enough for the section to appear: what counts is that the list holds a line,
  // not that the line shows anything.
  recipe.AdditionalInfo.Add("");
  TLektoIndexList blank;
  FillRecipeSections(recipe, blank);
  std::vector<std::string> four = three;
  four.push_back(Sjis("追加情報"));
  EXPECT_EQ(Titles(blank), four);
  EXPECT_EQ(blank.Items(3).Lines, StringList(SjisLines("追加情報\n\n")));
}

TEST(RecipeSectionsTest, WithoutMaterialsOrStepsEachOccupiesOneLine) {
  TRecipeManagement recipe;
  recipe.DishName = Sjis("水");
  recipe.Genre = 0;
  recipe.Servings = 0;
  std::string without_additional;
  {
    TLektoIndexList list;
    FillRecipeSections(recipe, list);
    without_additional = BuildIndexedText(list);
  }
  EXPECT_EQ(without_additional,
            SjisLines("#!Lekto index 3\n5:..料理情報\n8:..材料\n9:..作り方\n"
                      "料理名：水\nキャッチフレーズ：\nジャンル：肉\n材料（１人分）\n作り方\n"));

  // A fourth section adds an index line, which moves every section down by one: the first three
  // start at 6, 9 and 10, and the new one at 11. Its entry is the fifth line of the text, position
  // 4 counted from zero.
  recipe.AdditionalInfo.Add(Sjis("冷やす"));
  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  EXPECT_EQ(StringList(BuildIndexedText(list))[4], Sjis("11:..追加情報"));
}

TEST(RecipeSectionsTest, LinesFollowTheStringListRules) {
  TRecipeManagement recipe;
  recipe.DishName = std::string("A\rB\nC", 5);
  // The explicit length keeps the NUL and the Y, where a plain literal would end at X. The genre
  // line, which comes after the NUL, is therefore missing from the expected text.
  recipe.CatchPhrase = std::string("X\0Y", 3);  // a NUL ends the section's text
  recipe.Servings = 0;
  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  EXPECT_EQ(list.Items(0).Lines.Text(), Sjis("料理名：A\r\nB\r\nC\r\nキャッチフレーズ：X\r\n"));
  // The NUL in the catch phrase cuts its own section and leaves this one whole.
  EXPECT_EQ(list.Items(1).Lines.Text(), Sjis("材料（１人分）\r\n\r\n"));
}

// The builders write straight into the entries' lists; each list must hold
// what SetText gives the builder's whole text, with line breaks and NULs
// anywhere in the recipe's strings (a CR that ends one value and an LF that
// starts the next are one break).
TEST(RecipeSectionsTest, EachSectionHoldsTheLinesOfItsBuildersText) {
  TRecipeManagement recipe;
  recipe.DishName = "dish\r";
  recipe.CatchPhrase = "\ncatch";
  recipe.HasMaker = 1;
  recipe.Maker.Name = std::string("ma\0ker", 7);
  AddPlainMaterial(recipe, "a\r", "\nb");
  AddCondimentGroup(recipe, "\r", {{"\n", "x\r"}, {"\ny", ""}});
  // Add stores the string as a single item with the CR still inside it, whereas SetText below
  // splits its text at the breaks.
  recipe.Steps.Add().Add("step\r");
  recipe.Steps.Add().SetText(" \r\n two\rlines \n");
  recipe.Steps.Add().Add(std::string("n\0ul", 4));
  recipe.Steps.Add();
  recipe.AdditionalInfo.Add("\r");
  recipe.AdditionalInfo.Add("info");
  TLektoIndexList list;
  FillRecipeSections(recipe, list);
  // Stops the test on a wrong count, since the checks below index entries 0 to 3.
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Items(0).Lines, StringList(BuildDishInfoText(recipe)));
  EXPECT_EQ(list.Items(1).Lines, StringList(BuildMaterialsText(recipe)));
  EXPECT_EQ(list.Items(2).Lines, StringList(BuildStepsText(recipe)));
  EXPECT_EQ(list.Items(3).Lines, StringList(BuildAdditionalInfoText(recipe)));
}

// The additional information's section, whether it borrows the recipe's text
// or holds its own lines, gives the document, its stored form and the line
// numbers that setting every section's lines from its builder's text gives.
TEST(RecipeSectionsTest, AdditionalInformationGivesWhatItsBuildersTextGives) {
  const struct {
    const char* name;
    std::function<void(StringList&)> fill;
  } cases[] = {
      {"lines", [](StringList& l) { l.SetText(SjisLines("一行目\n\n　三行目\n")); }},
      {"blank around", [](StringList& l) { l.SetText(SjisLines("\n \nメモ\t\n\n")); }},
      {"one blank line", [](StringList& l) { l.Add(""); }},
      {"only blanks", [](StringList& l) { l.SetText(" \n\t\n"); }},
      {"lone CR and LF in a line",
       [](StringList& l) {
         // Added as single items, so the breaks inside them are split only when the section's
         // lines are made, which can give more lines than the recipe's list holds.
         l.Add("a\rb");
         l.Add("c\nd\r");
       }},
      {"NUL in a line", [](StringList& l) { l.Add(std::string("x\0y", 3)); }},
  };
  for (const auto& c : cases) {
    TRecipeManagement recipe;
    recipe.DishName = Sjis("水");
    AddStep(recipe, "冷やす");
    c.fill(recipe.AdditionalInfo);
    // One list is filled by FillRecipeSections, the other from the builders' texts; the two must
    // agree in the indexed document, the sections' text, the stored form and the first line
    // numbers.
    TLektoIndexList filled;
    FillRecipeSections(recipe, filled);
    TLektoIndexList built;
    test::FillSectionsFromBuilders(recipe, built);
    ASSERT_EQ(filled.Count(), built.Count());
    EXPECT_EQ(BuildIndexedText(filled), BuildIndexedText(built)) << c.name;
    EXPECT_EQ(SectionsText(filled), SectionsText(built)) << c.name;
    EXPECT_EQ(BuildStoredText(filled).Text(), BuildStoredText(built).Text()) << c.name;
    for (std::int32_t i = 0; i < built.Count(); ++i)
      EXPECT_EQ(filled.Items(i).FirstLine, built.Items(i).FirstLine) << c.name << i;
  }
}

}  // namespace
}  // namespace m2l
