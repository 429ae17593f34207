// rci2prc --format nextcloud and paprika run as a process, the batch and
// the book, their archives read back by check-recipe-archive (Python's
// zipfile, gzip and json).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "recipeapps/Digests.h"
#include "tests/cli/Rci2prcFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"

namespace m2l::test {
namespace {

// Builds recipe files, has rci2prc convert them, and compares what the checker prints for each
// resulting archive with lines written out in the tests. PutRecipe makes the input, Archive adds
// the extension of the format under test, and Checked returns one tab-separated line per recipe,
// so both formats share the same expectations. The photograph is compared by its SHA-256 digest,
// with "-" standing for none. The last test is outside the parameterised suite, because it gives
// no --format at all.
const std::string kChecker = std::string(M2L_SOURCE_DIR) + "/tests/recipeapps/check-recipe-archive";

struct AppFormat {
  const char* name;       // as --format names it, and check-recipe-archive
  const char* extension;  // of its archives
};

class RecipeAppsTest : public Rci2prcFixture, public ::testing::WithParamInterface<AppFormat> {
 protected:
  // A recipe file of that dish name (UTF-8), with the photograph when one is
  // given.
  void PutRecipe(const std::string& rel, const std::string& dish, const std::string& jpeg = {}) {
    RciRecipe recipe;
    // The tests spell names in UTF-8 while the recipe file stores Shift-JIS, so each text is
    // converted on its way in.
    recipe.DishName = Sjis(dish);
    recipe.Steps = {RciFramed(Sjis("煮る"))};
    recipe.Entries = {Material(Sjis("じゃがいも"), Sjis("3個"))};
    // Without a photograph the flag and the field keep their defaults, which the checker later
    // reports as "-".
    if (!jpeg.empty()) {
      recipe.DishPhotoFlag = 1;
      recipe.DishPhoto = RciFramed(jpeg);
    }
    Put(rel, BuildRciFile(recipe));
  }

  // check-recipe-archive's lines for the archive: name, recipe name, photo.
  std::string Checked(const std::string& rel) const {
    const ChildResult result = RunChild({{kChecker, GetParam().name, Abs(rel).string()}, {}});
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function returning a string.
    EXPECT_EQ(result.exit_status, 0) << rel << ": " << result.err;
    return result.out;
  }

  std::string Archive(const std::string& stem) const { return stem + GetParam().extension; }

