#include <gtest/gtest.h>

#include "convert/Conversion.h"

namespace m2l {
namespace {

struct PathCase {
  const char* path;
  bool is_recipe;
  const char* output_name;
  const char* folder;
};

TEST(RecipePathsTest, ExtensionTestOutputNameAndFolderPart) {
  const PathCase cases[] = {
      {"a.rci", true, "a.prc", ""},
      {"/r/a.RCI", true, "a.prc", "/r/"},
      {"dir/x.Rci", true, "x.prc", "dir/"},
      {"a.b.rci", true, "a.b.prc", ""},
      {"ab", false, "ab.prc", ""},
      {"a.txt", false, "a.prc", ""},
      {"a.rcix", false, "a.prc", ""},
      {"a.rc", false, "a.prc", ""},
      {"x.rci/b", false, "b.prc", "x.rci/"},  // the "." before the delimiter is not the name's
      {"/r/.rci", true, ".prc", "/r/"},
      {"d/", false, ".prc", "d/"},
      {"", false, ".prc", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRecipeFile(c.path), c.is_recipe) << c.path;
    EXPECT_EQ(OutputFileName(c.path), c.output_name) << c.path;
    EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
  }
}

}  // namespace
}  // namespace m2l
