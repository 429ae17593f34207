/*
 * Builds whole recipe archives for both apps and has a separate checker program read them back.
 * Test recipes are filled in the Shift_JIS model, turned into parts and then entries, and written
 * as a ZIP file into a scratch directory. The checker's printed list is compared with the expected
 * one, and its exit status shows whether it accepted the archive. A second test feeds the checker
 * faulty archives, so that its approval in the first one means something.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/OwnedHandles.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"
#include "recipeapps/Digests.h"
#include "recipeapps/RecipeAppArchive.h"
#include "recipeapps/ZipStream.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

using test::ScratchDir;

// One fixed time serves both the recipes and the ZIP writer; the byte-for-byte comparison of two
// archives needs it not to change.
constexpr std::time_t kTime = 1'700'000'000;
// The checker is run from the source tree, so the tests need that tree at run time.
const std::string kChecker = std::string(M2L_SOURCE_DIR) + "/tests/recipeapps/check-recipe-archive";

struct BookRecipe {
  std::string dish;  // UTF-8
  std::string path;
  std::string jpeg;  // empty: no photograph
};

// Every value the archives carry at least once, so that the checker sees
// each key of its table.
void Fill(TRecipeManagement& recipe, const BookRecipe& from) {
  // The model holds Shift_JIS, while the test data is UTF-8, hence the conversion of each text.
  recipe.DishName = Sjis(from.dish);
  recipe.CatchPhrase = Sjis("ほっこり");
  recipe.HasCookingTime = recipe.CookingTimeInMinutes = true;
  recipe.CookingTime = 90;
  recipe.HasCalories = true;
  recipe.Calories = 540;
  recipe.HasCost = true;
  recipe.Cost = 800;
  recipe.HasMaker = 1;
  recipe.Maker.Name = Sjis("山田");
  TMaterialManItem& item = recipe.Materials.Add();
  item.SetKind(rci::kKindMaterial);
  item.SetName(Sjis("じゃがいも"));
  item.SetAmount(Sjis("3個"));
  recipe.Steps.Add().SetText(Sjis("煮る"));
  if (!from.jpeg.empty()) {
    // The flag, the size and the bytes go together. The size matches the 8 by 8 pictures the test
    // makes.
    recipe.HasDishPhoto = 1;
    recipe.DishPhoto.Width = recipe.DishPhoto.Height = 8;
    recipe.DishPhoto.Jpeg = from.jpeg;
  }
}

std::vector<RecipeAppPart> Parts(RecipeApp app, const std::vector<BookRecipe>& recipes) {
  std::vector<RecipeAppPart> parts;
  for (const BookRecipe& from : recipes) {
    TRecipeManagement recipe;  // a fresh one each: the parts must not need it afterwards
    Fill(recipe, from);
    parts.push_back(MakeRecipeAppPart(app, recipe, from.path, {kTime, 0}));
  }
  return parts;
}

// Truncates an existing file, so a name can be used again. The span only borrows the entries;
// temporaries in the caller's expression live until this function has returned.
std::string WriteArchive(const ScratchDir& scratch, const std::string& name,
                         std::span<const RecipeAppEntry> entries) {
  const std::string path = scratch / name;
  FileDescriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  EXPECT_GE(fd.Get(), 0);
  WriteZipArchive(fd.Get(), entries, kTime);
  return path;
}

test::ChildResult Check(const char* format, const std::string& archive) {
  return test::RunChild({{kChecker, format, archive}, {}});
}

class RecipeArchiveTest : public ::testing::TestWithParam<RecipeApp> {};

// The path matters too: a dish name that is only a full-width space is replaced by the file's
// stem.
TEST_P(RecipeArchiveTest, AnIndependentReaderFindsEveryRecipeNamedAndWhole) {
  const RecipeApp app = GetParam();
  const bool paprika = app == RecipeApp::kPaprika;
  // Two different pictures, so that a photograph attached to the wrong recipe shows up as a wrong
  // digest.
  const std::string photo = test::MakeJpeg(8, 8, 3);
  const std::string other_photo = test::MakeJpeg(8, 8, 1);
  const std::string long_name(150, 'x');
  const std::vector<BookRecipe> recipes = {
      {"肉じゃが", "/in/a.rci", photo},
      {"肉ジャガ", "/in/b.rci", ""},
      {"a/b:c?(★)", "/in/c.rci", other_photo},
      {"　", "/in/ﾊﾝﾊﾞｰｸﾞ.rci", ""},
      {"肉じゃが", "/in/e.rci", photo},
      {long_name, "/in/f.rci", ""},
      {"Curry", "/in/g.rci", ""},
      {"curry", "/in/h.rci", ""},
  };
  const std::string digest = Sha256Hex(photo);
  const std::string other_digest = Sha256Hex(other_photo);
  // One line per recipe in input order: archive name, recipe name, then the photograph's digest or
  // "-". Only the archive name is made safe, numbered and cut; the recipe name inside stays whole,
  // as the 150-letter one shows. 肉じゃが and 肉ジャガ count as one name, so the fifth recipe gets 3.
  const std::string expected =
      "肉じゃが\t肉じゃが\t" + digest + "\n" + "肉ジャガ 2\t肉ジャガ\t-\n" +
      "a_b_c__★_\ta/b:c?(★)\t" + other_digest + "\n" + "ﾊﾝﾊﾞｰｸﾞ\tﾊﾝﾊﾞｰｸﾞ\t-\n" +
      "肉じゃが 3\t肉じゃが\t" + digest + "\n" + std::string(100, 'x') + "\t" + long_name +
      "\t-\n" + "Curry\tCurry\t-\n" + "curry 2\tcurry\t-\n";

  ScratchDir scratch;
  const std::vector<RecipeAppPart> parts = Parts(app, recipes);
  const std::string archive =
      WriteArchive(scratch, paprika ? "x.paprikarecipes" : "x.zip", RecipeAppEntries(app, parts));
  const test::ChildResult result = Check(paprika ? "paprika" : "nextcloud", archive);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, expected);

  // The same recipes give the same bytes.
  const std::string again =
      WriteArchive(scratch, "again", RecipeAppEntries(app, Parts(app, recipes)));
  // The parts were made afresh, so this covers the conversion as well as the ZIP writing. The two
  // files have different names, which must not affect the bytes.
  EXPECT_EQ(test::ReadFileBytes(again), test::ReadFileBytes(archive));
}

// The checker itself: each fault it must find, in an archive of one entry.
TEST(RecipeArchiveCheckerTest, RefusesWhatAnImporterWouldStumbleOn) {
  ScratchDir scratch;
  const struct {
    const char* name;
    const char* format;
    RecipeAppEntry entry;
    // Text that must occur in the checker's error output. An entry such as "{}" in an unsafe
    // folder also lacks keys, so the exit status alone would not tell which fault was found.
    const char* reason;
  } cases[] = {
      {"a byte-order mark",
       "nextcloud",
       {"Recipes/a/recipe.json", "\xEF\xBB\xBF{}", true},
       "byte-order mark"},
      {"a missing key",
       "nextcloud",
       {"Recipes/a/recipe.json", R"({"@context":"http://schema.org","@type":"Recipe","name":"a"})",
        true},
       "no description"},
      {"an unsafe folder",
       "nextcloud",
       {"Recipes/a:b/recipe.json", "{}", true},
       "unsafe characters"},
      {"a file outside a folder", "nextcloud", {"recipe.json", "{}", true}, "not a file of"},
      {"not gzip", "paprika", {"a.paprikarecipe", "{}", false}, "not a gzip member"},
      {"outside the list", "paprika", {"a.json", "{}", false}, "not a recipe entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes the single entry as a span of length 1. Each case overwrites the same file.
    const std::string archive = WriteArchive(scratch, "bad", {&c.entry, 1});
    const test::ChildResult result = Check(c.format, archive);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Apps, RecipeArchiveTest,
                         ::testing::Values(RecipeApp::kNextcloud, RecipeApp::kPaprika),
                         [](const auto& info) {
                           // Googletest needs a distinct name per parameter. A third app would be
                           // called Nextcloud here too, and the test body would also treat it as
                           // Nextcloud.
                           return info.param == RecipeApp::kPaprika ? "Paprika" : "Nextcloud";
                         });

}  // namespace
}  // namespace m2l
