/*
 * Runs one table of paths through IsRecipeFile and OutputFileName, so each row fixes both the
 * recipe test and the derived output name.
 */
#include <gtest/gtest.h>

#include "convert/RecipePaths.h"

namespace m2l {
namespace {

struct PathCase {
  const char* path;
  bool is_recipe;
  const char* output_name;
};

TEST(RecipePathsTest, ExtensionTestAndOutputName) {
  const PathCase cases[] = {
      {"a.rci", true, "a.prc"},     {"/r/a.RCI", true, "a.prc"},
      {"dir/x.Rci", true, "x.prc"}, {"a.b.rci", true, "a.b.prc"},
      {"ab", false, "ab.prc"},      {"a.txt", false, "a.prc"},
      {"a.rcix", false, "a.prc"},   {"a.rc", false, "a.prc"},
      {"x.rci/b", false, "b.prc"},  // the "." before the delimiter is not the name's
      {"/r/.rci", true, ".prc"},    {"d/", false, ".prc"},
      {"", false, ".prc"},
  };
  // Only the last extension is swapped: "a.b.rci" becomes "a.b.prc", and "ab", which has none,
  // gains one.
  for (const auto& c : cases) {
    EXPECT_EQ(IsRecipeFile(c.path), c.is_recipe) << c.path;
    EXPECT_EQ(OutputFileName(c.path), c.output_name) << c.path;
  }
}

}  // namespace
}  // namespace m2l
