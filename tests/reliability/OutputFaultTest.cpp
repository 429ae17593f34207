// rci2prc run as a process while writing its outputs fails. A missing and a
// closed output folder are in tests/cli (MissingOutputFolderIsNotCreated...,
// UnwritableOutputFolderFailsEachFile...); the window program's routes are in
// WindowFaultTest.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "tests/support/Rci2prcLines.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

class Rci2prcOutputFaultTest : public ::testing::TestWithParam<OutputFaultCase> {};

TEST_P(Rci2prcOutputFaultTest, NamesTheFileWithTheSystemsMessageAndLosesNothing) {
  const OutputFaultScene scene(GetParam(), /*recipe_inside=*/false);
  ChildSetup setup = scene.Conditions();
  if (const std::string why = WhyChildCannotRun(setup); !why.empty()) GTEST_SKIP() << why;
  setup.env.push_back(kTestEpochSetting);
  const ChildResult run = RunChild(setup, {kRci2prc, "-o", scene.OutDir(), scene.Recipe()});
  EXPECT_EQ(run.exit_status, 1) << run.err;
  // A failure while writing names the output it is about.
  const std::string line =
      "rci2prc: " + scene.Output() + ": " + scene.TerminalMessage() + " (" + scene.Reason() + ")\n";
  EXPECT_EQ(run.err, line + "rci2prc: 0 converted, 0 skipped, 1 failed\n" + Recap({line}));
  scene.ExpectNothingLost();
}

INSTANTIATE_TEST_SUITE_P(Faults, Rci2prcOutputFaultTest,
                         ::testing::Values(kReadOnlyOutputCase, kFullDiskCases[0],
                                           kFullDiskCases[1], kFullDiskCases[2],
                                           kClosedFolderFullDiskCase),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk fills up in the middle of a parallel batch: the outputs that fit
// are written, each one that does not is named and keeps its old bytes.
TEST(Rci2prcFullDiskTest, OutputsThatFitAreWrittenTheOthersNamedAndKept) {
  ScratchDir scratch;
  const fs::path in = scratch.Path() / "in";
  const fs::path out = scratch.Path() / "out";
  constexpr int kFiles = 24;
  std::vector<std::string> names;
  std::vector<std::string> expected_lines;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "r" + std::to_string(10 + i);
    names.push_back(name);
    const bool fits = i % 2 == 0;
    PutFile(in / (name + ".rci"),
            RecipeFile("料理" + std::to_string(i),
                       {.text_bytes = fits ? 0u : 30000u, .compressible = false}));
    PutFile(out / (name + ".prc"), "old output of " + name);
    if (!fits) {
      expected_lines.push_back("rci2prc: out/" + name + ".prc: " + TerminalWriteError() +
                               " (File too large)\n");
    }
  }
  ChildSetup setup;
  setup.cwd = scratch.Path().string();
  setup.env = {kTestEpochSetting};
  setup.file_size_limit = kFileSizeLimit;
  const ChildResult run = RunChild(setup, {kRci2prc, "-j4", "-o", "out", "in"});
  EXPECT_EQ(run.exit_status, 1);
  // The lines in input order whichever worker finishes first, then the
  // summary and the files again.
  EXPECT_EQ(run.err, Joined(expected_lines) + "rci2prc: 12 converted, 0 skipped, 12 failed\n" +
                         Recap(expected_lines));

  std::vector<std::string> expected_listing;
  for (int i = 0; i < kFiles; ++i) {
    const std::string output = (out / (names[i] + ".prc")).string();
    expected_listing.push_back(names[i] + ".prc");
    if (i % 2 == 0) {
      EXPECT_EQ(ReadFileBytes(output), ExpectedDatabase((in / (names[i] + ".rci")).string()))
          << names[i];
    } else {
      EXPECT_EQ(ReadFileBytes(output), "old output of " + names[i]);
    }
  }
  EXPECT_EQ(Listing(out), expected_listing) << "a temporary file was left";
}

