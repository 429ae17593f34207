// rci2prc run as a process on recipe files made in scratch folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Rci2prc.h"
#include "cli/Report.h"
#include "convert/Conversion.h"
#include "convert/FileWalk.h"
#include "epub/EpubConversion.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "recipe/RciClass.h"
#include "tests/cli/Rci2prcFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/ThreadStarters.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

// What a file line says of DamagedRecipeFile(Damage::kBlock2Cut), after its
// path.
const std::string kDamagedSkipped = ": skipped: " + SkipReason(Damage::kBlock2Cut) + "\n";

class Rci2prcTest : public Rci2prcFixture {
 protected:
  Rci2prcTest() {
    // Reachable by the unprivileged user of the permission test.
    fs::permissions(scratch_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
  }

  // Every file and link under rel (the whole scratch folder when empty),
  // relative to it, sorted.
  std::vector<std::string> Listing(const std::string& rel = "") const {
    std::vector<std::string> names;
    fs::path root = rel.empty() ? scratch_.Path() : Abs(rel);
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      // symlink_status looks at the link itself, so a link to a folder is listed by its name, and
      // the iterator does not descend into it either. Plain folders are left out; an empty one
      // therefore leaves no trace in a listing.
      if (!fs::is_directory(e.symlink_status()))
        names.push_back(e.path().lexically_relative(root).string());
    }
    // The iterator's order is unspecified. The sort compares bytes, so capitals come first:
    // "B.RCI" stands before "a.prc" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The database the conversion core builds for a recipe file, dated kTestEpoch.
  std::string Expected(const std::string& rel, bool compress = true) const {
    return ExpectedDatabase(Abs(rel).string(), compress);
  }

  // Dates the file rel `by` nanoseconds after the file that output reaches
  // (before it when negative). The clock the file system stamps with may
  // give an input and the output written just after it the same time,
  // which --update does not count as newer.
  void DateFrom(const std::string& rel, const std::string& output, std::int64_t by) const {
    struct stat reached {};
    ASSERT_EQ(::stat(Abs(output).c_str(), &reached), 0) << output;
    constexpr std::int64_t kNanoseconds = 1000000000;
    const std::int64_t at =
        std::int64_t{reached.st_mtim.tv_sec} * kNanoseconds + reached.st_mtim.tv_nsec + by;
    const timespec time{static_cast<time_t>(at / kNanoseconds),
                        static_cast<long>(at % kNanoseconds)};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, Abs(rel).c_str(), times, 0), 0) << rel;
  }
};

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Standard error is compared whole, so one stray line fails the test, and the listing shows that
// the database is the only file added. The quiet run then meets an existing a.prc, which must not
// cause a message or a failure.
TEST_F(Rci2prcTest, OneFileIsConvertedBesideItselfAsTheCoreBuildsIt) {
  Put("r/a.rci", RecipeFile("鶏の照り焼き", {.text_bytes = 20000, .photo = true}));
  ChildResult run = Run({"r/a.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "rci2prc: 1 converted, 0 skipped, 0 failed\n");
  EXPECT_EQ(Read("r/a.prc"), Expected("r/a.rci"));
  EXPECT_EQ(Listing("r"), (std::vector<std::string>{"a.prc", "a.rci"}));

  // Quiet: not even the summary.
  run = Run({"-q", "r/a.rci"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
}

// The EPUB takes the output-name rule with ".epub", beside the input or under
// -o, and is the publication the core builds; "--format prc" is the default.
TEST_F(Rci2prcTest, EpubFormatWritesTheCoresPublicationUnderTheOutputNameRule) {
  Put("r/a.b.rci", RecipeFile("鶏の照り焼き", {.photo = true}));
  Put("coll/sub/c.RCI", RecipeFile("豚汁"));
  MakeDir("out");
  ChildResult run = Run({"--format", "epub", "-q", "r/a.b.rci", "-o", "out", "coll"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  run = Run({"--format=epub", "-q", "r/a.b.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"coll/sub/c.RCI", "out/a.b.epub", "out/sub/c.epub",
                                                 "r/a.b.epub", "r/a.b.rci"}));
  auto expected = [this](const std::string& rel) {
    TRecipeManagement recipe;
    EXPECT_TRUE(recipe.LoadFromFile(Abs(rel).string())) << rel;
    std::string path = Abs(rel).string();
    return BuildRecipeEpub(recipe, path, RecipeIdentifier(recipe), kTestEpoch);
  };
  EXPECT_EQ(Read("out/a.b.epub"), expected("r/a.b.rci"));
  EXPECT_EQ(Read("r/a.b.epub"), expected("r/a.b.rci"));
  EXPECT_EQ(Read("out/sub/c.epub"), expected("coll/sub/c.RCI"));

  run = Run({"--format", "prc", "-q", "r/a.b.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Read("r/a.b.prc"), Expected("r/a.b.rci"));

  // The same input and SOURCE_DATE_EPOCH give the same bytes in any zone.
  for (const char* zone : {"TZ=UTC", "TZ=Asia/Tokyo"}) {
    ProgramRun options = Options({"--format=epub", "-q", "r/a.b.rci"});
    options.setup.env.push_back(zone);
    run = RunChild(options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Read("r/a.b.epub"), expected("r/a.b.rci")) << zone;
  }
}

// Every output carries the date SOURCE_DATE_EPOCH gives, in years of four
// digits: a value that is no such date is refused before anything is written.
TEST_F(Rci2prcTest, SourceDateEpochThatIsNoDateFrom1970To9999IsAUsageError) {
  Put("a.rci", RecipeFile("一"));
  const std::vector<std::string> before = Listing();
  const std::vector<std::vector<std::string>> commands = {
      {"a.rci"},
      {"--format", "epub", "a.rci"},
      {"--book", "book.prc", "a.rci"},
      {"--format", "epub", "--book", "book.epub", "a.rci"},
      {"-o", "missing", "a.rci"},
  };
  const struct {
    std::string value;
    std::string shown;
  } values[] = {
      {"253402300800", "253402300800"},  // the first second of 10000
      {"9223372036854775807", "9223372036854775807"},
      {"-1", "-1"},
      {"1e9", "1e9"},
      {"\x1b[2J", "\\x1b[2J"},
  };
  for (const auto& v : values) {
    for (const auto& command : commands) {
      SCOPED_TRACE(v.shown + " " + command.front());
      ProgramRun options = Options(command);
      options.setup.env = {"SOURCE_DATE_EPOCH=" + v.value};
      const ChildResult run = RunChild(options);
      EXPECT_EQ(run.exit_status, 2);
      EXPECT_EQ(run.err, "rci2prc: SOURCE_DATE_EPOCH=" + v.shown +
                             ": not a number of seconds from 1970 to the end of 9999 UTC\n");
      EXPECT_EQ(Listing(), before);
    }
  }
  // The last second of 9999 is a date.
  ProgramRun options = Options({"-q", "--format", "epub", "a.rci"});
  options.setup.env = {"SOURCE_DATE_EPOCH=253402300799"};
  EXPECT_EQ(RunChild(options).exit_status, 0);
  EXPECT_TRUE(Exists("a.epub"));
}

// Every format reads only the bytes a recipe declares: an EPUB's identifier
// is that of the bytes the load used, so a gigabyte of sparse tail after
// the recipe, or after its photograph's end, is never read and changes
// nothing.
TEST_F(Rci2prcTest, EpubOfARecipeWithBytesItDoesNotUseIsThatOfTheRecipe) {
  RciRecipe r;
  r.DishName = Sjis("豚汁");
  r.DishPhotoFlag = 1;
  const std::string jpeg = MakeJpeg(16, 8, 3);
  r.DishPhoto = {jpeg};
  Put("plain/a.rci", BuildRciFile(r));
  r.DishPhoto = {jpeg + std::string(5000, '\0')};
  Put("tail/a.rci", BuildRciFile(r));
  Put("sparse/a.rci", BuildRciFile(r));
  fs::resize_file(Abs("sparse/a.rci"), std::uintmax_t{1} << 30);
  for (const char* folder : {"plain", "tail", "sparse"}) {
    ChildResult run = Run({"--format=epub", "-q", std::string(folder) + "/a.rci"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
  }
  const std::string plain = Read("plain/a.epub");
  EXPECT_EQ(Read("tail/a.epub"), plain);
  EXPECT_EQ(Read("sparse/a.epub"), plain);
  EXPECT_NE(plain.find(jpeg), std::string::npos) << "the photograph, stored as it is";
}

// An EPUB cookbook: the files gathered as for a PalmDoc book, a bad one
// skipped, the rest in walk order as the core builds the book; the title as
// given, even one without a Shift-JIS form.
TEST_F(Rci2prcTest, EpubBookIsTheCoresBookOfTheFilesThatLoad) {
  Put("coll/b.rci", RecipeFile("豚汁", {.photo = true}));
  Put("coll/a.rci", RecipeFile("鶏の照り焼き"));
  Put("coll/c.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  ChildResult run =
      Run({"--format", "epub", "-q", "--book", "book.epub", "--title", "家のごはん 🍲", "coll"});
  EXPECT_EQ(run.exit_status, 1) << run.err;  // c.rci was skipped
  std::vector<std::string> paths = {Abs("coll/a.rci").string(), Abs("coll/b.rci").string()};
  std::vector<EpubBookRecipe> book;
  TRecipeManagement recipe;
  for (const std::string& path : paths) {
    ASSERT_TRUE(recipe.LoadFromFile(path));
    book.push_back(MakeEpubBookRecipe(recipe, path));
  }
  EXPECT_EQ(Read("book.epub"),
            BuildBookEpub(book, "家のごはん 🍲", BookIdentifier("家のごはん 🍲", book), kTestEpoch));

  run = Run({"--format=epub", "-q", "--book", "coll/a.rci", "coll"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(Read("coll/a.rci"), RecipeFile("鶏の照り焼き"));  // never its own input
}

// Both rounds write a.prc, so the second passes only if the uncompressed database has replaced the
// compressed one.
TEST_F(Rci2prcTest, CompressionChoiceGivesTheCoresDatabase) {
  Put("a.rci", RecipeFile("肉じゃが", {.text_bytes = 30000}));
  for (bool compress : {true, false}) {
    std::vector<std::string> args = {"a.rci"};
    if (!compress) args.insert(args.begin(), "--no-compress");
    ChildResult run = Run(args);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Read("a.prc"), Expected("a.rci", compress)) << compress;
  }
}

// A tree with recipe files of every letter case, other files, a folder whose
// name ends in .rci, links to a folder and to a file, and a FIFO.
class Rci2prcTreeTest : public Rci2prcTest {
 protected:
  // Six regular recipe files and one link to a recipe are to be converted: a, B, c, d, g, t and
  // the linked j. With notes.txt, e.rci.bak, norci, the two folder links and the FIFO, the tree
  // lists 13 names before a run, a number the print test relies on.
  Rci2prcTreeTest() {
    Put("tree/a.rci", RecipeFile("一"));
    Put("tree/B.RCI", RecipeFile("二"));
    Put("tree/sub/c.Rci", RecipeFile("三"));
    Put("tree/sub/deeper/d.rci", RecipeFile("四"));
    Put("tree/t.rci", RecipeFile("五"));
    Put("tree/f.rci/g.rci", RecipeFile("六"));
    Put("tree/notes.txt", "not a recipe");
    Put("tree/e.rci.bak", RecipeFile("七"));
    Put("tree/norci", RecipeFile("八"));
    Put("outside/h.rci", RecipeFile("九"));
    Put("outside/j.rci", RecipeFile("十"));
    // A relative link target is resolved from the folder that holds the link, hence "../outside"
    // from inside tree/. One of the two folder links ends in .rci, so that its name alone could
    // mislead the walk.
    fs::create_directory_symlink("../outside", Abs("tree/linked"));
    fs::create_directory_symlink("../outside", Abs("tree/linked.rci"));
    fs::create_symlink("../outside/j.rci", Abs("tree/j.rci"));
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does; a run
    // that opened p.rci in the plain way would hang.
    EXPECT_EQ(mkfifo(Abs("tree/p.rci").c_str(), 0644), 0);
  }
};

TEST_F(Rci2prcTreeTest, FolderWalkTakesRecipeNamesOnlyAndNeverBlocksOnAFifo) {
  ChildResult run = Run({"tree"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string fifo =
      "rci2prc: tree/p.rci: cannot open file tree/p.rci (not a regular file)\n";
  EXPECT_EQ(run.err, fifo + "rci2prc: 7 converted, 0 skipped, 1 failed\n" + Recap({fifo}));
  EXPECT_EQ(
      Listing("tree"),
      (std::vector<std::string>{
          "B.RCI",       "B.prc", "a.prc",     "a.rci",     "e.rci.bak",        "f.rci/g.prc",
          "f.rci/g.rci", "j.prc", "j.rci",     "linked",    "linked.rci",       "norci",
          "notes.txt",   "p.rci", "sub/c.Rci", "sub/c.prc", "sub/deeper/d.prc", "sub/deeper/d.rci",
          "t.prc",       "t.rci"}));
  EXPECT_EQ(Listing("outside"), (std::vector<std::string>{"h.rci", "j.rci"}));
  EXPECT_EQ(Read("tree/j.prc"), Expected("outside/j.rci"));
}

// The batch's walk reads the folders on the run's pool ahead of the walk:
// the same files in the same order, and the same lines, as one thread
// reading each folder when it gets there, also when no thread starts.
TEST_F(Rci2prcTreeTest, WalkOnAPoolFindsTheSameFilesInTheSameOrder) {
  MakeDir("empty");
  Put("tree/sub/deeper/deepest/k.rci", RecipeFile("十一"));
  // The list mixes what the walk must tell apart: a folder, a missing path, an empty folder, a
  // named recipe, a name that is no recipe, and a folder already covered by the first one.
  const std::vector<std::string> paths = {
      Abs("tree").string(),          Abs("missing").string(),        Abs("empty").string(),
      Abs("outside/h.rci").string(), Abs("tree/notes.txt").string(), Abs("tree/sub").string()};
  ThreadPool pool(4);
  ThreadPool no_threads(4, StartingOnly(0));
  // The first entry has no pool and gives the reference; the other two results are compared with
  // it.
  ThreadPool* const pools[] = {nullptr, &pool, &no_threads};
  const std::atomic<bool> stop{false};
  std::vector<std::string> found[std::size(pools)];
  std::string lines[std::size(pools)];
  for (std::size_t k = 0; k < std::size(pools); ++k) {
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    {
      // The inner block ends the reporter's life before its file is read back and closed.
      Reporter reporter(err, true, false);
      WalkPaths(
          paths, reporter, stop,
          [&](InputFile input) {
            // The path and kept_from are joined in one string, so a difference in either one shows
            // in the comparison.
            found[k].push_back(input.path + " " + std::to_string(input.kept_from));
          },
          pools[k]);
      reporter.Summary();
    }
    // C requires a repositioning between writing to a stream and reading from it; this one also
    // goes back to the start of the lines.
    std::rewind(err);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;) {
      lines[k].append(buffer, n);
    }
    std::fclose(err);
  }
  // Nine names under tree, the FIFO among them since the walk goes by name, then outside/h.rci,
  // then the three under tree/sub once more: 9 + 1 + 3 = 13. The walk itself does not drop
  // repeats; PlanOutputs does that later.
  EXPECT_EQ(found[0].size(), 13u);
  EXPECT_NE(lines[0].find("missing"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("empty"), std::string::npos) << lines[0];
  for (std::size_t k = 1; k < std::size(pools); ++k) {
    EXPECT_EQ(found[k], found[0]) << k;
    EXPECT_EQ(lines[k], lines[0]) << k;
  }
}

// The order is that of the bytes in each folder, with a subfolder taking its place among the
// files: B.RCI, a.rci, f.rci/, j.rci, sub/, t.rci. The FIFO p.rci cannot be printed and makes the
// status 1. The slash in "tree/" is not doubled in the headers.
TEST_F(Rci2prcTreeTest, PrintGoesInWalkOrderWithHeadersAsHeadWrites) {
  ChildResult run = Run({"--print", "tree/", "outside/h.rci"});
  EXPECT_EQ(run.exit_status, 1);
  std::string expected;
  for (const char* rel :
       {"tree/B.RCI", "tree/a.rci", "tree/f.rci/g.rci", "tree/j.rci", "tree/sub/c.Rci",
        "tree/sub/deeper/d.rci", "tree/t.rci", "outside/h.rci"}) {
    // A blank line parts two documents; none comes before the first.
    if (!expected.empty()) expected += "\n";
    // The expected text is read back out of the database that a conversion would write, so
    // printing must show the same document, merely in UTF-8.
    std::string text = ReadPalmDocText(Expected(rel));
    expected += "==> " + std::string(rel) + " <==\n" + SjisToUtf8(text);
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(Count(run.out, "\r"), 0);
  EXPECT_EQ(Listing("tree").size(), 13u) << "nothing written";
}

// Standard output is compared whole, so a header would fail the test. The search for the recipe's
// name guards against two texts that are equal only because both are empty.
TEST_F(Rci2prcTest, PrintOfOneDocumentHasNoHeader) {
  Put("a.rci", RecipeFile("豚汁"));
  ChildResult run = Run({"--print", "a.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, SjisToUtf8(ReadPalmDocText(Expected("a.rci"))));
  EXPECT_NE(run.out.find("料理名：豚汁\n"), std::string::npos);
  EXPECT_FALSE(Exists("a.prc"));
}

// A recipe's text is data: into a pipe or a file it goes as it is, but a
// terminal would act on its controls (retitle itself, clear the screen), so
// there they are shown escaped, as names are.
TEST_F(Rci2prcTest, PrintToATerminalEscapesTheTextsControls) {
  const std::string hostile = "\x1b]0;pwned\x07\x1b[2J豚汁\x7f";
  Put("a.rci", RecipeFile(hostile));
  Put("b.rci", RecipeFile("二"));
  const std::string raw = "料理名：" + hostile + "\n";
  const std::string shown = "料理名：\\x1b]0;pwned\\x07\\x1b[2J豚汁\\x7f\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } commands[] = {
      {"one recipe", {"--print", "a.rci"}},
      {"two recipes", {"--print", "a.rci", "b.rci"}},
      {"a book", {"--print", "--book", "x.prc", "a.rci", "b.rci"}},
  };
  for (const auto& c : commands) {
    for (const bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (terminal ? " to a terminal" : " into a pipe"));
      ProgramRun options = Options(c.args);
      options.setup.stdout_terminal = terminal;
      const ChildResult run = RunChild(options);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_NE(run.out.find(terminal ? shown : raw), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find('\x1b') != std::string::npos, !terminal);
      if (c.args.back() == "b.rci") {
        EXPECT_NE(run.out.find("料理名：二\n"), std::string::npos) << "the other text as it is";
      }
    }
  }
}

// A named file keeps only its own name, so named/n.rci becomes out/n.prc. A file found in a folder
// keeps its path below that folder, so coll/sub/deep/z.rci becomes out/sub/deep/z.prc, without
// "coll". The output folder is emptied between rounds, so that the spelling with a slash is tried
// from the same start.
TEST_F(Rci2prcTest, OutputFolderFlatForNamedFilesMirroredForFoldersPathsAsGiven) {
  Put("coll/x.rci", RecipeFile("一"));
  Put("coll/sub/y.rci", RecipeFile("二"));
  Put("coll/sub/deep/z.rci", RecipeFile("三"));
  Put("named/n.rci", RecipeFile("四"));
  for (const std::string dir : {"out", "out/"}) {
    fs::remove_all(Abs("out"));
    MakeDir("out");
    ChildResult run = Run({"-o", dir, "coll", "named/n.rci"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(Listing("out"),
              (std::vector<std::string>{"n.prc", "sub/deep/z.prc", "sub/y.prc", "x.prc"}));
    EXPECT_EQ(Read("out/sub/deep/z.prc"), Expected("coll/sub/deep/z.rci"));
  }
  EXPECT_FALSE(Exists("coll/x.prc"));
}

struct OutputFolderCase {
  const char* name;
  std::string dir;  // -o's value
  std::string line;
};

// GoogleTest finds this overload by the argument's type and shows the case by name in its messages
// instead of dumping the members.
void PrintTo(const OutputFolderCase& c, std::ostream* os) { *os << c.name; }

// Rci2prcTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class Rci2prcOutputFolderTest : public Rci2prcTest,
                                public ::testing::WithParamInterface<OutputFolderCase> {};

// -o DIR is checked once, before anything is converted: one line, no line
// per file, and nothing is created when DIR's parent is not there.
TEST_P(Rci2prcOutputFolderTest, ThatIsNoFolderIsOneLineAndNothingIsWritten) {
  const OutputFolderCase& c = GetParam();
  Put("coll/sub/y.rci", RecipeFile("二"));
  Put("n.rci", RecipeFile("四"));
  Put("file.txt", "not a folder");
  fs::create_symlink("gone", Abs("dangling"));
  const std::vector<std::string> before = Listing();
  for (const std::string option : {"-o", "--output="}) {
    // missing.rci would get a line of its own if the run went past the check of the folder. The
    // comparison with exactly one line therefore shows that the check comes first.
    std::vector<std::string> args = {"-j1", "n.rci", "coll", "missing.rci"};
    // The short option takes the folder as a separate argument, the long one joined by "=". Both
    // must lead to the same line.
    if (option == "-o") {
      args.insert(args.begin(), {"-o", c.dir});
    } else {
      args.insert(args.begin(), option + c.dir);
    }
    ChildResult run = Run(args);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.line + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Listing(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rci2prcOutputFolderTest,
    ::testing::Values(
        OutputFolderCase{"MissingBelowMissing", "a/b/", "rci2prc: a/b/: no such folder"},
        OutputFolderCase{"BelowAFile", "file.txt/sub", "rci2prc: file.txt/sub: no such folder"},
        OutputFolderCase{"DanglingLink", "dangling", "rci2prc: dangling: no such folder"},
        OutputFolderCase{"File", "file.txt", "rci2prc: file.txt: not a folder"},
        OutputFolderCase{"FileWithSlash", "file.txt/", "rci2prc: file.txt/: not a folder"},
        OutputFolderCase{"NameEscaped", "new\nline\x1b[2J/sub",
                         "rci2prc: new\\nline\\x1b[2J/sub: no such folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// A DIR that is not there is made when its parent is: one level, with the
// mode that mkdir(1) gives it.
TEST_F(Rci2prcTest, OutputFolderWhoseParentIsThereIsMade) {
  Put("n.rci", RecipeFile("四"));
  MakeDir("parent");
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const std::string dir : {"nowhere", "out/", "parent/out", "new\nline"}) {
    ChildResult run = Run({"-o", dir, "n.rci"});
    EXPECT_EQ(run.exit_status, 0) << dir << ": " << run.err;
    std::string named = dir;
    if (named.ends_with('/')) named.pop_back();
    EXPECT_EQ(Read(named + "/n.prc"), Expected("n.rci")) << dir;
    EXPECT_EQ(fs::status(Abs(named)).permissions(), static_cast<fs::perms>(0777 & ~mask)) << dir;
  }
}

TEST_F(Rci2prcTest, BadFilesAreReportedAndTheRestStillConverted) {
  Put("d/1.rci", RecipeFile("一"));
  Put("d/2.rci", DamagedRecipeFile(Damage::kWrongSignature));
  Put("d/3.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  Put("d/4.rci", RecipeFile("四"));
  Put("notes.txt", RecipeFile("五"));
  {
    TRecipeManagement recipe;
    LoadFailure reason;
    ASSERT_FALSE(recipe.LoadFromFile(Abs("d/3.rci").string(), &reason));
    ASSERT_TRUE(reason.Damaged());
  }
  ChildResult run = Run({"-j1", "d", "notes.txt", "missing.rci", "missing-folder"});
  EXPECT_EQ(run.exit_status, 1);
  // The walk's lines first, in argument order, then the conversions'; the
  // summary lists them all again.
  const std::vector<std::string> lines = {
      "rci2prc: notes.txt: skipped: not a recipe file name\n",
      "rci2prc: missing.rci: cannot open file missing.rci (No such file or directory)\n",
      "rci2prc: missing-folder: cannot open file missing-folder (No such file or directory)\n",
      "rci2prc: d/2.rci: skipped: not a recipe file\n",
      "rci2prc: d/3.rci" + kDamagedSkipped,
  };
  EXPECT_EQ(run.err, Joined(lines) +
                         "rci2prc: 2 converted, 3 skipped (1 not a recipe file name, 1 not a "
                         "recipe file, 1 damaged), 2 failed\n" +
                         Recap(lines));
  EXPECT_EQ(Listing("d"),
            (std::vector<std::string>{"1.prc", "1.rci", "2.rci", "3.rci", "4.prc", "4.rci"}));

  // With -q the file lines stay, the summary goes.
  run = Run({"-q", "d/3.rci"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "rci2prc: d/3.rci" + kDamagedSkipped);
}

// Nothing is skipped or failed, yet the warning alone makes the status 1. Both folder names end in
// .rci, and both are still entered as folders.
TEST_F(Rci2prcTest, FolderWithoutRecipeFilesIsAWarningEvenWhenNamedLikeOne) {
  Put("empty.rci/notes.txt", "x");
  Put("full.rci/a.rci", RecipeFile("一"));
  ChildResult run = Run({"-j1", "empty.rci", "full.rci"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "rci2prc: warning: empty.rci: no recipe file found\n"
            "rci2prc: 1 converted, 0 skipped, 0 failed\n");
  EXPECT_TRUE(Exists("full.rci/a.prc"));
}

TEST_F(Rci2prcTest, UnwritableOutputFolderFailsEachFileAndLeavesNothing) {
  Put("in/a.rci", RecipeFile("一"));
  Put("in/b.rci", RecipeFile("二"));
  MakeDir("locked");
  ProgramRun options = Options({"-j1", "-o", "locked", "in"});
  if (geteuid() == 0) {
    // Root writes anywhere: run as an unprivileged user, for whom the
    // root-owned folder is read-only.
    if (const std::string why = WhyNoUnprivilegedChild(); !why.empty()) GTEST_SKIP() << why;
    options.setup.unprivileged = true;
  } else {
    fs::permissions(Abs("locked"), fs::perms::owner_write, fs::perm_options::remove);
  }
  ChildResult run = RunChild(options);
  fs::permissions(Abs("locked"), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  const std::vector<std::string> lines = {
      "rci2prc: locked/a.prc: cannot create file locked/a.prc (Permission denied)\n",
      "rci2prc: locked/b.prc: cannot create file locked/b.prc (Permission denied)\n",
  };
  EXPECT_EQ(run.err, Joined(lines) + "rci2prc: 0 converted, 0 skipped, 2 failed\n" + Recap(lines));
  EXPECT_TRUE(Listing("locked").empty());
}

struct SameOutputCase {
  const char* name;
  std::vector<std::string> args;
  const char* owner;               // the input whose database out/x.prc holds; none: no out/x.prc
  std::vector<std::string> lines;  // in input order, each listed again below the summary
  int exit_status;
  const char* summary;
};

void PrintTo(const SameOutputCase& c, std::ostream* os) { *os << c.name; }

class Rci2prcSameOutputTest : public Rci2prcTest,
                              public ::testing::WithParamInterface<SameOutputCase> {};

TEST_P(Rci2prcSameOutputTest, FirstInputInArgumentOrderOwnsTheOutput) {
  const SameOutputCase& c = GetParam();
  Put("a/x.rci", RecipeFile("一"));
  Put("b/x.rci", RecipeFile("二"));
  Put("c/x.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  Put("d/x.rci", RecipeFile("四"));
  MakeDir("out");
  for (const char* jobs : {"-j1", "-j8"}) {
    fs::remove_all(Abs("out/x.prc"));
    std::vector<std::string> args = {jobs, "-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildResult run = Run(args);
    EXPECT_EQ(run.exit_status, c.exit_status) << jobs << run.err;
    if (c.owner != nullptr) {
      EXPECT_EQ(Read("out/x.prc"), Expected(c.owner)) << jobs;
      EXPECT_EQ(Listing("out"), std::vector<std::string>{"x.prc"});
    } else {
      EXPECT_TRUE(Listing("out").empty());
    }
    EXPECT_EQ(run.err, Joined(c.lines) + "rci2prc: " + c.summary + "\n" +
                           (c.lines.empty() ? "" : Recap(c.lines)))
        << jobs;
  }
}

std::string Refused(const std::string& later, const std::string& owner) {
  return "rci2prc: " + later + ": not converted: its output out/x.prc is the output of " + owner +
         "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rci2prcSameOutputTest,
    ::testing::Values(SameOutputCase{"LaterIsRefused",
                                     {"a/x.rci", "b/x.rci"},
                                     "a/x.rci",
                                     {Refused("b/x.rci", "a/x.rci")},
                                     1,
                                     "1 converted, 0 skipped, 1 failed"},
                      SameOutputCase{"LaterDamagedIsRefusedUnread",
                                     {"a/x.rci", "c/x.rci"},
                                     "a/x.rci",
                                     {Refused("c/x.rci", "a/x.rci")},
                                     1,
                                     "1 converted, 0 skipped, 1 failed"},
                      // The plan decides before loading: a damaged first input still owns
                      // the output, and nothing is written there.
                      SameOutputCase{
                          "DamagedFirstStillOwns",
                          {"c/x.rci", "a/x.rci"},
                          nullptr,
                          {"rci2prc: c/x.rci" + kDamagedSkipped, Refused("a/x.rci", "c/x.rci")},
                          1,
                          "0 converted, 1 skipped (1 damaged), 1 failed"},
                      SameOutputCase{"SameFileTwiceOnce",
                                     {"a/x.rci", "./a//x.rci", "a/../a/x.rci"},
                                     "a/x.rci",
                                     {},
                                     0,
                                     "1 converted, 0 skipped, 0 failed"},
                      SameOutputCase{"RepeatOfTheOwnerIsNoRefusal",
                                     {"a/x.rci", "b/x.rci", "a/x.rci", "d/x.rci"},
                                     "a/x.rci",
                                     {Refused("b/x.rci", "a/x.rci"), Refused("d/x.rci", "a/x.rci")},
                                     1,
                                     "1 converted, 0 skipped, 2 failed"},
                      SameOutputCase{"OutputDirSpelledTwoWays",
                                     {"-o", "./out/", "a/x.rci", "-o", "out", "d/x.rci"},
                                     "a/x.rci",
                                     {Refused("d/x.rci", "a/x.rci")},
                                     1,
                                     "1 converted, 0 skipped, 1 failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rci2prcTest, VerboseNamesEachInputAndItsOutputOnStandardError) {
  Put("a.rci", RecipeFile("一"));
  Put("coll/b.rci", RecipeFile("二"));
  ChildResult run = Run({"-v", "-j1", "a.rci", "coll", "-o", "out"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "a.rci -> out/a.prc\ncoll/b.rci -> out/b.prc\nrci2prc: 2 converted, 0 skipped, 0 failed\n");
}

struct DryRunCase {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  std::string out;
  std::string err;
};

void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.name; }

class Rci2prcDryRunTest : public Rci2prcTest, public ::testing::WithParamInterface<DryRunCase> {};

// A dry run plans without loading: what would be written on standard
// output, what would be refused on standard error, and nothing made.
TEST_P(Rci2prcDryRunTest, ShowsThePlanAndWritesNothing) {
  const DryRunCase& c = GetParam();
  Put("a/x.rci", RecipeFile("一"));
  Put("b/x.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  Put("b/y.rci", RecipeFile("三"));
  const std::vector<std::string> before = Listing();
  ChildResult run = Run(c.args);
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rci2prcDryRunTest,
    ::testing::Values(
        DryRunCase{"BesideInputs",
                   {"-n", "a", "b"},
                   0,
                   "a/x.rci -> a/x.prc\nb/x.rci -> b/x.prc\nb/y.rci -> b/y.prc\n",
                   ""},
        DryRunCase{"UnderAFolderNotMade",
                   {"--dry-run", "-o", "out", "a/x.rci", "b/y.rci"},
                   0,
                   "a/x.rci -> out/x.prc\nb/y.rci -> out/y.prc\n",
                   ""},
        DryRunCase{"RefusedOnStandardError",
                   {"-n", "-o", "out", "a/x.rci", "b/x.rci"},
                   1,
                   "a/x.rci -> out/x.prc\n",
                   "rci2prc: b/x.rci: not converted: its output out/x.prc is the output of "
                   "a/x.rci\n"},
        DryRunCase{"Epub", {"-n", "--format", "epub", "a"}, 0, "a/x.rci -> a/x.epub\n", ""},
        DryRunCase{"BookInputsInOrder",
                   {"-n", "--book", "all.prc", "b", "a"},
                   0,
                   "b/x.rci -> all.prc\nb/y.rci -> all.prc\na/x.rci -> all.prc\n",
                   ""},
        DryRunCase{"MissingParentIsStillOneLine",
                   {"-n", "-o", "no/out", "a"},
                   1,
                   "",
                   "rci2prc: no/out: no such folder\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rci2prcTest, UpdateSkipsWhatIsNewerAndConvertsAfterTouch) {
  Put("a.rci", RecipeFile("一"));
  Put("b.rci", RecipeFile("二"));
  ChildResult first = Run({"-u", "a.rci", "b.rci"});
  EXPECT_EQ(first.exit_status, 0) << first.err;
  EXPECT_EQ(first.err, "rci2prc: 2 converted, 0 skipped, 0 failed\n");
  const std::string a_output = Read("a.prc");
  DateFrom("a.rci", "a.prc", -1000000000);
  DateFrom("b.rci", "b.prc", -1000000000);

  ChildResult again = Run({"-u", "-v", "-j1", "a.rci", "b.rci"});
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.err,
            "rci2prc: a.rci: up to date, a.prc kept\n"
            "rci2prc: b.rci: up to date, b.prc kept\n"
            "rci2prc: 0 converted, 2 up to date, 0 skipped, 0 failed\n");

  // An input modified after its output, even within the same second, is
  // converted again.
  Put("a.rci", RecipeFile("一二"));
  DateFrom("a.rci", "a.prc", 1);
  ChildResult touched = Run({"-u", "-v", "-j1", "a.rci", "b.rci"});
  EXPECT_EQ(touched.exit_status, 0) << touched.err;
  EXPECT_EQ(touched.err,
            "a.rci -> a.prc\n"
            "rci2prc: b.rci: up to date, b.prc kept\n"
            "rci2prc: 1 converted, 1 up to date, 0 skipped, 0 failed\n");
  EXPECT_NE(Read("a.prc"), a_output);
  EXPECT_EQ(Read("a.prc"), Expected("a.rci"));
}

// Under -o DIR the output judged is the one the resolver found beneath DIR,
// through a link of the user's at its name too.
TEST_F(Rci2prcTest, UpdateUnderAnOutputFolderJudgesTheFileTheOutputReaches) {
  Put("in/a.rci", RecipeFile("一"));
  ChildResult first = Run({"-o", "out", "in"});
  EXPECT_EQ(first.exit_status, 0) << first.err;
  ASSERT_EQ(::rename(Abs("out/a.prc").c_str(), Abs("out/kept.prc").c_str()), 0);
  ASSERT_EQ(::symlink("kept.prc", Abs("out/a.prc").c_str()), 0);
  DateFrom("in/a.rci", "out/a.prc", -1000000000);

  ChildResult again = Run({"-u", "-v", "-o", "out", "in"});
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(again.err,
            "rci2prc: in/a.rci: up to date, out/a.prc kept\n"
            "rci2prc: 0 converted, 1 up to date, 0 skipped, 0 failed\n");

  ASSERT_EQ(::unlink(Abs("out/kept.prc").c_str()), 0);
  ChildResult missing = Run({"-u", "-v", "-o", "out", "in"});
  EXPECT_EQ(missing.exit_status, 0) << missing.err;
  EXPECT_EQ(missing.err, "in/a.rci -> out/a.prc\nrci2prc: 1 converted, 0 skipped, 0 failed\n");
  EXPECT_EQ(Read("out/kept.prc"), Expected("in/a.rci"));
}

// Names from old Windows archives: code page 932 bytes that are not UTF-8.
TEST_F(Rci2prcTest, CodePage932NamesGiveReadableOutputNames) {
  const std::string nihon = "\x93\xfa\x96\x7b";    // 日本
  const std::string washoku = "\x98\x61\x90\x48";  // 和食
  Put(nihon + ".rci", RecipeFile("一"));
  Put("tree/" + washoku + "/r.rci", RecipeFile("二"));
  ChildResult run = Run({"-v", "-j1", nihon + ".rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err,
            "\\x93\\xfa\\x96{.rci -> 日本.prc\nrci2prc: 1 converted, 0 skipped, 0 failed\n");
  EXPECT_EQ(Read("日本.prc"), Expected(nihon + ".rci"));

  // The folders made under -o DIR too.
  run = Run({"-o", "out", "tree"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(Read("out/和食/r.prc"), Expected("tree/" + washoku + "/r.rci"));

  // A name that is UTF-8 already keeps it; the clash this makes is refused
  // as any other.
  Put("日本.rci", RecipeFile("三"));
  run = Run({"-o", "both", "日本.rci", nihon + ".rci"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string refused =
      "rci2prc: \\x93\\xfa\\x96{.rci: not converted: its output both/日本.prc is the output of "
      "日本.rci\n";
  EXPECT_EQ(run.err, refused + "rci2prc: 1 converted, 0 skipped, 1 failed\n" + Recap({refused}));
  EXPECT_EQ(Read("both/日本.prc"), Expected("日本.rci"));
}

struct CompletionCase {
  const char* name;
  std::vector<std::string> words;  // after the program; the last is completed
  std::string expected;            // the completions, one a line, sorted
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class Rci2prcCompletionTest : public Rci2prcTest,
                              public ::testing::WithParamInterface<CompletionCase> {};

// The bash completion that the package installs, run by bash-completion.
TEST_P(Rci2prcCompletionTest, CompletesOptionsFormatsAndRecipeFiles) {
  const char* bash_completion = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(bash_completion))
    GTEST_SKIP() << "bash-completion is not installed (scripts/deps)";
  const CompletionCase& c = GetParam();
  Put("a.rci", "x");
  Put("notes.txt", "x");
  MakeDir("folder");
  std::string words = kRci2prc;
  for (const std::string& word : c.words) words += " '" + word + "'";
  const std::string script = std::string("source ") + bash_completion + "; source " +
                             M2L_SOURCE_DIR "/data/bash-completion/rci2prc; COMP_WORDS=(" + words +
                             "); COMP_CWORD=" + std::to_string(c.words.size()) +
                             "; COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}; "
                             "_rci2prc \"${COMP_WORDS[0]}\" \"${COMP_WORDS[COMP_CWORD]}\" "
                             "\"${COMP_WORDS[COMP_CWORD-1]}\"; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
  ProgramRun run;
  run.args = {"/bin/bash", "-c", script};
  run.setup.cwd = scratch_.Path().string();
  ChildResult result = RunChild(run);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, c.expected) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rci2prcCompletionTest,
    ::testing::Values(CompletionCase{"LongOption", {"--fo"}, "--format\n"},
                      CompletionCase{"ShortAndLong", {"--dry"}, "--dry-run\n"},
                      CompletionCase{
                          "Formats", {"--format", ""}, "epub\nnextcloud\npaprika\nprc\n"},
                      CompletionCase{"FormatBegun", {"--format", "e"}, "epub\n"},
                      CompletionCase{"OutputFolders", {"-o", ""}, "folder\n"},
                      CompletionCase{"RecipeFilesAndFolders", {""}, "a.rci\nfolder\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file comes once from the folder and twice by name. A repeat is dropped and not converted
// again, so no line tells of a replacement.
TEST_F(Rci2prcTest, BesideInputsTheSameFileReachedTwiceIsConvertedOnce) {
  Put("coll/a.rci", RecipeFile("一"));
  ChildResult run = Run({"coll", "coll/a.rci", "./coll/a.rci"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "rci2prc: 1 converted, 0 skipped, 0 failed\n");
}

class Rci2prcUsageTest : public Rci2prcTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Rci2prcUsageTest, IsExitStatusTwoWithOneLineAndWhereToLook) {
  Put("a.rci", RecipeFile("一"));
  ChildResult run = Run(GetParam().args);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "rci2prc: " + std::string(GetParam().message) +
                         "\nTry 'rci2prc --help' for more information.\n");
  EXPECT_FALSE(Exists("a.prc"));
}

// The wiring of a command line that cannot be run; OptionsTest holds the
// message of each kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rci2prcUsageTest,
    ::testing::Values(UsageCase{"NoPath", {}, "no PATH given"},
                      UsageCase{"PrintWithOutput",
                                {"--print", "-o", ".", "a.rci"},
                                "--print cannot be used with -o"},
                      UsageCase{"UnknownEscaped",
                                {"--\x1b]0;x\x07", "a.rci"},
                                "unknown option '--\\x1b]0;x\\x07'"},
                      UsageCase{"MissingValue", {"a.rci", "-j"}, "option '-j' needs a value"},
                      UsageCase{"EpubWithPrint",
                                {"--format", "epub", "--print", "a.rci"},
                                "--print cannot be used with --format epub"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rci2prcTest, HelpAndVersionGoToStandardOutput) {
  ChildResult help = Run({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: rci2prc [options] PATH...\n"));
  EXPECT_NE(help.out.find("--no-compress"), std::string::npos);
  EXPECT_EQ(help.err, "");
  ChildResult version = Run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.out.starts_with("rci2prc (mirel2lekto) ")) << version.out;
  EXPECT_NE(version.out.find("\nCopyright "), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("\nLicense: MIT"), std::string::npos) << version.out;
  // A dash alone and anything after "--" are paths.
  Put("-q.rci", RecipeFile("一"));
  ChildResult dashes = Run({"--", "-q.rci"});
  EXPECT_EQ(dashes.exit_status, 0) << dashes.err;
  EXPECT_TRUE(Exists("-q.prc"));
}

TEST_F(Rci2prcTest, ParallelOutputEqualsSerialOutput) {
  // Sizes from one record to many, photographs, bad files, and outputs that
  // several inputs share.
  for (int i = 0; i < 40; ++i) {
    std::string folder = "coll/" + std::to_string(i % 5) + "/";
    std::string name = "r" + std::to_string(i) + ".rci";
    if (i % 11 == 10) {
      Put(folder + name, DamagedRecipeFile(Damage::kBlock2Cut));
    } else {
      Put(folder + name,
          RecipeFile("料理" + std::to_string(i),
                     {.text_bytes = static_cast<std::size_t>(i % 7) * 9000, .photo = i % 3 == 0}));
    }
  }
  std::vector<std::string> shared;
  for (int f = 0; f < 5; ++f) {
    Put("shared/" + std::to_string(f) + "/same.rci",
        f == 3 ? DamagedRecipeFile(Damage::kBlock2Cut) : RecipeFile("同名" + std::to_string(f)));
    shared.push_back("shared/" + std::to_string(f) + "/same.rci");
  }
  ChildResult runs[2];
  ChildResult flat[2];
  const char* jobs[2] = {"-j1", "-j8"};
  for (int k = 0; k < 2; ++k) {
    std::string out = "out" + std::to_string(k);
    MakeDir(out + "/flat");
    runs[k] = Run({jobs[k], "-o", out, "coll"});
    EXPECT_EQ(runs[k].exit_status, 1);
    std::vector<std::string> args = {jobs[k], "-o", out + "/flat"};
    args.insert(args.end(), shared.begin(), shared.end());
    flat[k] = Run(args);
    EXPECT_EQ(flat[k].exit_status, 1);
    EXPECT_EQ(Count(flat[k].err, "rci2prc: shared/"), 4) << flat[k].err;
  }
  // The same lines in the same order, but for the output folder's name.
  const auto with_out0 = [](std::string err) {
    for (std::size_t at; (at = err.find("out1/")) != std::string::npos;)
      err.replace(at, 5, "out0/");
    return err;
  };
  EXPECT_EQ(with_out0(runs[1].err), runs[0].err);
  EXPECT_EQ(with_out0(flat[1].err), flat[0].err);
  std::vector<std::string> serial = Listing("out0");
  ASSERT_EQ(serial, Listing("out1"));
  ASSERT_EQ(serial.size(), 38u);  // 37 converted, and the shared output
  for (const std::string& rel : serial) EXPECT_EQ(Read("out0/" + rel), Read("out1/" + rel)) << rel;
  EXPECT_EQ(Read("out1/flat/same.prc"), Expected("shared/0/same.rci"));

  // The printed texts keep their order too.
  ChildResult print_serial = Run({"--print", "-j1", "coll"});
  ChildResult print_parallel = Run({"--print", "-j8", "coll"});
  EXPECT_EQ(print_serial.out, print_parallel.out);
  EXPECT_EQ(Count(print_parallel.out, "==> coll/"), 37);
}

// Whatever file ends first, the lines about the files come in input order:
// three runs at the default number of jobs print the bytes of a run at -j1 on
// standard error, for every kind of run. Long recipes come early, so that
// the files after them end first.
TEST_F(Rci2prcTest, LinesComeInInputOrderWhateverFileEndsFirst) {
  for (int i = 0; i < 60; ++i) {
    const std::string rel = "coll/" + std::to_string(i % 3) + "/r" + std::to_string(i) + ".rci";
    if (i % 5 == 1) {
      Put(rel, DamagedRecipeFile(Damage::kBlock2Cut));
    } else if (i % 5 == 3) {
      Put(rel, DamagedRecipeFile(Damage::kWrongSignature));
    } else {
      Put(rel, RecipeFile("料理" + std::to_string(i),
                          {.text_bytes = i % 10 == 0 ? 200000u : 100u, .photo = i % 4 == 0}));
    }
  }
  Put("coll/0/notes.txt", "not a recipe");
  // Outputs that clash under -o: the later inputs are refused at their place.
  Put("clash/a/x.rci", RecipeFile("一"));
  Put("clash/b/x.rci", RecipeFile("二"));
  const std::vector<std::vector<std::string>> commands = {
      {"-o", "out", "coll"},
      {"-v", "-o", "verbose", "coll"},
      {"--format", "epub", "-o", "epub", "coll"},
      {"-o", "flat", "clash/a/x.rci", "coll/0", "clash/b/x.rci", "coll/1/r1.rci", "coll/1"},
      {"--print", "coll"},
      {"--book", "book.prc", "coll"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + " " + command[1]);
    std::vector<std::string> serial_args = {"-j1"};
    serial_args.insert(serial_args.end(), command.begin(), command.end());
    const ChildResult serial = Run(serial_args);
    EXPECT_EQ(serial.exit_status, 1);
    EXPECT_NE(serial.err.find("rci2prc: skipped or failed:\n"), std::string::npos) << serial.err;
    for (int k = 0; k < 3; ++k) {
      const ChildResult run = Run(command);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, serial.err) << "run " << k;
    }
  }
  // 24 damaged files: ten listed again, and a count of the others.
  const ChildResult run = Run({"-o", "out", "coll"});
  EXPECT_NE(run.err.find("rci2prc: 36 converted, 24 skipped (12 not a recipe file, 12 damaged), "
                         "0 failed\nrci2prc: skipped or failed:\n  coll/0/r18.rci: skipped: not a "
                         "recipe file\n"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.err.ends_with("\n  and 14 more\n")) << run.err;
}

// The batch in this process, with a thread starter that can fail: when no
// thread, or only some, can be started for the run, every file is still
// converted, to the bytes of -j 1 (which a process limit cannot show without
// disturbing other processes of the user); and with no pool at all.
TEST_F(Rci2prcTest, BatchConvertsEveryFileWhenThreadsCannotStart) {
  for (int i = 0; i < 12; ++i) {
    const std::string name = "in/" + std::to_string(i % 3) + "/r" + std::to_string(i) + ".rci";
    // Two documents long enough for their records to be handed out.
    const std::size_t extra = i % 6 == 1 ? 70 * 4096 : static_cast<std::size_t>(i) * 3000;
    Put(name, i == 7 ? DamagedRecipeFile(Damage::kBlock2Cut)
                     : RecipeFile("料理" + std::to_string(i),
                                  {.text_bytes = extra, .photo = i % 4 == 0}));
  }
  struct Case {
    const char* name;
    unsigned jobs;
    unsigned threads;
    std::size_t allowed;
  };
  const Case cases[] = {{"-j 1, every thread starts", 1, 4, 4},
                        {"-j 4, every thread starts", 4, 4, 4},
                        {"-j 4, one of four threads starts", 4, 4, 1},
                        {"-j 4, no thread starts", 4, 4, 0},
                        {"no pool", 4, 0, 0}};
  const std::atomic<bool> stop{false};
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string out = "out" + std::to_string(k);
    MakeDir(out);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    {
      Reporter reporter(err, true, false);
      BatchSettings settings{Abs(out).string(), {true}, false, c.jobs};
      const FixedClock clock(kTestEpoch);
      ThreadPool threads(c.threads, StartingOnly(c.allowed));
      ThreadPool* const pool = c.threads != 0 ? &threads : nullptr;
      Batch batch(settings, reporter, clock, stop, pool);
      WalkPaths(
          {Abs("in").string()}, reporter, stop, [&batch](InputFile input) { batch.Add(input); },
          pool);
      batch.Run(stdout);
      EXPECT_FALSE(reporter.AllConverted());  // the damaged file
    }
    std::fclose(err);
    ASSERT_EQ(Listing(out).size(), 11u);
    for (const std::string& rel : Listing(out)) {
      const std::string input = "in/" + rel.substr(0, rel.size() - 4) + ".rci";
      EXPECT_EQ(Read(out + "/" + rel), Expected(input)) << rel;
    }
  }
}

// Under a process limit (ulimit -u) no thread can start: every mode then runs
// on the calling thread, to the bytes of a run with threads. A starter that
// fails stands in for the limit (which would disturb the user's other
// processes and does not bind root) for the signal watcher and the batch; a
// book loads on a pool of its own, whose fallback ThreadPoolTest holds.
TEST_F(Rci2prcTest, WithoutThreadsEveryModeGivesTheSameBytes) {
  // Long enough for its records to be handed out, and a photograph.
  Put("in/a.rci", RecipeFile("一", {.text_bytes = 70 * 4096}));
  Put("in/b.rci", RecipeFile("二", {.photo = true}));
  const struct {
    const char* name;
    std::vector<std::string> args;  // OUT: the output folder
  } cases[] = {
      {"PalmDoc", {"-q", "-j4", "-o", "OUT", "in"}},
      {"EPUB", {"-q", "-j4", "--format", "epub", "-o", "OUT", "in"}},
      {"PalmDoc book", {"-q", "-j4", "--book", "OUT/book.prc", "in"}},
      {"EPUB book", {"-q", "-j4", "--format", "epub", "--book", "OUT/book.epub", "in"}},
      {"print", {"-q", "-j4", "--print", "in"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Abs("threads"));
    fs::remove_all(Abs("alone"));
    MakeDir("threads");
    MakeDir("alone");
    auto args_for = [&](const std::string& out) {
      std::vector<std::string> args = c.args;
      for (std::string& arg : args) {
        if (arg.starts_with("OUT")) arg = out + arg.substr(3);
      }
      return args;
    };
    const ChildResult with_threads = Run(args_for("threads"));
    ProgramRun setup = Options({});
    const std::vector<std::string> args = args_for("alone");
    const ChildResult alone = RunChild(setup.setup, [&args] {
      std::vector<const char*> argv;
      for (const std::string& arg : args) argv.push_back(arg.c_str());
      ThreadPool pool(4, StartingOnly(0));
      const int status = RunRci2prc(argv, &pool, StartingOnly(0));
      std::fflush(stdout);
      return "status " + std::to_string(status) + "\n";
    });
    EXPECT_EQ(with_threads.exit_status, 0) << with_threads.err;
    EXPECT_EQ(alone.exit_status, 0) << alone.err;
    EXPECT_EQ(alone.out, with_threads.out + "status 0\n");
    EXPECT_EQ(alone.err, with_threads.err);
    EXPECT_EQ(Listing("alone"), Listing("threads"));
    for (const std::string& name : Listing("threads"))
      EXPECT_EQ(Read("alone/" + name), Read("threads/" + name)) << name;
  }
}

// Enough work to be stopped in the middle: one long recipe reached through
// many hard links, each a file of its own name.
class Rci2prcStopTest : public Rci2prcTest, public ::testing::WithParamInterface<int> {
 protected:
  void MakeLongWork() {
    // A text of 1 MiB, written to disk once; the links then make 400 inputs of it. They are all
    // one file by identity, but each has an output of its own, and an input is dropped as a repeat
    // only when the output is the same too.
    Put("long/r0000.rci", RecipeFile("長い", {.text_bytes = 1 << 20}));
    for (int i = 1; i < 400; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "long/r%04d.rci", i);
      fs::create_hard_link(Abs("long/r0000.rci"), Abs(name));
    }
  }

  // Every output present is complete, and no temporary file is left.
  void ExpectCleanOutputs() {
    // One expected database serves for all the outputs, because all the inputs are links to one
    // file.
    std::string expected = Expected("long/r0000.rci");
    int outputs = 0;
    for (const std::string& name : Listing("long")) {
      EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
      if (name.ends_with(".prc")) {
        ++outputs;
        EXPECT_EQ(Read("long/" + name), expected) << name;
      }
    }
    // With all 400 outputs there the signal would have come too late to show anything, so that
    // counts as a failure and not as a pass.
    EXPECT_LT(outputs, 400) << "the run ended before it was stopped";
  }
};

TEST_P(Rci2prcStopTest, SignalStopsBetweenFilesWithExitStatusOfTheSignal) {
  MakeLongWork();
  const ProgramRun options = Options({"-j2", "long"});
  FolderWatch watch(Abs("long"));
  Child process(options.setup, options.args);
  ASSERT_TRUE(watch.WaitForNamedIn(".prc")) << "no output was written";
  process.Signal(GetParam());
  ChildResult run = process.Wait();
  EXPECT_EQ(run.term_signal, 0);
  EXPECT_EQ(run.exit_status, 128 + GetParam());
  EXPECT_NE(run.err.find("rci2prc: interrupted by signal " + std::to_string(GetParam()) + "\n"),
            std::string::npos)
      << run.err;
  ExpectCleanOutputs();
}

INSTANTIATE_TEST_SUITE_P(Signals, Rci2prcStopTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Int" : "Term"; });

// The bar appears once a run has lasted half a second: the run is held at its
// second file until it has, and interrupted while it is still converting.
TEST_F(Rci2prcStopTest, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  MakeLongWork();
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool terminal;
    bool bar;
  } cases[] = {
      {"terminal", {"-j1", "long"}, true, true},
      {"pipe", {"-j1", "long"}, false, false},
      {"quiet terminal", {"-j1", "-q", "long"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun options = Options(c.args);
    options.setup.stderr_terminal = c.terminal;
    FolderWatch watch(Abs("long"));
    Child process(options.setup, options.args);
    ASSERT_TRUE(watch.WaitForOpened(2, ".rci"));
    process.Pause();
    usleep(3 * 500 * 1000);  // three times the delay before a bar appears
    process.Resume();
    if (c.bar) {
      EXPECT_TRUE(process.WaitForErr(" files/s, "));
    } else {
      // Files converted after the delay, on whose ends a bar is drawn if at all.
      ASSERT_TRUE(watch.WaitForOpened(20, ".rci"));
    }
    process.Signal(SIGINT);
    ChildResult run = process.Wait();
    EXPECT_EQ(run.exit_status, 128 + SIGINT);
    EXPECT_EQ(run.err.find("/400 files [") != std::string::npos, c.bar) << run.err;
    EXPECT_EQ(run.err.find("files/s") != std::string::npos, c.bar) << run.err;
  }
  ExpectCleanOutputs();
}

// Without a thread to wait for the signals, handlers take them: a signal
// still stops the run between files, with the signal's status.
TEST_F(Rci2prcStopTest, WithoutThreadsASignalStillStopsTheRun) {
  MakeLongWork();
  const ProgramRun options = Options({});
  FolderWatch watch(Abs("long"));
  Child child(options.setup, [] {
    const std::vector<const char*> argv = {"-j4", "long"};
    ThreadPool pool(4, StartingOnly(0));
    return "status " + std::to_string(RunRci2prc(argv, &pool, StartingOnly(0))) + "\n";
  });
  ASSERT_TRUE(watch.WaitForOpened(2, ".rci"));
  child.Signal(SIGTERM);
  const ChildResult run = child.Wait();
  EXPECT_EQ(run.term_signal, 0);
  EXPECT_EQ(run.out, "status " + std::to_string(128 + SIGTERM) + "\n");
  EXPECT_NE(run.err.find("rci2prc: interrupted by signal " + std::to_string(SIGTERM) + "\n"),
            std::string::npos)
      << run.err;
  ExpectCleanOutputs();
}

// A folder of good recipes with a damaged one every third file, whose
// skipped lines are written while other workers write their outputs.
class Rci2prcDescriptorTest : public Rci2prcTest, public ::testing::WithParamInterface<int> {
 protected:
  static constexpr int kFiles = 60;

  // Starting at 100 keeps the numbers at three digits, r100 to r159, so that the names sort in the
  // order of i.
  static std::string Name(int i) { return "coll/r" + std::to_string(100 + i); }
  // True for 2, 5 and so on up to 59: 20 of the 60 files, which leaves the 40 conversions of the
  // summary.
  static bool Damaged(int i) { return i % 3 == 2; }

  void MakeFolder() {
    for (int i = 0; i < kFiles; ++i)
      Put(Name(i) + ".rci", Damaged(i) ? DamagedRecipeFile(Damage::kBlock2Cut)
                                       : RecipeFile("料理" + std::to_string(i)));
  }

  // Every good file's output is the core's database (no message bytes in
  // it), no damaged file has one, and no temporary file is left.
  void ExpectCleanOutputs() {
    for (int i = 0; i < kFiles; ++i) {
      if (Damaged(i)) {
        EXPECT_FALSE(Exists(Name(i) + ".prc")) << i;
      } else {
        // The bytes are compared whole, so a message that had landed in an output file would show
        // as a difference.
        EXPECT_EQ(Read(Name(i) + ".prc"), Expected(Name(i) + ".rci")) << i;
      }
    }
    for (const std::string& name : Listing("coll")) EXPECT_FALSE(name.starts_with(".")) << name;
  }
};

// With a standard descriptor closed (the shell's "2>&-"), a file the program
// opens could take its number and receive what is meant for it.
TEST_P(Rci2prcDescriptorTest, ClosedStandardDescriptorTakesNoOutput) {
  MakeFolder();
  ProgramRun options = Options({"-j4", "coll"});
  options.setup.closed = {GetParam()};
  if (GetParam() == 3) options.setup.closed = {0, 1, 2};
  ChildResult run = RunChild(options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  bool err_closed = std::count(options.setup.closed.begin(), options.setup.closed.end(), 2) > 0;
  if (err_closed) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(Count(run.err, "rci2prc: coll/"), kFiles / 3) << run.err;
    EXPECT_NE(run.err.find("rci2prc: 40 converted, 20 skipped (20 damaged), 0 failed\n"
                           "rci2prc: skipped or failed:\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.err.ends_with("  and " + std::to_string(kFiles / 3 - Reporter::kRecapFiles) +
                                  " more\n"))
        << run.err;
  }
  ExpectCleanOutputs();
}

INSTANTIATE_TEST_SUITE_P(Descriptors, Rci2prcDescriptorTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) {
                           return info.param == 3 ? std::string("All")
                                                  : "Fd" + std::to_string(info.param);
                         });

// A message that cannot be written is a failure like a text that cannot be
// written: with standard error closed, the summary is lost, so the status is
// 1 although everything converted; with -q nothing needed writing.
TEST_F(Rci2prcTest, LostMessagesMakeTheStatusOne) {
  Put("coll/a.rci", RecipeFile("一"));
  Put("coll/b.rci", RecipeFile("二"));
  for (bool quiet : {false, true}) {
    ProgramRun options = Options({"-j2", "coll"});
    // Inserted after the first argument, which is the program's path.
    if (quiet) options.args.insert(options.args.begin() + 1, "-q");
    options.setup.closed = {2};
    ChildResult run = RunChild(options);
    EXPECT_EQ(run.exit_status, quiet ? 0 : 1) << quiet;
    EXPECT_EQ(Read("coll/a.prc"), Expected("coll/a.rci"));
    EXPECT_EQ(Read("coll/b.prc"), Expected("coll/b.rci"));
  }
}

// The two ways to lose standard output fail differently: writing to a closed descriptor gives
// EBADF, while /dev/full opens normally and then refuses the bytes with ENOSPC. Each case expects
// the system's text for its own error.
struct StandardOutputCase {
  const char* name;
  std::vector<std::string> args;
  bool closed;  // standard output closed, else /dev/full
  std::string err;
};

void PrintTo(const StandardOutputCase& c, std::ostream* os) { *os << c.name; }

class Rci2prcStandardOutputTest : public Rci2prcTest,
                                  public ::testing::WithParamInterface<StandardOutputCase> {};

// What cannot be written to standard output is an error, as for GNU tools;
// a printed document that cannot be written counts as failed, once.
TEST_P(Rci2prcStandardOutputTest, ThatCannotBeWrittenIsAnError) {
  const StandardOutputCase& c = GetParam();
  Put("a.rci", RecipeFile("一", {.text_bytes = 20000}));
  Put("b.rci", RecipeFile("二"));
  ProgramRun options = Options(c.args);
  if (c.closed) {
    options.setup.closed = {1};
  } else {
    options.setup.stdout_file = "/dev/full";
  }
  ChildResult run = RunChild(options);
  EXPECT_EQ(run.exit_status, 1);
  // Compared whole, so each document's failure is reported once however many writes its text would
  // take. In PrintTwoClosed the lines stand in argument order even with two jobs.
  EXPECT_EQ(run.err, c.err);
  EXPECT_FALSE(Exists("a.prc"));
}

const std::string kFullReason = "(No space left on device)";
const std::string kClosedReason = "(Bad file descriptor)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Rci2prcStandardOutputTest,
    ::testing::Values(
        StandardOutputCase{
            "HelpFull", {"--help"}, false, "rci2prc: standard output: No space left on device\n"},
        StandardOutputCase{
            "HelpClosed", {"--help"}, true, "rci2prc: standard output: Bad file descriptor\n"},
        StandardOutputCase{"VersionFull",
                           {"--version"},
                           false,
                           "rci2prc: standard output: No space left on device\n"},
        StandardOutputCase{"VersionClosed",
                           {"--version"},
                           true,
                           "rci2prc: standard output: Bad file descriptor\n"},
        StandardOutputCase{"PrintFull",
                           {"--print", "a.rci"},
                           false,
                           "rci2prc: a.rci: write error " + kFullReason +
                               "\nrci2prc: 0 converted, 0 skipped, 1 failed\n" +
                               Recap({"rci2prc: a.rci: write error " + kFullReason + "\n"})},
        StandardOutputCase{"PrintTwoClosed",
                           {"--print", "-j2", "a.rci", "b.rci"},
                           true,
                           "rci2prc: a.rci: write error " + kClosedReason +
                               "\nrci2prc: b.rci: write error " + kClosedReason +
                               "\nrci2prc: 0 converted, 0 skipped, 2 failed\n" +
                               Recap({"rci2prc: a.rci: write error " + kClosedReason + "\n",
                                      "rci2prc: b.rci: write error " + kClosedReason + "\n"})}),
    [](const auto& info) { return std::string(info.param.name); });

// A name holding a line break or terminal controls could forge a line or
// retitle the terminal; every line about a path shows such bytes escaped,
// and a name that is not UTF-8 (Shift-JIS) byte by byte.
TEST_F(Rci2prcTest, NamesInEveryLineAreEscaped) {
  const std::string forged = "x\nrci2prc: 9 converted\x1b]0;owned\x07.rci";
  const std::string forged_shown = "x\\nrci2prc: 9 converted\\x1b]0;owned\\x07.rci";
  const std::string sjis = "\x93\xf8\x96\x7b.rci";  // 日本 in Shift-JIS
  const std::string sjis_shown = "\\x93\\xf8\\x96{.rci";
  Put(forged, DamagedRecipeFile(Damage::kBlock2Cut));
  Put("t\tab.rci", RecipeFile("一"));
  Put("j/日本.rci", RecipeFile("二"));
  Put("p\x1b/x.rci", RecipeFile("三"));
  Put("q\x7f/x.rci", RecipeFile("四"));
  MakeDir("e\rmpty");
  MakeDir("out");

  ChildResult run = Run({"-j1", forged, sjis, "e\rmpty"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string missing = "rci2prc: " + sjis_shown + ": cannot open file " + sjis_shown +
                              " (No such file or directory)\n";
  const std::string damaged = "rci2prc: " + forged_shown + kDamagedSkipped;
  // Escaped in the summary's list too.
  EXPECT_EQ(run.err, missing + "rci2prc: warning: e\\rmpty: no recipe file found\n" + damaged +
                         "rci2prc: 0 converted, 1 skipped (1 damaged), 1 failed\n" +
                         Recap({missing, damaged}));

  run = Run({"-j1", "-o", "out", "p\x1b/x.rci", "q\x7f/x.rci"});
  EXPECT_EQ(run.exit_status, 1);
  const std::string refused =
      "rci2prc: q\\x7f/x.rci: not converted: its output out/x.prc is the output of p\\x1b/x.rci\n";
  EXPECT_EQ(run.err, refused + "rci2prc: 1 converted, 0 skipped, 1 failed\n" + Recap({refused}));

  // Headers of printed texts; valid UTF-8 stays as it is.
  run = Run({"--print", "t\tab.rci", "j/日本.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("==> t\\tab.rci <==\n")) << run.out;
  EXPECT_NE(run.out.find("\n==> j/日本.rci <==\n"), std::string::npos) << run.out;
}

// The reason of a failed system call travels beside the system's message.
TEST_F(Rci2prcTest, OpenErrorsCarryTheSystemsReason) {
  Put("in/a.rci", RecipeFile("一"));
  Put("in/secret.rci", RecipeFile("二"));
  MakeDir("in/closed");
  Put("in/closed/c.rci", RecipeFile("三"));
  fs::permissions(Abs("in/secret.rci"), fs::perms::none);
  fs::permissions(Abs("in/closed"), fs::perms::none);
  ProgramRun options = Options({"-j1", "in"});
  if (geteuid() == 0) {
    // Root reads anything: run as an unprivileged user.
    if (const std::string why = WhyNoUnprivilegedChild(); !why.empty()) GTEST_SKIP() << why;
    options.setup.unprivileged = true;
    // nobody writes a.prc into in/.
    fs::permissions(Abs("in"), fs::perms::all);
  }
  ChildResult run = RunChild(options);
  fs::permissions(Abs("in/closed"), fs::perms::owner_all);
  EXPECT_EQ(run.exit_status, 1);
  const std::vector<std::string> lines = {
      "rci2prc: in/closed: cannot open file in/closed (Permission denied)\n",
      "rci2prc: in/secret.rci: cannot open file in/secret.rci (Permission denied)\n",
  };
  EXPECT_EQ(run.err, Joined(lines) + "rci2prc: 1 converted, 0 skipped, 2 failed\n" + Recap(lines));
  EXPECT_TRUE(Exists("in/a.prc"));

  // A named folder that cannot be read is that one failure, not also a
  // folder without recipe files.
  options.args = {kRci2prc, "in/closed"};
  fs::permissions(Abs("in/closed"), fs::perms::none);
  run = RunChild(options);
  fs::permissions(Abs("in/closed"), fs::perms::owner_all);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, lines[0] + "rci2prc: 0 converted, 0 skipped, 1 failed\n" + Recap({lines[0]}));
}

// The default of -j as --help shows it.
unsigned ShownDefaultJobs(const std::string& help) {
  // stoul stops at the first character that is no digit, so "8)" gives 8. When the phrase is
  // absent the result is 0, which the caller's check for at least 1 turns into a failure.
  const std::string before = "conversions at once (default: ";
  std::size_t at = help.find(before);
  if (at == std::string::npos) return 0;
  return static_cast<unsigned>(std::stoul(help.substr(at + before.size())));
}

// The default of -j is what this process may use, not the machine's count.
TEST_F(Rci2prcTest, DefaultJobsFollowTheProcessorsTheProcessMayUse) {
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> cpus;
  // Takes the first two processors that this process itself may use. 0 and 1 could lie outside its
  // set, and taskset would then fail or give fewer than two.
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &own)) cpus.push_back(cpu);
  }
  if (cpus.size() < 2) GTEST_SKIP() << "this test may run on one processor only";
  ChildResult free_run = Run({"--help"});
  ASSERT_EQ(free_run.exit_status, 0);
  const unsigned unrestricted = ShownDefaultJobs(free_run.out);
  ASSERT_GE(unrestricted, 1u) << free_run.out;

  ProgramRun options = Options({"--help"});
  // Placed before the program's path, so that taskset is what gets started and rci2prc becomes its
  // argument, as in "taskset -c 0,1 rci2prc --help".
  options.args.insert(
      options.args.begin(),
      {"/usr/bin/taskset", "-c", std::to_string(cpus[0]) + "," + std::to_string(cpus[1])});
  ChildResult run = RunChild(options);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // A cgroup quota below two processors would hold in both runs.
  EXPECT_EQ(ShownDefaultJobs(run.out), std::min(2u, unrestricted)) << run.out;
}

}  // namespace
}  // namespace m2l::test
