// rci2prc --book run as a process on recipe files made in scratch folders;
// the books are compared with the one the book builder makes in process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/Book.h"
#include "epub/EpubConversion.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/cli/Rci2prcFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/RciWriter.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

// Adds the expected side of the comparisons: a test runs the program on files in the scratch
// folder, then has Expected build the same book from the same files in this process and compares
// the bytes.
class BookTest : public Rci2prcFixture {
 protected:
  // The book the builder makes of these files (paths as given to rci2prc,
  // relative to the scratch folder), dated kTestEpoch.
  std::string Expected(const std::vector<std::string>& files, bool compress = true,
                       const std::string& name = DefaultBookName()) const {
    std::vector<BookRecipe> book;
    for (const std::string& file : files) {
      TRecipeManagement recipe;
      // A relative name is looked up in the scratch folder, but MakeBookRecipe below still gets it
      // as the command line had it. Absolute names, such as those of the example files, are loaded
      // as they are.
      fs::path path = fs::path(file).is_absolute() ? fs::path(file) : Abs(file);
      // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function that
      // returns a string cannot do.
      EXPECT_TRUE(recipe.LoadFromFile(path.string())) << file;
      book.push_back(MakeBookRecipe(recipe, file));
    }
    // The fixed clock makes the result repeatable; with the time of day in it, two builds of one
    // book could differ.
    return BuildBookDatabase(std::move(book), name, compress, FixedClock(kTestEpoch));
  }
};

// Both runs write book.prc, so the second also shows that an existing book is replaced.
TEST_F(BookTest, ExamplesMakeTheBuildersBookCompressedOrNot) {
  for (bool compress : {true, false}) {
    std::vector<std::string> args = {"--book", "book.prc", ExamplesFolder().string()};
    if (!compress) args.insert(args.begin(), "--no-compress");
    ChildResult run = Run(args);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rci2prc: 4 converted, 0 skipped, 0 failed\n");
    const std::string book = Read("book.prc");
    EXPECT_EQ(book, Expected(ExampleFiles(), compress)) << compress;
    EXPECT_EQ(ReadPalmDocName(book), Sjis("レシピ集"));
  }
  // One entry after two runs: the second book took the first one's place, and no temporary file
  // stayed beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.Path()), {}), 1) << "the book alone";
}

// Eight inputs, each with its own fate: z.rci, d/1.rci and d/4.rci go into the book, three are
// skipped and two fail. One bad file costs the run its zero exit status but not the book.
TEST_F(BookTest, BadFilesAreReportedAndTheBookHoldsTheRestInOrder) {
  Put("d/1.rci", RecipeFile("一"));
  Put("d/2.rci", DamagedRecipeFile(Damage::kWrongSignature));
  Put("d/3.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  Put("d/4.rci", RecipeFile("四"));
  // The content is a good recipe, so the name alone is the reason for the skip.
  Put("notes.txt", RecipeFile("五"));
  Put("z.rci", RecipeFile("六"));
  // Opening a FIFO for reading waits for a writer, and none comes here; the program has to see
  // that it is no regular file.
  ASSERT_EQ(mkfifo(Abs("d/5.rci").c_str(), 0644), 0);  // must not block the run
  ChildResult run = Run({"-j1", "--book=my book", "z.rci", "d", "notes.txt", "missing.rci"});
  EXPECT_EQ(run.exit_status, 1);
  // The lines about the arguments themselves come first, though notes.txt and missing.rci stand
  // last on the command line; those found while loading follow in the files' order.
  const std::vector<std::string> lines = {
      "rci2prc: notes.txt: skipped: not a recipe file name\n",
      "rci2prc: missing.rci: cannot open file missing.rci (No such file or directory)\n",
      "rci2prc: d/2.rci: skipped: not a recipe file\n",
      "rci2prc: d/3.rci: skipped: " + SkipReason(Damage::kBlock2Cut) + "\n",
      "rci2prc: d/5.rci: cannot open file d/5.rci (not a regular file)\n",
  };
  EXPECT_EQ(run.err, Joined(lines) +
                         "rci2prc: 3 converted, 3 skipped (1 not a recipe file name, 1 not a "
                         "recipe file, 1 damaged), 2 failed\n" +
                         Recap(lines));
  // The arguments' order holds, not the alphabet's: z.rci was named before the folder d.
  EXPECT_EQ(Read("my book"), Expected({"z.rci", "d/1.rci", "d/4.rci"}));
}

// The one input is damaged, so each run ends with an empty book. That is tried over an existing
// file, with a new name and with --print, and none of them may touch the disk.
TEST_F(BookTest, NoRecipeLeftWritesNothingAndKeepsAnOldBook) {
  Put("d/3.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  Put("old.prc", "an old book");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--book", "old.prc", "d"},
        std::vector<std::string>{"--book", "new.prc", "d"},
        std::vector<std::string>{"--book", "new.prc", "--print", "d"}}) {
    ChildResult run = Run(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    const std::string damaged =
        "rci2prc: d/3.rci: skipped: " + SkipReason(Damage::kBlock2Cut) + "\n";
    // args[1] is the book's name, as --book comes first in each of the three lists.
    EXPECT_EQ(run.err, damaged + "rci2prc: no recipe for the book; " + args[1] +
                           " not written\n"
                           "rci2prc: 0 converted, 1 skipped (1 damaged), 0 failed\n" +
                           Recap({damaged}));
  }
  EXPECT_EQ(Read("old.prc"), "an old book");
  EXPECT_FALSE(Exists("new.prc"));
}

