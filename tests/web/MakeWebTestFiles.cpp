// make_web_test_files DIR: the generated files that the web page's browser
// test gives the page beside the examples: recipes (with a photograph, with
// a text of several records), damaged files, a file that is no recipe file
// and one whose name is not a recipe file's.
#include <iostream>
#include <string>

#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_web_test_files DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  using m2l::test::RecipeFile;
  using m2l::test::WriteFileBytes;
  WriteFileBytes(dir + "/plain.rci", RecipeFile("卵焼き"));
  WriteFileBytes(dir + "/photo.rci", RecipeFile("写真の料理", {.photo = true}));
  WriteFileBytes(dir + "/long.rci", RecipeFile("長い料理", {.text_bytes = 20000}));
  WriteFileBytes(dir + "/random.rci",
                 RecipeFile("ばらばら", {.text_bytes = 9000, .compressible = false}));
  int n = 0;
  for (m2l::test::Damage damage : m2l::test::kDamages) {
    WriteFileBytes(dir + "/damaged-" + std::to_string(++n) + ".rci",
                   m2l::test::DamagedRecipeFile(damage));
  }
  WriteFileBytes(dir + "/notes.txt", "not a recipe\n");
  return 0;
}