// An EPUB and an EPUB book are written by libzip straight into the
// temporary file: a disk that fills up on the way gives the write error for
// the output, which keeps its old bytes, and leaves no temporary file.
TEST(Rci2prcFullDiskTest, EpubsThatDoNotFitAreNamedAndKept) {
  ScratchDir scratch;
  const fs::path in = scratch.Path() / "in";
  const fs::path out = scratch.Path() / "out";
  PutFile(in / "r.rci", RecipeFile("料理", {.text_bytes = 30000u, .compressible = false}));
  PutFile(out / "r.epub", "old output");
  PutFile(out / "book.epub", "old book");
  ChildSetup setup;
  setup.cwd = scratch.Path().string();
  setup.env = {kTestEpochSetting};
  setup.file_size_limit = kFileSizeLimit;
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  for (const Case& c :
       {Case{{"--format=epub", "-q", "-o", "out", "in"}, "out/r.epub"},
        Case{{"--format=epub", "-q", "--book", "out/book.epub", "in"}, "out/book.epub"}}) {
    std::vector<std::string> argv = {kRci2prc};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ChildResult run = RunChild(setup, argv);
    EXPECT_EQ(run.exit_status, 1) << c.output;
    EXPECT_EQ(run.err, "rci2prc: " + std::string(c.output) + ": " + TerminalWriteError() +
                           " (File too large)\n");
  }
  EXPECT_EQ(ReadFileBytes((out / "r.epub").string()), "old output");
  EXPECT_EQ(ReadFileBytes((out / "book.epub").string()), "old book");
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"book.epub", "r.epub"}))
      << "a temporary file was left";
}

// A shared output folder (sticky, open to all) beside root's private
// folder, which holds notes.txt and an old notes.prc.
void MakeSharedWithPrivate(const fs::path& root) {
  fs::create_directories(root / "shared");
  fs::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
  fs::create_directories(root / "private");
  PutFile(root / "private/notes.txt", "private", fs::perms::owner_read | fs::perms::owner_write);
  PutFile(root / "private/notes.prc", "old", fs::perms::owner_read | fs::perms::owner_write);
}

