// The W3C validator epubcheck over the EPUBs of the bundled examples, of odd
// recipes and of a book: no error and no warning.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "OddRecipes.h"
#include "epub/EpubConversion.h"
#include "recipe/RciClass.h"
#include "support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr std::time_t kEpoch = 1700000000;
const fs::path kExamples = fs::path(M2L_SOURCE_DIR) / "examples";
constexpr const char* kEpubcheckJar = "/usr/share/java/epubcheck.jar";

// Debian's /usr/bin/epubcheck is the jar itself, which runs only where the
// kernel knows to hand jars to java; java -jar runs it everywhere.
std::string EpubcheckCommand() {
  static const std::string command = [] {
    int status = std::system("/usr/bin/epubcheck --version >/dev/null 2>&1");
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      return std::string("/usr/bin/epubcheck");
    }
    return std::string("java -jar ") + kEpubcheckJar;
  }();
  return command;
}

struct CheckResult {
  int status = -1;
  std::string output;
};

// path is a scratch file of ours, quoted for the shell.
CheckResult Epubcheck(const std::string& path) {
  CheckResult result;
  std::string command = EpubcheckCommand() + " '" + path + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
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

std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(kExamples))
    if (e.path().extension() == ".rci") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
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
