/*
 * Checks that the dish information split into labelled lines agrees with the same information
 * built as one text. Each case fills a new recipe, joins the lines from DishInfoLines and compares
 * them with BuildDishInfoText, so a change to one builder alone fails here. The expected value is
 * computed, not written out, so an error common to both would pass.
 */
#include <gtest/gtest.h>

#include <functional>

#include "compose/DishInfoLines.h"
#include "compose/RecipeText.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

// The lines, joined as the PalmDoc text joins them, are that text: the EPUB
// shows the same labels and values.
TEST(DishInfoLinesTest, JoinedLinesAreTheDishInformationText) {
  struct Case {
    const char* name;
    std::function<void(TRecipeManagement&)> set;
  };
  const Case cases[] = {
      {"new recipe", [](TRecipeManagement&) {}},
      {"every flag set, cooking time in minutes",
       [](TRecipeManagement& r) {
         r.DishName = Sjis("肉じゃが");
         r.CatchPhrase = "line\r\nbreak";
         r.Genre = 3;
         r.HasCost = true;
         r.Cost = 65535;
         r.HasCookingTime = true;
         r.CookingTime = 90;
         r.HasCalories = true;
         r.HasMaker = 1;
         r.Maker.Name = Sjis("山田");
       }},
      {"cooking time from its table",
       [](TRecipeManagement& r) {
         r.HasCookingTime = true;
         r.CookingTimeInMinutes = false;
         r.CookingTime = 8;
       }},
      {"codes past their tables",
       [](TRecipeManagement& r) {
         // Neither code has a table entry; both builders must still fall back to the same text.
         r.Genre = 200;
         r.HasCookingTime = true;
         r.CookingTimeInMinutes = false;
         r.CookingTime = 11;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecipeManagement recipe;
    c.set(recipe);
    std::string joined;
    for (const DishInfoLine& line : DishInfoLines(recipe)) {
      // The label is held by pointer, and the line break is added here because the lines carry
      // none.
      joined += *line.label + line.value + "\r\n";
    }
    EXPECT_EQ(joined, BuildDishInfoText(recipe));
  }
}

TEST(DishInfoLinesTest, TheMakerLineIsMarked) {
  TRecipeManagement recipe;
  recipe.HasMaker = 1;
  auto lines = DishInfoLines(recipe);
  // Calling back() on an empty vector is undefined, so the test stops here first.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().field, DishInfoLine::Field::kMaker);
  recipe.HasMaker = 0;
  EXPECT_NE(DishInfoLines(recipe).back().field, DishInfoLine::Field::kMaker);
}

}  // namespace
}  // namespace m2l
