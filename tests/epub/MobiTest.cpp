// calibre makes a MOBI file of a large EPUB cookbook with its index (the
// navigation lists the dishes only, which calibre can index), and the MOBI's
// table of contents, read back through calibre, lists every dish. Of the
// run's minute or so, calibre takes most; the book itself, seconds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EpubTestSupport.h"
#include "epub/EpubConversion.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RciWriter.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

constexpr const char* kEbookConvert = "/usr/bin/ebook-convert";
constexpr int kBookRecipes = 1500;
constexpr const char* kIndexFailure = "Failed to generate MOBI index";

std::string DishName(int i) { return "献立" + std::to_string(10000 + i).substr(1); }

// A recipe with every section, as a collection holds many.
std::string RecipeBytes(int i) {
  RciRecipe r;
  r.DishName = Sjis(DishName(i));
  r.CatchPhrase = Sjis("家庭の味");
  r.Genre = static_cast<std::uint8_t>(i % 14);
  r.CostFlag = 0, r.Cost = static_cast<std::uint16_t>(100 + i);
  r.Servings = static_cast<std::uint8_t>(i % 8);
  r.Entries = {
      Material(Sjis("鶏もも肉"), Sjis("２枚")), Material(Sjis("玉ねぎ"), Sjis("１個")),
      CondimentGroup(Sjis("たれ"), {Sjis("しょうゆ\r\nみりん")}, {Sjis("大さじ２\r\n大さじ１")})};
  r.Steps = {{Sjis("切る。")}, {Sjis("焼く。\r\nたれを絡める。")}};
  r.AdditionalFlag = 1;
  r.Additional = {Sjis("お弁当にも。")};
  return BuildRciFile(r);
}

ChildSetup CalibreSetup(const ScratchDir& dir) {
  ChildSetup setup;
  setup.cwd = dir.Path().string();
  setup.env = {"HOME=" + dir.Path().string(),
               "CALIBRE_CONFIG_DIRECTORY=" + (dir.Path() / "calibre-config").string()};
  setup.time_limit_seconds = 600;
  return setup;
}

TEST(MobiTest, CalibreIndexesABookOf1500RecipesAndItsContentsListEveryDish) {
  if (access(kEbookConvert, X_OK) != 0)
    GTEST_SKIP() << kEbookConvert << " is not installed (Debian's calibre)";
  ScratchDir dir;
  std::vector<EpubBookRecipe> book;
  TRecipeManagement recipe;
  const std::string file = dir.Write("r.rci", "");
  for (int i = 0; i < kBookRecipes; ++i) {
    WriteFileBytes(file, RecipeBytes(i));
    ASSERT_TRUE(recipe.LoadFromFile(file)) << i;
    book.push_back(MakeEpubBookRecipe(recipe, file));
  }
  const std::string identifier = "urn:uuid:00000000-0000-5000-8000-000000000000";
  dir.Write("book.epub", BuildBookEpub(book, "レシピ集", identifier, 1700000000));

  // An index that cannot be made is only a warning: the log says it.
  ChildResult mobi = RunChild(CalibreSetup(dir), {kEbookConvert, "book.epub", "book.mobi"});
  ASSERT_EQ(mobi.exit_status, 0) << mobi.out << mobi.err;
  EXPECT_EQ((mobi.out + mobi.err).find(kIndexFailure), std::string::npos) << mobi.out << mobi.err;

  // Converted back as an open e-book folder (calibre's quickest output that
  // keeps the table of contents: EPUB output took 20 times as long).
  ChildResult back = RunChild(CalibreSetup(dir), {kEbookConvert, "book.mobi", "back.oeb"});
  ASSERT_EQ(back.exit_status, 0) << back.out << back.err;
  std::vector<std::string> dishes;
  for (const std::string& text :
       ElementTexts(ReadFileBytes((dir.Path() / "back.oeb" / "toc.ncx").string()), "text")) {
    if (text.starts_with("献立")) dishes.push_back(text);
  }
  ASSERT_EQ(dishes.size(), static_cast<std::size_t>(kBookRecipes));
  EXPECT_EQ(dishes.front(), DishName(0));
  EXPECT_EQ(dishes.back(), DishName(kBookRecipes - 1));
}

}  // namespace
}  // namespace m2l::test