TEST_F(BookTest, TitleIsTheDatabaseNameCutToFit) {
  Put("a.rci", RecipeFile("一"));
  ChildResult run = Run({"--book", "b.prc", "--title", "週末のごはん", "a.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The title is given in UTF-8 but stored in Shift-JIS, so the expected name is converted before
  // the comparison.
  EXPECT_EQ(Read("b.prc"), Expected({"a.rci"}, true, Sjis("週末のごはん")));
  // 16 two-byte characters: the sixteenth does not fit.
  run = Run({"--book", "b.prc", "--title=おばあちゃんの台所から季節のおかずと甘味", "a.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Fifteen two-byte characters take 30 bytes. A Palm database name has 32 bytes with its closing
  // NUL, so one usable byte is left, and half a character must not fill it.
  EXPECT_EQ(ReadPalmDocName(Read("b.prc")), Sjis("おばあちゃんの台所から季節のお"));
}

// Runs one test for each UsageCase: a command line to be refused, with the message expected for
// it.
class BookUsageTest : public BookTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(BookUsageTest, IsExitStatusTwoAndWritesNothing) {
  Put("a.rci", RecipeFile("一"));
  // The folder exists so that the case with -o is refused for combining the two options and not
  // for a missing folder.
  fs::create_directory(Abs("out"));
  ChildResult run = Run(GetParam().args);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("rci2prc: " + std::string(GetParam().message) +
                                  "\nTry 'rci2prc --help' for more information.\n"))
      << run.err;
  EXPECT_FALSE(Exists("b.prc"));
  // Cases without --book would otherwise be plain conversions, so the output of a.rci under its
  // own name is looked for too.
  EXPECT_FALSE(Exists("a.prc"));
  EXPECT_TRUE(fs::is_empty(Abs("out")));
}

// The last argument turns a case's name into part of the test's name, so names must be unique and
// hold letters, digits or underscores, as gtest demands. The message of a case is compared from
// its start, right after the program's name, so it has to be the first thing reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookUsageTest,
    ::testing::Values(
        UsageCase{"WithOutput",
                  {"--book", "b.prc", "-o", "out", "a.rci"},
                  "--book cannot be used with -o"},
        UsageCase{"StandardOutput",
                  {"--book", "-", "a.rci"},
                  "--book - is not a file; use --print for the book's text"},
        UsageCase{"Empty", {"--book=", "a.rci"}, "empty book file name"},
        UsageCase{"WithoutValue", {"a.rci", "--book"}, "option '--book' needs a value"},
        UsageCase{"TitleWithoutBook", {"--title", "本", "a.rci"}, "--title needs --book"},
        UsageCase{"TitleWithoutShiftJis",
                  {"--book", "b.prc", "--title", "カレー🍛", "a.rci"},
                  "the title 'カレー🍛' has no Shift-JIS form"},
        UsageCase{"TitleNotUtf8",
                  {"--book", "b.prc", "--title", "\xff\x1b", "a.rci"},
                  "the title '\\xff\\x1b' has no Shift-JIS form"},
        UsageCase{"TitleEmpty", {"--book", "b.prc", "--title=", "a.rci"}, "the title is blank"},
        UsageCase{"TitleBlank",
                  {"--book", "b.prc", "--title", " \t\xE3\x80\x80", "a.rci"},
                  "the title is blank"},
        UsageCase{"EpubTitleBlank",
                  {"--format=epub", "--book", "b.epub", "--title", " ", "a.rci"},
                  "the title is blank"},
        UsageCase{"NoPath", {"--book", "b.prc"}, "no PATH given"},
        UsageCase{"FormatAgainstItsName",
                  {"--format", "prc", "--book", "b.epub", "a.rci"},
                  "--format prc cannot write the book b.epub, whose name says epub"},
        UsageCase{"ArchiveWithoutFormat",
                  {"--book", "b.zip", "a.rci"},
                  "a .zip book needs --format nextcloud"},
        UsageCase{"GroupWithoutBook", {"--group", "genre", "a.rci"}, "--group needs --book"},
        UsageCase{"GroupEpubWithoutBook",
                  {"--format=epub", "--group=genre", "a.rci"},
                  "--group needs --book"},
        UsageCase{"GroupByAnotherField",
                  {"--book", "b.prc", "--group", "author", "a.rci"},
                  "unknown grouping 'author' (genre)"},
        UsageCase{"GroupInCapitals",
                  {"--book", "b.prc", "--group=Genre", "a.rci"},
                  "unknown grouping 'Genre' (genre)"},
        UsageCase{"GroupWithoutValue",
                  {"a.rci", "--book", "b.prc", "--group"},
                  "option '--group' needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

// One way to name a book, with the file that must appear and the format it must have.
struct BookNameCase {
  const char* name;
  std::vector<std::string> args;  // before the recipe file
  const char* book;
  bool epub;  // an EPUB (a ZIP archive), else a PalmDoc database
};

// Runs one test for each BookNameCase; a.rci is added after the case's own arguments.
class BookNameTest : public BookTest, public ::testing::WithParamInterface<BookNameCase> {};

// The book's format follows its name, or --format where the name says
// none.
TEST_P(BookNameTest, WritesTheFormatItsNameSays) {
  const BookNameCase& c = GetParam();
  Put("a.rci", RecipeFile("一"));
  std::vector<std::string> args = c.args;
  args.push_back("a.rci");
  ChildResult run = Run(args);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string book = Read(c.book);
  if (c.epub) {
    // The signature of a ZIP archive is enough to tell the format here;
    // GroupGenreOrdersTheBookByGenre compares a whole EPUB.
    EXPECT_TRUE(book.starts_with("PK\x03\x04")) << c.book;
  } else {
    EXPECT_EQ(book, Expected({"a.rci"})) << c.book;
  }
}

// Capitals in the extension do not matter, and a name such as guess.txt falls back to PalmDoc.
// b.zip works here because --format is given; without it the name is a usage error, as the case
// ArchiveWithoutFormat shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookNameTest,
    ::testing::Values(
        BookNameCase{"Epub", {"--book", "b.epub"}, "b.epub", true},
        BookNameCase{"EpubInCapitals", {"--book", "b.EPUB"}, "b.EPUB", true},
        BookNameCase{"Prc", {"--book", "b.prc"}, "b.prc", false},
        BookNameCase{"Pdb", {"--book", "b.pdb"}, "b.pdb", false},
        BookNameCase{"OtherIsPalmDoc", {"--book", "guess.txt"}, "guess.txt", false},
        BookNameCase{"FormatAgreeing", {"--format", "epub", "--book", "b.epub"}, "b.epub", true},
        BookNameCase{
            "FormatForAnotherName", {"--format", "epub", "--book", "b.zip"}, "b.zip", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --group genre orders either book by genre (the table's order, a genre
// outside it last, the files' order within a genre), whatever the threads.
TEST_F(BookTest, GroupGenreOrdersTheBookByGenre) {
  // Genres 13 and 200 lie outside the table and share the last place, so c.rci (200) stays before
  // f.rci (13): their numbers are not compared. b.rci and d.rci, both 0, keep their order as well.
  const std::pair<const char*, std::uint8_t> files[] = {{"a.rci", 3}, {"b.rci", 0},  {"c.rci", 200},
                                                        {"d.rci", 0}, {"e.rci", 12}, {"f.rci", 13}};
  for (const auto& [file, genre] : files) {
    RciRecipe r;
    r.DishName = Sjis(std::string("料理") + file);
    r.Genre = genre;
    Put(std::string("coll/") + file, BuildRciFile(r));
  }
  const std::vector<std::string> order = {"coll/b.rci", "coll/d.rci", "coll/a.rci",
                                          "coll/e.rci", "coll/c.rci", "coll/f.rci"};
  // Six threads for six files let the loads finish in any order, which must not show in the book.
  for (const char* jobs : {"-j1", "-j6"}) {
    ChildResult run = Run({jobs, "-q", "--book", "b.prc", "--group", "genre", "coll"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Read("b.prc"), Expected(order)) << jobs;

    // The same grouping for an EPUB, with the options in their '=' form.
    run = Run({jobs, "-q", "--format=epub", "--book", "b.epub", "--group=genre", "coll"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> paths;
    std::vector<EpubBookRecipe> book;
    TRecipeManagement recipe;
    for (const std::string& file : order) {
      paths.push_back(Abs(file).string());
      ASSERT_TRUE(recipe.LoadFromFile(paths.back()));
      book.push_back(MakeEpubBookRecipe(recipe, paths.back()));
    }
    // The identifier is made from the title and the recipes, so it needs the list complete and in
    // its final order before the book is built.
    const std::string identifier = BookIdentifier("レシピ集", book);
    EXPECT_EQ(Read("b.epub"), BuildBookEpub(book, "レシピ集", identifier, kTestEpoch,
                                            BookNavigation::kDishesByGenre))
        << jobs;
  }
}

// Copies of one recipe (the same bytes loaded, whatever follows them in the
// file) go into either book once, at the first one's place, with one line
// each; the exit status stays as the rest makes it.
TEST_F(BookTest, SameRecipeTwiceGoesInOnceWithALine) {
  const std::string a = RecipeFile("一");
  Put("coll/a.rci", a);
  Put("coll/b.rci", RecipeFile("二"));
  Put("coll/backup/a.rci", a);
  Put("coll/c.rci", a + "trailing bytes");
  // Four threads may load a copy before its original, yet the lines must name coll/a.rci as the
  // one kept.
  for (const char* book : {"b.prc", "b.epub"}) {
    ChildResult run = Run({"-j4", "--book", book, "coll"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Four files, two converted: the copies get their lines but are in none of the three counts,
    // and so there is no recap and the status is 0.
    EXPECT_EQ(run.err,
              "rci2prc: coll/backup/a.rci: skipped: the same recipe as coll/a.rci\n"
              "rci2prc: coll/c.rci: skipped: the same recipe as coll/a.rci\n"
              "rci2prc: 2 converted, 0 skipped, 0 failed\n")
        << book;
  }
  EXPECT_EQ(Read("b.prc"), Expected({"coll/a.rci", "coll/b.rci"}));
}

// Thirty files in three folders, some damaged and of uneven length, are named by overlapping
// arguments and converted with one thread and with eight. Book and messages must be the same both
// times.
TEST_F(BookTest, SameFileOnceAtItsFirstPlaceAndParallelEqualsSerial) {
  for (int i = 0; i < 30; ++i) {
    std::string rel = "coll/" + std::to_string(i % 3) + "/r" + std::to_string(10 + i) + ".rci";
    // True for 6, 13, 20 and 27: four damaged files. The other 26 and first.rci make the 27
    // recipes of the book.
    if (i % 7 == 6) {
      Put(rel, DamagedRecipeFile(Damage::kBlock2Cut));
    } else {
      // Lengths from 0 to 28000 bytes make some loads slower than others, so that eight threads
      // are likely to finish out of order.
      Put(rel, RecipeFile("料理" + std::to_string(i),
                          {.text_bytes = static_cast<std::size_t>(i % 5) * 7000}));
    }
  }
  Put("first.rci", RecipeFile("最初"));
  fs::create_hard_link(Abs("first.rci"), Abs("coll/1/linked.rci"));
  // coll/0/r10.rci is reached through coll, by its own name with a leading ./ and through coll/0/.
  // The damaged files 6 and 27 are in coll/0 as well, and must be counted once although two
  // arguments lead to them.
  const std::vector<std::string> args = {"first.rci", "coll", "./coll/0/r10.rci", "coll/0/"};
  std::string books[2];
  std::string errs[2];
  const char* jobs[2] = {"-j1", "-j8"};
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> run_args = {jobs[k], "--book", "b.prc"};
    run_args.insert(run_args.end(), args.begin(), args.end());
    ChildResult run = Run(run_args);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    // A search and not a full comparison, as the lines for the four damaged files come before the
    // summary and the recap after it.
    EXPECT_NE(run.err.find("rci2prc: 27 converted, 4 skipped (4 damaged), 0 failed\n"
                           "rci2prc: skipped or failed:\n"),
              std::string::npos)
        << run.err;
    books[k] = Read("b.prc");
    errs[k] = run.err;
  }
  EXPECT_EQ(books[0], books[1]);
  EXPECT_EQ(errs[0], errs[1]) << "the lines in the files' order";
  const std::string text = ReadPalmDocText(books[0]);
  // first.rci and its link are one file, at its first place; coll/0/r10.rci
  // is reached three times and goes in once.
  EXPECT_TRUE(text.starts_with("#!Lekto index 27\n29:.." + Sjis("最初") + "\n"))
      << SjisToUtf8(text.substr(0, 40));
  // Counts entries of the form seen in the first index line, so that the dish's name in the
  // recipe's own text does not add to the number.
  int dishes = 0;
  for (std::size_t at = text.find(Sjis(":..料理0\n")); at != std::string::npos;
       at = text.find(Sjis(":..料理0\n"), at + 1))
    ++dishes;
  EXPECT_EQ(dishes, 1);
}

TEST_F(BookTest, PrintShowsTheBooksTextAndWritesNoFile) {
  Put("a.rci", RecipeFile("一"));
  // 9000 bytes are more than two PalmDoc records of 4096, so the expected text has to be joined
  // across records.
  Put("b.rci", RecipeFile("二", {.text_bytes = 9000}));
  ChildResult run = Run({"--print", "--book", "b.prc", "a.rci", "b.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The book keeps Shift-JIS while the printed text is UTF-8, hence the conversion of what is read
  // back from the expected book.
  std::string expected = SjisToUtf8(ReadPalmDocText(Expected({"a.rci", "b.rci"})));
  EXPECT_EQ(run.out, expected);
  EXPECT_TRUE(run.out.starts_with("#!Lekto index 2\n"));
  EXPECT_EQ(run.out.find("==>"), std::string::npos) << "no header";
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_FALSE(Exists("b.prc"));
}

// Two targets that must be refused: a recipe that is also an input, which would be lost, and a
// folder.
TEST_F(BookTest, BookThatIsOneOfItsInputsOrAFolderIsNotWritten) {
  Put("a.rci", RecipeFile("一"));
  const std::string recipe = Read("a.rci");
  fs::create_directory(Abs("shelf"));
  ChildResult run = Run({"-q", "--book", "a.rci", "a.rci"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "rci2prc: a.rci: the book would replace one of its recipe files\n");
  // The same command without -q adds the summary and the recap to the refusal; the book itself
  // counts as the one failure.
  run = Run({"--book", "a.rci", "a.rci"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string refused = "rci2prc: a.rci: the book would replace one of its recipe files\n";
  EXPECT_EQ(run.err, refused + "rci2prc: 0 converted, 0 skipped, 1 failed\n" + Recap({refused}))
      << "refused before loading";
  EXPECT_EQ(Read("a.rci"), recipe);
  run = Run({"-q", "--book", "shelf", "a.rci"});
  EXPECT_EQ(run.exit_status, 1);
  // Just the start is compared, because the system's reason may follow.
  EXPECT_TRUE(run.err.starts_with("rci2prc: shelf: cannot create file shelf")) << run.err;
  // A folder as target does not mean a book inside it.
  EXPECT_TRUE(fs::is_empty(Abs("shelf")));
}

TEST_F(BookTest, HelpDescribesTheBookOptions) {
  ChildResult help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  for (const char* part :
       {"rci2prc --book FILE [--title TEXT]", "--book FILE", "--title TEXT", "レシピ集"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// The parameter is the number of the signal sent while recipes are being loaded.
class BookStopTest : public BookTest, public ::testing::WithParamInterface<int> {};

TEST_P(BookStopTest, SignalLeavesTheOldBookAndGivesTheSignalsStatus) {
  // Distinct files (a link would be the same file, kept once), enough of
  // them to be loading for a while after the second.
  const std::string bytes = RecipeFile("長い", {.text_bytes = 200000});
  // All 300 hold the same recipe, but a file has to be loaded before it can be known as a copy, so
  // the work is not cut short.
  for (int i = 0; i < 300; ++i) Put("long/r" + std::to_string(1000 + i) + ".rci", bytes);
  Put("book.prc", "an old book");
  ProgramRun options = Options({"-j1", "--book", "book.prc", "long"});
  // The watch has to stand before the process starts, or the first files could be opened unseen.
  FolderWatch watch(Abs("long"));
  Child process(options.setup, options.args);
  // The second opened recipe shows that loading is under way, with 298 files still to come for the
  // single thread.
  ASSERT_TRUE(watch.WaitForOpened(2, ".rci"));
  process.Signal(GetParam());
  ChildResult run = process.Wait();
  // No terminating signal: the program caught it, cleaned up and exited by itself, with 130 for
  // SIGINT (128 + 2) or 143 for SIGTERM (128 + 15).
  EXPECT_EQ(run.term_signal, 0);
  EXPECT_EQ(run.exit_status, 128 + GetParam());
  EXPECT_NE(run.err.find("rci2prc: interrupted by signal " + std::to_string(GetParam())),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Read("book.prc"), "an old book");
  // A partly written book under a hidden temporary name would show up here.
  for (const auto& entry : fs::directory_iterator(scratch_.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// The rename is the book's commit point: a signal that comes once the new
// book is in place changes nothing that is left to do, so the run reports
// what it did.
TEST_F(BookTest, SignalAfterTheBookIsInPlaceIsASuccess) {
  Put("a.rci", RecipeFile("一"));
  Put("b.rci", RecipeFile("二"));
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const char* format : {"prc", "epub"}) {
    SCOPED_TRACE(format);
    const std::string book = std::string("book.") + format;
    Put(book, "an old book");
    ProgramRun options = Options({"--format", format, "--book", book, "a.rci", "b.rci"});
    // The preloaded library is told the book's name, so the signal is tied to that rename and does
    // not depend on timing.
    options.setup.env.push_back("LD_PRELOAD=" M2L_BIN_DIR "/m2l_signal_after_rename.so");
    options.setup.env.push_back("M2L_SIGNAL_AFTER_RENAME=" + book);
    // The preloaded library comes before the sanitizers' runtime.
    options.setup.env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":verify_asan_link_order=0");
    ChildResult run = RunChild(options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The exact text leaves no room for a line about an interruption.
    EXPECT_EQ(run.err, "rci2prc: 2 converted, 0 skipped, 0 failed\n");
    EXPECT_NE(Read(book), "an old book");
  }
}

// Any signal but SIGINT is named Term, so a third one in the list would need a name of its own:
// gtest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Signals, BookStopTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Int" : "Term"; });

}  // namespace
}  // namespace m2l::test
