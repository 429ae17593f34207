/*
 * Makes the list of publications that the outside checkers go through. Listing a case only gives
 * it a name and a function; the recipe is loaded and its EPUB built when a test calls that
 * function with its scratch folder.
 */
#include "PublicationCases.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <span>

#include "OddRecipes.h"
#include "epub/EpubConversion.h"
#include "recipe/RciClass.h"
#include "tests/support/RecipeFiles.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

std::string RecipeEpub(const std::string& path) {
  TRecipeManagement recipe;
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(recipe.LoadFromFile(path)) << path;
  return BuildRecipeEpub(recipe, path, RecipeIdentifier(recipe), kCaseEpoch);
}

// A test name from a file name: letters, digits and "_" only.
std::string CaseName(std::string prefix, const std::string& file) {
  // "long-url.rci" with the prefix "odd_" becomes "odd_long_url". The cast matters because isalnum
  // is undefined for negative values, which bytes of a UTF-8 name can be.
  for (char c : fs::path(file).stem().string())
    prefix += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return prefix;
}

}  // namespace

std::vector<PublicationCase> PublicationCases() {
  std::vector<PublicationCase> cases;
  for (const std::string& file : ExampleFiles()) {
    cases.push_back(
        {CaseName("example_", file), [file](const ScratchDir&) { return RecipeEpub(file); }});
  }
  for (const EpubFixture& f : OddRecipes()) {
    // The fixture is captured by value, as the list it comes from is gone when the function runs.
    cases.push_back({CaseName("odd_", f.file), [f](const ScratchDir& dir) {
                       return RecipeEpub(dir.Write(f.file, f.bytes));
                     }});
  }
  cases.push_back({"book", [](const ScratchDir& dir) {
                     std::vector<std::string> paths = ExampleFiles();
                     for (const EpubFixture& f : OddRecipes())
                       paths.push_back(dir.Write(f.file, f.bytes));
                     TRecipeManagement recipe;
                     std::vector<EpubBookRecipe> book;
                     // One recipe object is loaded again for each path, so its book entry must be
                     // made before the next load.
                     for (const std::string& path : paths) {
                       EXPECT_TRUE(recipe.LoadFromFile(path)) << path;
                       book.push_back(MakeEpubBookRecipe(recipe, path));
                     }
                     return BuildBookEpub(book, "レシピ集", BookIdentifier("レシピ集", book),
                                          kCaseEpoch);
                   }});
  return cases;
}

}  // namespace m2l::test
