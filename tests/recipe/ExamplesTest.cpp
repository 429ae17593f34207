/*
 * Checks the example recipes in the source tree in two ways: that each loads with the features its
 * table row lists, and that each is byte for byte what the generator writes. Both tests walk the
 * same table, so an example without a row is not checked by either.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(M2L_SOURCE_DIR) / "examples";

int CondimentGroups(const TRecipeManagement& r) {
  int groups = 0;
  for (int i = 0; i < r.Materials.Count(); ++i)
    groups += r.Materials.Items(i).Kind == rci::kKindCondimentGroup;
  return groups;
}

int MultiLineSteps(const TRecipeManagement& r) {
  int steps = 0;
  // A step counts once, however many lines beyond the first it has.
  for (int i = 0; i < r.Steps.Count(); ++i) steps += r.Steps.Items(i).Count() > 1;
  return steps;
}

// One row of expectations. The text is UTF-8 and is converted before it is compared, and the
// counts are exact, so editing an example may mean editing its row.
struct Example {
  const char* file;
  const char* dish_name;
  int has_maker;
  bool has_cost;
  bool in_minutes;
  bool has_calories;
  bool dish_photo;
  bool author_photo;
  int condiment_groups;
  bool additional_info;
};

// What each example is meant to show (examples/README.md).
const Example kExamplesShown[] = {
    {"chicken-curry.rci", "じっくり煮込むチキンカレー", 1, true, true, true, true, true, 3, true},
    {"nikujaga.rci", "ほっこり肉じゃが", 1, false, false, false, true, false, 1, true},
    {"tonjiru.rci", "具だくさんの豚汁", 0, true, true, false, false, false, 0, false},
    {"warabimochi.rci", "黒みつきなこのわらびもち", 0, false, true, true, true, false, 2, true},
};

TEST(Examples, EachLoadsAndShowsWhatItIsFor) {
  for (const Example& e : kExamplesShown) {
    SCOPED_TRACE(e.file);
    TRecipeManagement r;
    // A file that does not load ends the whole test, so the rows after it go unchecked in that
    // run.
    ASSERT_TRUE(r.LoadFromFile((kExamples / e.file).string()));
    EXPECT_EQ(r.DishName, Sjis(e.dish_name));
    EXPECT_EQ(r.HasMaker, e.has_maker);
    EXPECT_EQ(r.HasCost, e.has_cost);
    EXPECT_TRUE(r.HasCookingTime);
    EXPECT_EQ(r.CookingTimeInMinutes, e.in_minutes);
    EXPECT_EQ(r.HasCalories, e.has_calories);
    EXPECT_EQ(!r.DishPhoto.Empty(), e.dish_photo);
    EXPECT_EQ(!r.Maker.Photo.Empty(), e.author_photo);
    EXPECT_EQ(CondimentGroups(r), e.condiment_groups);
    EXPECT_EQ(r.AdditionalInfo.Count() > 0, e.additional_info);
    // This holds for every example and so has no column: each must have at least one step of
    // several lines.
    EXPECT_GT(MultiLineSteps(r), 0);
  }
}

TEST(Examples, AreWhatTheGeneratorMakes) {
  const std::filesystem::path generator = std::filesystem::path(M2L_BIN_DIR) / "make_examples";
  if (!std::filesystem::exists(generator)) GTEST_SKIP() << "make_examples not built";
  ScratchDir dir;
  // The single quotes keep paths with spaces in one piece when the shell splits the command.
  const std::string command =
      "'" + generator.string() + "' '" + dir.Path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const Example& e : kExamplesShown) {
    // The bytes must match exactly, so the generator has to write the same output on every run. A
    // change to it calls for regenerating the stored examples as well.
    EXPECT_EQ(ReadFileBytes((dir.Path() / e.file).string()),
              ReadFileBytes((kExamples / e.file).string()))
        << e.file << " differs from the generator's output: run make_examples examples";
  }
}

}  // namespace
}  // namespace m2l::test