  const std::string jpeg_ = MakeJpeg(16, 16, 3);
  // Computed from jpeg_, so it must stay declared after it: members are initialised in order of
  // declaration.
  const std::string photo_ = Sha256Hex(jpeg_);
};

TEST_P(RecipeAppsTest, BatchWritesOneArchivePerRecipeBesideTheMirroredTree) {
  PutRecipe("in/a.rci", "肉じゃが", jpeg_);
  PutRecipe("in/sub/b.rci", "a/b: (★)");
  MakeDir("out");
  const ChildResult result = Run({"--format", GetParam().name, "-o", "out", "in"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(Checked("out/" + Archive("a")), "肉じゃが\t肉じゃが\t" + photo_ + "\n");
  // The archive's own name has "/", ":", "(" and ")" replaced by "_", while the recipe inside
  // keeps its name unchanged.
  EXPECT_EQ(Checked("out/sub/" + Archive("b")), "a_b_ _★_\ta/b: (★)\t-\n");
}

TEST_P(RecipeAppsTest, BookHoldsEveryRecipeInBookOrderUnderNamesOfTheirOwn) {
  PutRecipe("in/1.rci", "カレー", jpeg_);
  PutRecipe("in/2.rci", "カレー");
  PutRecipe("in/3.rci", "　");  // blank: the file's stem
  PutRecipe("in/4.rci", "肉じゃが");
  PutRecipe("in/5.rci", "肉ジャガ", jpeg_);
  Put("in/6.rci", "not a recipe file");
  const ChildResult result =
      Run({"--format", GetParam().name, "--book", Archive("book"), "-q", "in"});
  EXPECT_EQ(result.exit_status, 1) << "a file was skipped: " << result.err;
  // A name already taken gets a number: the second カレー becomes "カレー 2". 肉ジャガ is numbered too,
  // since it differs from 肉じゃが only in hiragana against katakana and the two count as one name.
  // The skipped sixth file leaves no entry.
  EXPECT_EQ(Checked(Archive("book")), "カレー\tカレー\t" + photo_ + "\n" + "カレー 2\tカレー\t-\n" +
                                          "3\t3\t-\n" + "肉じゃが\t肉じゃが\t-\n" +
                                          "肉ジャガ 2\t肉ジャガ\t" + photo_ + "\n");
}

TEST_P(RecipeAppsTest, SameRecipesGiveTheSameBytesWithAnyNumberOfJobs) {
  // Eight recipes of one name make the numbering depend on order, so jobs that finished out of
  // turn would show in the bytes.
  for (int i = 0; i < 8; ++i) PutRecipe("in/" + std::to_string(i) + ".rci", "同じ", jpeg_);
  ASSERT_EQ(Run({"--format", GetParam().name, "--book", Archive("j1"), "-j1", "in"}).exit_status,
            0);
  ASSERT_EQ(Run({"--format", GetParam().name, "--book", Archive("j4"), "-j4", "in"}).exit_status,
            0);
  EXPECT_EQ(Read(Archive("j1")), Read(Archive("j4")));
}

TEST_P(RecipeAppsTest, APhotographEndsAtItsEndMarker) {
  // The picture field declares bytes after the JPEG's end: they are never
  // written.
  PutRecipe("in/a.rci", "肉じゃが", jpeg_ + std::string(5000, '\x55'));
  MakeDir("out");
  const ChildResult result = Run({"--format", GetParam().name, "-o", "out", "in"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // photo_ is the digest of jpeg_ without the 5000 bytes added, so one byte too many would change
  // it.
  EXPECT_EQ(Checked("out/" + Archive("a")), "肉じゃが\t肉じゃが\t" + photo_ + "\n");
}

TEST_P(RecipeAppsTest, AFailedWriteLeavesTheOldArchiveAndCountsAsFailed) {
  // A larger picture than jpeg_, meant to take the archive past the size limit set below.
  PutRecipe("in/a.rci", "肉じゃが", MakeJpeg(256, 256, 3));
  Put("out/" + Archive("a"), "old archive");
  // Options only prepares the run, which leaves room to set the limit before RunChild starts it.
  ProgramRun run = Options({"--format", GetParam().name, "-o", "out", "in"});
  run.setup.file_size_limit = 2048;
  const ChildResult result = RunChild(run);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("rci2prc: out/" + Archive("a") + ": "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("(File too large)"), std::string::npos) << result.err;
  // The earlier contents must survive whole, so output may not be written straight over an
  // existing archive.
  EXPECT_EQ(Read("out/" + Archive("a")), "old archive");
}

TEST_P(RecipeAppsTest, TheBundledExamplesPassTheChecker) {
  const ChildResult result = Run({"--format", GetParam().name, "--book", Archive("examples"), "-q",
                                  std::string(M2L_SOURCE_DIR) + "/examples"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string lines = Checked(Archive("examples"));
  // The checker prints one line per recipe, so this is the number of recipes in examples; adding
  // one there means changing it here.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AppFormat; otherwise a failure shows the parameter as raw bytes.
void PrintTo(const AppFormat& format, std::ostream* out) { *out << format.name; }

// The lambda's result becomes part of the test name, so a format's name must be unique here and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, RecipeAppsTest,
                         ::testing::Values(AppFormat{"nextcloud", ".zip"},
                                           AppFormat{"paprika", ".paprikarecipes"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rci2prcFixture, PaprikaBookTakesItsFormatFromTheExtension) {
  RciRecipe recipe;
  recipe.DishName = Sjis("豚汁");
  Put("in/a.rci", BuildRciFile(recipe));
  // With no --format, only the extension .paprikarecipes can select the format.
  const ChildResult result = Run({"--book", "all.paprikarecipes", "-q", "in"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const ChildResult checked =
      RunChild({{kChecker, "paprika", Abs("all.paprikarecipes").string()}, {}});
  EXPECT_EQ(checked.exit_status, 0) << checked.err;
  EXPECT_EQ(checked.out, "豚汁\t豚汁\t-\n");
}

}  // namespace
}  // namespace m2l::test
