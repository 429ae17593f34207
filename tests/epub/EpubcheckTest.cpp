// The W3C validator epubcheck over the EPUBs of the bundled examples, of odd
// recipes and of a book: no error and no warning.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OddRecipes.h"
#include "epub/EpubConversion.h"
#include "recipe/RciClass.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kEpoch = 1700000000;
constexpr const char* kEpubcheck = "/usr/bin/epubcheck";
constexpr const char* kJava = "/usr/bin/java";
constexpr const char* kEpubcheckJar = "/usr/share/java/epubcheck.jar";

// Debian's /usr/bin/epubcheck is the jar itself, which runs only where the
// kernel knows to hand jars to java; java -jar runs it everywhere.
std::vector<std::string> EpubcheckCommand() {
  static const std::vector<std::string> command = [] {
    if (RunChild({}, {kEpubcheck, "--version"}).exit_status == 0) {
      return std::vector<std::string>{kEpubcheck};
    }
    return std::vector<std::string>{kJava, "-jar", kEpubcheckJar};
  }();
  return command;
}

struct CheckResult {
  int status = -1;  // -1 when the validator was killed
  std::string output;
};

CheckResult Epubcheck(const std::string& path) {
  std::vector<std::string> args = EpubcheckCommand();
  args.push_back(path);
  const ChildResult run = RunChild({}, args);
  return {run.exit_status, run.out + run.err};
}

// One publication to check: its name and how to make it from recipe files in
// a scratch folder.
struct CheckCase {
  std::string name;
  std::function<std::string(const ScratchDir&)> build;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

std::string RecipeEpub(const std::string& path) {
  TRecipeManagement recipe;
  EXPECT_TRUE(recipe.LoadFromFile(path)) << path;
  return BuildRecipeEpub(recipe, path, InputIdentifier(std::span(&path, 1)), kEpoch);
}

// A test name from a file name: letters, digits and "_" only.
std::string CaseName(std::string prefix, const std::string& file) {
  for (char c : fs::path(file).stem().string())
    prefix += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return prefix;
}

std::vector<CheckCase> Cases() {
  std::vector<CheckCase> cases;
  for (const std::string& file : ExampleFiles()) {
    cases.push_back(
        {CaseName("example_", file), [file](const ScratchDir&) { return RecipeEpub(file); }});
  }
  for (const EpubFixture& f : OddRecipes()) {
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
                     for (const std::string& path : paths) {
                       EXPECT_TRUE(recipe.LoadFromFile(path)) << path;
                       book.push_back(MakeEpubBookRecipe(recipe, path));
                     }
                     return BuildBookEpub(book, "レシピ集", InputIdentifier(paths), kEpoch);
                   }});
  return cases;
}

class EpubcheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(EpubcheckTest, ReportsNoErrorAndNoWarning) {
  ScratchDir dir;
  std::string epub = GetParam().build(dir);
  ASSERT_FALSE(epub.empty());
  std::string path = dir.Write("check.epub", epub);
  CheckResult result = Epubcheck(path);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("No errors or warnings detected."), std::string::npos)
      << result.output;
}

INSTANTIATE_TEST_SUITE_P(Publications, EpubcheckTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace m2l::test
