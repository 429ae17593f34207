/*
 * Runs the in-memory conversion, ConvertBytes for one file and MemoryBook for several, and holds
 * its bytes against what the path-based functions make of the same input. Files writes each input
 * to a scratch folder and keeps its bytes as well, so that both sides start from one source. A
 * result holds either the output's name and bytes or a SkippedFile with the reason, and As checks
 * which one it is and takes it out. Both sides get the same epoch, because their outputs are
 * compared byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/Book.h"
#include "convert/Conversion.h"
#include "convert/MemoryRun.h"
#include "epub/EpubConversion.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/TestEpoch.h"

namespace m2l {
namespace {

using test::Damage;
using test::kTestEpoch;

const OutputFormat& Prc() { return *FindOutputFormat("prc"); }
const OutputFormat& Epub() { return *FindOutputFormat("epub"); }

// The files of a test, written so that the file-based steps can be held
// against the ones over bytes.
struct Files {
  test::ScratchDir dir;
  // inputs and paths run in step: paths[i] is where the bytes of inputs[i] were written.
  std::vector<NamedBytes> inputs;
  std::vector<std::string> paths;

  void Add(const std::string& name, std::string bytes) {
    paths.push_back((dir.Path() / name).string());
    // A name may hold a folder, as in a/photo.rci, which has to exist before the file is written.
    std::filesystem::create_directories(std::filesystem::path(paths.back()).parent_path());
    test::WriteFileBytes(paths.back(), bytes);
    // Comes last because it moves bytes away.
    inputs.push_back({name, std::move(bytes)});
  }
};

// The recipe of the file at path, loaded into recipe.
const TRecipeManagement& Loaded(const std::string& path, TRecipeManagement& recipe) {
  // EXPECT rather than ASSERT, as ASSERT returns without a value and this function must return
  // one.
  EXPECT_TRUE(recipe.LoadFromFile(path));
  return recipe;
}

// With the wrong alternative the failure is recorded and std::get then throws, so the test stops
// there instead of comparing an empty value.
template <class Alternative>
Alternative As(MemoryResult result) {
  EXPECT_TRUE(std::holds_alternative<Alternative>(result));
  return std::get<Alternative>(std::move(result));
}

TEST(MemoryRunTest, OneFileGivesWhatTheFileBasedStepsWrite) {
  Files files;
  files.Add("a/photo.rci", test::RecipeFile("写真の料理", {.photo = true}));
  const FixedClock clock(kTestEpoch);
  TRecipeManagement loaded;
  const TRecipeManagement& recipe = Loaded(files.paths[0], loaded);
  for (bool compression : {true, false}) {
    const NamedBytes prc =
        As<NamedBytes>(ConvertBytes(files.inputs[0], Prc(), compression, kTestEpoch));
    // The folder is dropped and the extension replaced: a/photo.rci becomes photo.prc.
    EXPECT_EQ(prc.name, "photo.prc");
    EXPECT_EQ(prc.bytes, BuildRecipeDatabase(recipe, compression, clock)) << compression;
  }
  const NamedBytes epub = As<NamedBytes>(ConvertBytes(files.inputs[0], Epub(), true, kTestEpoch));
  EXPECT_EQ(epub.name, "photo.epub");
  EXPECT_EQ(epub.bytes,
            BuildRecipeEpub(recipe, files.inputs[0].name, RecipeIdentifier(recipe), kTestEpoch));
}

// Every format that the web page can ask for writes in memory what its
// writer puts into a file.
TEST(MemoryRunTest, EveryFormatInMemoryWritesWhatItsFileWriterWrites) {
  Files files;
  files.Add("photo.rci", test::RecipeFile("写真の料理", {.photo = true}));
  const FixedClock clock(kTestEpoch);
  TRecipeManagement recipe;
  Loaded(files.paths[0], recipe);
  int in_memory = 0;
  for (const OutputFormat& format : OutputFormats()) {
    if (format.memory == nullptr) continue;
    ++in_memory;
    for (bool compression : {true, false}) {
      const std::string path =
          (files.dir.Path() / ("out" + std::string(format.extension))).string();
      const WriteSettings settings{compression};
      format.write_recipe({recipe, files.paths[0], path, settings, clock, nullptr, nullptr});
      const NamedBytes made =
          As<NamedBytes>(ConvertBytes(files.inputs[0], format, compression, kTestEpoch));
      EXPECT_EQ(made.name, "photo" + std::string(format.extension));
      EXPECT_EQ(made.bytes, test::ReadFileBytes(path)) << format.name << compression;
    }
  }
  // Keeps the test from passing with nothing compared should the formats lose their memory
  // writers.
  EXPECT_GE(in_memory, 2);
}

TEST(MemoryRunTest, FilesThatGiveNoOutputSayWhyAsRci2prcDoes) {
  // The first case is refused for its name; the others have a recipe file name and are refused for
  // their contents, the damaged ones with DamageDetail's text in brackets.
  const struct {
    std::string name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"notes.txt", "text", "skipped: not a recipe file name"},
      {"empty.rci", test::DamagedRecipeFile(Damage::kEmpty), "skipped: not a recipe file"},
      {"cut.rci", test::DamagedRecipeFile(Damage::kBlock2Cut),
       "skipped: damaged recipe file (" + test::DamageDetail(Damage::kBlock2Cut) + ")"},
      {"photo.rci", test::DamagedRecipeFile(Damage::kBadPhoto),
       "skipped: damaged recipe file (" + test::DamageDetail(Damage::kBadPhoto) + ")"},
  };
  for (const auto& c : cases) {
    for (const OutputFormat* format : {&Prc(), &Epub()}) {
      const MemoryResult result = ConvertBytes({c.name, c.bytes}, *format, true, kTestEpoch);
      const SkippedFile skipped = As<SkippedFile>(result);
      EXPECT_EQ(skipped.name, c.name);
      EXPECT_EQ(skipped.why, c.why) << format->name;
      MemoryBook book(*format, true);
      const std::optional<SkippedFile> refused = book.Add({c.name, c.bytes});
      // Stops here when the file was accepted, because the next line dereferences the optional.
      ASSERT_TRUE(refused) << c.name;
      EXPECT_EQ(refused->why, c.why);
    }
  }
}

TEST(MemoryRunTest, BookGivesWhatTheFileBasedStepsWrite) {
  Files files;
  files.Add("one.rci", test::RecipeFile("一品目"));
  files.Add("bad.rci", test::DamagedRecipeFile(Damage::kBlock1PastEnd));
  files.Add("two.rci", test::RecipeFile("二品目", {.photo = true}));
  // The damaged bad.rci, at index 1, gives no recipe, so the expected book is made from the files
  // at 0 and 2.
  const std::vector<std::string> loaded = {files.paths[0], files.paths[2]};
  const std::string title = SjisToUtf8(DefaultBookName());
  // One object is loaded again for each file, so a book part must be made before the next load
  // replaces the recipe.
  TRecipeManagement recipe;

  for (bool compression : {true, false}) {
    MemoryBook book(Prc(), compression);
    for (const NamedBytes& input : files.inputs) book.Add(input);
    // Filled anew in each round, as the build below takes the vector by move.
    std::vector<BookRecipe> recipes;
    for (const std::string& path : loaded)
      recipes.push_back(MakeBookRecipe(Loaded(path, recipe), path));
    const NamedBytes made = As<NamedBytes>(book.Finish(kTestEpoch));
    EXPECT_EQ(made.name, title + ".prc");
    EXPECT_EQ(made.bytes, BuildBookDatabase(std::move(recipes), DefaultBookName(), compression,
                                            FixedClock(kTestEpoch)));
  }

  MemoryBook book(Epub(), true);
  for (const NamedBytes& input : files.inputs) book.Add(input);
  std::vector<EpubBookRecipe> recipes;
  recipes.push_back(MakeEpubBookRecipe(Loaded(loaded[0], recipe), files.inputs[0].name));
  // The indexes differ because loaded leaves out bad.rci: loaded[1] is the file of inputs[2].
  recipes.push_back(MakeEpubBookRecipe(Loaded(loaded[1], recipe), files.inputs[2].name));
  const NamedBytes made = As<NamedBytes>(book.Finish(kTestEpoch));
  EXPECT_EQ(made.name, title + ".epub");
  const std::string identifier = BookIdentifier(title, recipes);
  EXPECT_EQ(made.bytes, BuildBookEpub(recipes, title, identifier, kTestEpoch));
}

TEST(MemoryRunTest, BookOfNoRecipeIsNotMade) {
  for (const OutputFormat* format : {&Prc(), &Epub()}) {
    MemoryBook book(*format, true);
    book.Add({"notes.txt", "text"});
    const std::string name = SjisToUtf8(DefaultBookName()) + std::string(format->extension);
    // The refused file leaves the book empty, so Finish gives the reason in place of bytes, under
    // the name the book would have had.
    const SkippedFile skipped = As<SkippedFile>(book.Finish(kTestEpoch));
    EXPECT_EQ(skipped.name, name);
    EXPECT_EQ(skipped.why, "no recipe for the book; " + name + " not written");
  }
}

}  // namespace
}  // namespace m2l