// Output names that lead somewhere the batch must not write: another user's
// link in a shared folder, a FIFO (which would block the worker for ever),
// one of the run's own inputs. Each is refused for its input with the create
// error; the file behind it keeps its bytes, and the other inputs convert.
struct TargetCase {
  const char* name;
  bool unprivileged;
  // Makes the scene under root and gives the arguments after "rci2prc".
  std::function<std::vector<std::string>(const fs::path& root)> make;
  const char* refused_output;
  const char* reason;
  const char* kept;         // a file whose bytes must not change, or ""
  bool gives_away = false;  // the scene has pieces of another user: needs root
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

const TargetCase kTargetCases[] = {
    {"OtherUsersLinkInSharedFolder", true,
     [](const fs::path& root) {
       // The shared folder is the tests' user's, sticky and open to all; the
       // link belongs to a third user and leads to the runner's own file.
       fs::create_directories(root / "shared");
       fs::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
       fs::create_directories(root / "home");
       GiveToUnprivileged(root / "home");
       PutFile(root / "home/private", "private", fs::perms::owner_read | fs::perms::owner_write);
       GiveToUnprivileged(root / "home/private");
       fs::create_symlink(root / "home/private", root / "shared/a.prc");
       if (::lchown((root / "shared/a.prc").c_str(), UnprivilegedUid() + 1,
                    UnprivilegedGid() + 1) != 0) {
         throw std::runtime_error("cannot give the link to another user");
       }
       return std::vector<std::string>{"-o", "shared", "in/a.rci"};
     },
     "shared/a.prc", "refusing to write through a folder or link that another user controls",
     "home/private"},
    // As root, under a shared output folder: another user makes a folder
    // there with a link to root's private file in it, or puts a link in
    // place of the folder. Whatever fs.protected_symlinks says, neither is
    // used.
    {"OtherUsersFolderUnderOutput", false,
     [](const fs::path& root) {
       MakeSharedWithPrivate(root);
       PutFile(root / "in/sub/a.rci", RecipeFile("肉じゃが"));
       fs::create_directory(root / "shared/sub");
       GiveToUnprivileged(root / "shared/sub");
       fs::create_symlink(root / "private/notes.txt", root / "shared/sub/a.prc");
       GiveToUnprivileged(root / "shared/sub/a.prc");
       return std::vector<std::string>{"-o", "shared", "in"};
     },
     "shared/sub/a.prc", "refusing to write through a folder or link that another user controls",
     "private/notes.txt", true},
    {"OtherUsersLinkInPlaceOfAFolder", false,
     [](const fs::path& root) {
       MakeSharedWithPrivate(root);
       PutFile(root / "in/private/notes.rci", RecipeFile("肉じゃが"));
       fs::create_symlink(root / "private", root / "shared/private");
       GiveToUnprivileged(root / "shared/private");
       return std::vector<std::string>{"-o", "shared", "in"};
     },
     "shared/private/notes.prc",
     "refusing to write through a folder or link that another user controls", "private/notes.prc",
     true},
    {"OwnLinkOutOfTheOutputFolder", false,
     [](const fs::path& root) {
       MakeSharedWithPrivate(root);
       PutFile(root / "in/sub/a.rci", RecipeFile("肉じゃが"));
       fs::create_symlink("../private", root / "shared/sub");
       return std::vector<std::string>{"-o", "shared", "in"};
     },
     "shared/sub/a.prc", "the link leads outside the output folder", "private/notes.txt"},
    {"Fifo", false,
     [](const fs::path& root) {
       fs::create_directories(root / "out");
       if (::mkfifo((root / "out/a.prc").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
       return std::vector<std::string>{"-o", "out", "in/a.rci", "in/b.rci"};
     },
     "out/a.prc", "not a regular file", ""},
    {"LinkToFifo", false,
     [](const fs::path& root) {
       fs::create_directories(root / "out");
       if (::mkfifo((root / "out/fifo").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
       fs::create_symlink("fifo", root / "out/a.prc");
       return std::vector<std::string>{"-o", "out", "in/a.rci", "in/b.rci"};
     },
     "out/a.prc", "not a regular file", ""},
    {"LinkToInput", false,
     [](const fs::path& root) {
       fs::create_symlink("b.rci", root / "in/a.prc");
       return std::vector<std::string>{"in"};
     },
     "in/a.prc", "the output would replace an input", "in/b.rci"},
    {"HardLinkToInput", false,
     [](const fs::path& root) {
       fs::create_hard_link(root / "in/b.rci", root / "in/a.prc");
       return std::vector<std::string>{"in"};
     },
     "in/a.prc", "the output would replace an input", "in/b.rci"},
};

class Rci2prcOutputTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Rci2prcOutputTargetTest, IsRefusedForItsInputAndLeavesTheFileBehindIt) {
  const TargetCase& c = GetParam();
  if ((c.unprivileged || c.gives_away) && !RunningAsRoot())
    GTEST_SKIP() << "needs root to give a link away";
  ScratchDir scratch;
  const fs::path& root = scratch.Path();
  OpenFolder(root, /*writable=*/false);
  PutFile(root / "in/a.rci", RecipeFile("肉じゃが"));
  PutFile(root / "in/b.rci", RecipeFile("豚汁"));
  OpenFolder(root / "in", /*writable=*/true);
  std::vector<std::string> args = c.make(root);
  const std::string kept_before = *c.kept ? ReadFileBytes((root / c.kept).string()) : "";
  args.insert(args.begin(), kRci2prc);

  ChildSetup setup;
  setup.cwd = root.string();
  setup.env = {kTestEpochSetting};
  setup.unprivileged = c.unprivileged;
  setup.time_limit_seconds = 20;
  const ChildResult run = RunChild(setup, args);
  EXPECT_FALSE(run.timed_out) << "the batch blocked";
  EXPECT_EQ(run.exit_status, 1) << run.err;
  // A failure while writing names the output it is about.
  const std::string line = std::string("rci2prc: ") + c.refused_output + ": " +
                           TerminalCreateError(c.refused_output) + " (" + c.reason + ")\n";
  EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" 1 failed\n"), std::string::npos) << run.err;
  if (*c.kept) {
    EXPECT_EQ(ReadFileBytes((root / c.kept).string()), kept_before) << c.kept << " changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Rci2prcOutputTargetTest, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// As root, -o shared/out where another user has put a link shared/out to
// root's private folder before the run could make the folder: the link is
// not followed, nothing is converted, and root's old output keeps its bytes.
TEST(Rci2prcOutputFolderLinkTest, AnotherUsersLinkAtTheOutputFolderIsRefused) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give a link away";
  ScratchDir scratch;
  const fs::path& root = scratch.Path();
  MakeSharedWithPrivate(root);
  PutFile(root / "in/notes.rci", RecipeFile("肉じゃが"));
  fs::create_symlink(root / "private", root / "shared/out");
  GiveToUnprivileged(root / "shared/out");

  ChildSetup setup;
  setup.cwd = root.string();
  setup.env = {kTestEpochSetting};
  const ChildResult run = RunChild(setup, {kRci2prc, "-o", "shared/out", "in/notes.rci"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err,
            "rci2prc: shared/out: cannot use folder (refusing to follow another user's link in a "
            "shared folder)\n");
  EXPECT_EQ(ReadFileBytes((root / "private/notes.prc").string()), "old");
}

}  // namespace
}  // namespace m2l::test
