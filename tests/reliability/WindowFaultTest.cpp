// The window program under injected faults: mirel2lekto run as a process with
// a recipe argument and no screen, and the window's drop and button routes in
// a child process of their own (with scripted services, as in tests/app).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "WindowChild.h"
#include "app/CommandLineRoute.h"
#include "platform/Clock.h"
#include "platform/MessageLine.h"
#include "platform/ThreadPool.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/ThreadStarters.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

// A copy of mirel2lekto in a folder that its user may write, so that its
// settings file lands there, and a private runtime folder for it.
struct ProgramCopy {
  ProgramCopy(const fs::path& scratch, const ChildSetup& conditions)
      : program((scratch / "bin/mirel2lekto").string()),
        setup(WithoutScreen(MakeRuntimeDir(scratch / "runtime", conditions.unprivileged))) {
    fs::create_directories(scratch / "bin");
    OpenFolder(scratch / "bin", /*writable=*/true);
    fs::copy_file(kMirel2lekto, program);
    setup.cwd = conditions.cwd;
    setup.unprivileged = conditions.unprivileged;
    setup.file_size_limit = conditions.file_size_limit;
    setup.measure_memory = conditions.measure_memory;
    setup.time_limit_seconds = conditions.time_limit_seconds;
  }
  std::string SettingsFile() const { return program + ".ini"; }

  std::string program;
  ChildSetup setup;
};

// The command line writes beside the recipe, so its folder always exists.
class Mirel2lektoOutputFaultTest : public ::testing::TestWithParam<OutputFaultCase> {};

TEST_P(Mirel2lektoOutputFaultTest, OneLineWithTheSystemsMessageAndNothingLost) {
  const OutputFaultScene scene(GetParam(), /*recipe_inside=*/true);
  if (const std::string why = WhyChildCannotRun(scene.Conditions()); !why.empty())
    GTEST_SKIP() << why;
  const ProgramCopy copy(scene.Scratch(), scene.Conditions());
  const ChildResult run = RunChild(copy.setup, {copy.program, scene.Recipe()});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  // One line about the output, with the writer's reason when it gives one.
  EXPECT_TRUE(
      run.err.starts_with(FileLine("mirel2lekto", scene.Output(), scene.TerminalMessage(), "")))
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  scene.ExpectNothingLost();
  // The settings are written at the end all the same.
  EXPECT_TRUE(fs::is_regular_file(copy.SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Faults, Mirel2lektoOutputFaultTest,
                         ::testing::Values(kClosedFolderCase, kReadOnlyOutputCase,
                                           kFullDiskCases[0], kFullDiskCases[1], kFullDiskCases[2],
                                           kClosedFolderFullDiskCase),
                         [](const auto& info) { return std::string(info.param.name); });

class DropOutputFaultTest : public ::testing::TestWithParam<OutputFaultCase> {};

TEST_P(DropOutputFaultTest, ErrorBoxWithTheSystemsMessageAndNothingLost) {
  const OutputFaultScene scene(GetParam(), /*recipe_inside=*/false);
  if (const std::string why = WhyChildCannotRun(scene.Conditions()); !why.empty())
    GTEST_SKIP() << why;
  const ChildResult run = RunWindow(scene.Conditions(), [&scene](FormFixture& f) {
    f.WriteSettings("[Setting]\nPath=" + scene.OutDir() + "/\n");
    f.Start();
    f.Drop({scene.Recipe()});
    f.HandlePostedDrops();
    return Lines(f.box.messages);
  });
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, scene.Message() + "\n");
  scene.ExpectNothingLost();
}

INSTANTIATE_TEST_SUITE_P(Faults, DropOutputFaultTest,
                         ::testing::Values(kMissingFolderCase, kClosedFolderCase,
                                           kReadOnlyOutputCase, kFullDiskCases[0],
                                           kFullDiskCases[1], kFullDiskCases[2],
                                           kClosedFolderFullDiskCase),
                         [](const auto& info) { return std::string(info.param.name); });

// The settings file is written at every exit; ProgramTest (a file the user
// may not write) and MainFormTest (a folder in its place) hold the refusals.
TEST(SettingsFaultTest, SettingsFileOnAFullDiskIsReportedAndKept) {
  const std::string old = "[Setting]\r\n; written by hand\r\nPath=/kept/\r\nCompressed=0\r\n";
  const ChildResult run = RunWindow({}, [&old](FormFixture& f) {
    f.WriteSettings(old);
    f.Start().CheckBox1->setChecked(true);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old.size() / 2;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    f.Destroy();
    std::string report = Lines(f.box.messages);
    report += f.Settings() == old ? "kept\n" : "changed\n";
    for (const std::string& name : Listing(f.Dir())) report += name + "\n";
    return report;
  });
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The fixture's folder is the child's own, so its path is not known here.
  const std::string suffix = "/mirel2lekto.ini に書き込めません\nkept\nmirel2lekto.ini\n";
  EXPECT_TRUE(run.out.ends_with(suffix)) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
}

// A settings file that is no regular file, or too large to be one, is not
// read (a FIFO would block the start for ever, a link to /dev/zero would be
// read until memory runs out), not rewritten, and gets one line; the recipe
// is still converted.
TEST(SettingsFaultTest, SettingsFileThatIsNoSettingsFileIsLeftAloneAndTheRecipeConverted) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"fifo", "not a regular file"},
      {"link to /dev/zero", "not a regular file"},
      {"link to a fifo", "not a regular file"},
      {"larger than 64 KB", "larger than 64 KB"},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    OpenFolder(scratch.Path(), /*writable=*/true);
    const ProgramCopy copy(scratch.Path(), {});
    const std::string settings = copy.SettingsFile();
    const std::string name = c.name;
    std::string big;
    if (name == "fifo") {
      ASSERT_EQ(::mkfifo(settings.c_str(), 0666), 0);
    } else if (name == "link to /dev/zero") {
      fs::create_symlink("/dev/zero", settings);
    } else if (name == "link to a fifo") {
      ASSERT_EQ(::mkfifo((scratch.Path() / "fifo").c_str(), 0666), 0);
      fs::create_symlink(scratch.Path() / "fifo", settings);
    } else {
      big = "[Setting]\nPath=/big/\nCompressed=0\n" + std::string(1 << 20, ';');
      PutFile(settings, big);
    }
    const std::string recipe = (scratch.Path() / "a.rci").string();
    PutFile(recipe, RecipeFile("肉じゃが"));
    ChildSetup setup = copy.setup;
    setup.time_limit_seconds = 20;
    const ChildResult run = RunChild(setup, {copy.program, recipe});
    EXPECT_FALSE(run.timed_out) << c.name;
    EXPECT_EQ(run.exit_status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err,
              FileLine("mirel2lekto", settings,
                       "settings file not read; the defaults hold and it is kept", c.reason) +
                  "\n")
        << c.name;
    EXPECT_TRUE(fs::is_regular_file(scratch.Path() / "a.prc")) << c.name;
    if (big.empty()) {
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(settings))) << c.name;
    } else {
      EXPECT_EQ(ReadFileBytes(settings), big) << c.name;
    }
  }
}

// The route taken without a screen needs no Qt application: a widget or a
// font made without one would end the child with Qt's fatal error.
TEST(NoScreenRouteTest, ConvertsAndKeepsTheSettingsWithoutAQtApplication) {
  ScratchDir scratch;
  const std::string recipe = (scratch.Path() / "a.rci").string();
  PutFile(recipe, RecipeFile("肉じゃが"));
  const std::string settings = (scratch.Path() / "m.ini").string();
  const ChildResult run = RunChild(ChildSetup{}, [&] {
    std::ostringstream err;
    const FixedClock clock(0);
    const int status = RunWithoutScreen(recipe, {settings, "/out/"}, clock, err);
    return std::to_string(status) + (QCoreApplication::instance() ? " application" : "") + "\n" +
           err.str();
  });
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "0\n");
  EXPECT_TRUE(fs::is_regular_file(scratch.Path() / "a.prc"));
  EXPECT_EQ(ReadFileBytes(settings), "[Setting]\nPath=/out/\nCompressed=1\nFormat=prc\n");
}

// Under a process limit no thread can start: the route without a screen then
// converts on the calling thread, to the bytes it gives with threads. The
// recipe is long enough for its records to be coded on the pool; a starter
// that fails stands in for the limit.
TEST(NoScreenRouteTest, WithoutThreadsConvertsToTheSameBytes) {
  ScratchDir scratch;
  const std::string recipe = (scratch.Path() / "a.rci").string();
  PutFile(recipe, RecipeFile("肉じゃが", {.text_bytes = 70 * 4096}));
  const std::string settings = (scratch.Path() / "m.ini").string();
  std::string outputs[2];
  for (const std::size_t allowed : {std::size_t{4}, std::size_t{0}}) {
    SCOPED_TRACE(allowed);
    const ChildResult run = RunChild(ChildSetup{}, [&] {
      ThreadPool pool(4, StartingOnly(allowed));
      std::ostringstream err;
      const FixedClock clock(0);
      const int status = RunWithoutScreen(recipe, {settings, "/out/"}, clock, err, &pool);
      return std::to_string(status) + "\n" + err.str();
    });
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "0\n");
    outputs[allowed == 0] = ReadFileBytes((scratch.Path() / "a.prc").string());
  }
  EXPECT_FALSE(outputs[0].empty());
  EXPECT_EQ(outputs[1], outputs[0]);
}

// ---- Recipe paths that are no readable recipe file --------------------------

enum class Route { kDrop, kButton, kArgument };

enum class PathFault {
  kFolder,
  kFifo,
  kRemovedAfterDrop,  // deleted between the drop and the posted event that loads it
  kDanglingLink,      // a link whose file has gone
  kUnreadable,        // mode 000, for a user other than root
  kHuge,              // several hundred megabytes without the signature
};

// A sparse file, so that it costs no disk space; far above what the programs
// hold in memory, which the child's peak is compared with.
constexpr off_t kHugeSize = off_t{600} << 20;

struct PathFaultCase {
  const char* name;
  Route route;
  PathFault fault;
};

void PrintTo(const PathFaultCase& c, std::ostream* os) { *os << c.name; }

class RecipePathFaultTest : public ::testing::TestWithParam<PathFaultCase> {
 protected:
  RecipePathFaultTest() {
    OpenFolder(scratch_.Path(), /*writable=*/false);
    for (const fs::path& folder : {In(), Out()}) {
      fs::create_directories(folder);
      OpenFolder(folder, /*writable=*/true);
    }
    PutFile(In() / "good.rci", RecipeFile("肉じゃが"));
    const std::string path = Path();
    switch (GetParam().fault) {
      case PathFault::kFolder:
        fs::create_directory(path);
        break;
      case PathFault::kFifo:
        if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
        break;
      case PathFault::kRemovedAfterDrop:
        PutFile(path, RecipeFile("親子丼"));
        break;
      case PathFault::kDanglingLink:
        fs::create_symlink("gone.rci", path);
        break;
      case PathFault::kUnreadable:
        PutFile(path, RecipeFile("親子丼"), fs::perms::none);
        break;
      case PathFault::kHuge: {
        PutFile(path, "This is a large file, but not a recipe file.\n");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool made = fd >= 0 && ::ftruncate(fd, kHugeSize) == 0;
        if (fd >= 0) ::close(fd);
        if (!made) throw std::runtime_error("ftruncate");
        break;
      }
    }
  }

  fs::path In() const { return scratch_.Path() / "in"; }
  fs::path Out() const { return scratch_.Path() / "out"; }
  std::string Path() const { return (In() / "x.rci").string(); }

  ChildSetup Conditions() const {
    ChildSetup setup;
    setup.cwd = scratch_.Path().string();
    setup.unprivileged = GetParam().fault == PathFault::kUnreadable;
    setup.time_limit_seconds = 30;
    setup.measure_memory = true;
    return setup;
  }

  ScratchDir scratch_;
};

TEST_P(RecipePathFaultTest, IsAnsweredAtOnceWithTheOpenErrorOrAsNoRecipeFile) {
  const PathFaultCase& c = GetParam();
  if (const std::string why = WhyChildCannotRun(Conditions()); !why.empty()) GTEST_SKIP() << why;
  const bool huge = c.fault == PathFault::kHuge;
  const std::string path = Path();
  const std::vector<std::string> in_before = Listing(In());
  ChildResult run;
  std::string expected_out;
  std::vector<std::string> expected_outputs;
  if (c.route == Route::kArgument) {
    const ProgramCopy copy(scratch_.Path(), Conditions());
    run = RunChild(copy.setup, {copy.program, path});
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with(
        FileLine("mirel2lekto", path,
                 huge ? "not a recipe file, nothing written" : TerminalOpenError(path), "")))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  } else {
    const std::string folder = Out().string() + "/";
    const std::string good = (In() / "good.rci").string();
    run = RunWindow(Conditions(), [&](FormFixture& f) {
      f.WriteSettings("[Setting]\nPath=" + folder + "\n");
      f.open_dialog.answers = {path};
      TForm1& form = f.Start();
      if (c.route == Route::kButton) {
        form.SpeedButton1->click();
        f.WaitForRoutes();
      } else {
        f.Drop({path, good});
        if (c.fault == PathFault::kRemovedAfterDrop) fs::remove(path);
        f.HandlePostedDrops();
      }
      return Lines(f.box.messages);
    });
    EXPECT_EQ(run.exit_status, 0) << run.err;
    if (c.route == Route::kButton) {
      expected_out = huge ? "読み込みに失敗しました。\n" : OpenError(path) + "\n";
    } else {
      // A file that is no recipe file is passed over; an open error stops
      // the drop.
      expected_out = huge ? "" : OpenError(path) + "\n";
      if (huge) expected_outputs = {"good.prc"};
    }
    EXPECT_EQ(run.out, expected_out);
  }
  EXPECT_FALSE(run.timed_out) << "blocked";
  if (huge) {
    // Far below the file's size: it was neither read whole nor held.
    EXPECT_LT(run.read_bytes, static_cast<unsigned long long>(kHugeSize / 10));
    EXPECT_LT(run.peak_rss_kb * 1024, kHugeSize / 3);
  }
  EXPECT_EQ(Listing(Out()), expected_outputs);
  if (c.fault != PathFault::kRemovedAfterDrop) {
    EXPECT_EQ(Listing(In()), in_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecipePathFaultTest,
    ::testing::Values(
        // A folder dropped is in tests/app (DropSkipsWhatDoesNotLoadAndStopsAtTheFirstError).
        PathFaultCase{"DropFifo", Route::kDrop, PathFault::kFifo},
        PathFaultCase{"DropRemovedBeforeItsTurn", Route::kDrop, PathFault::kRemovedAfterDrop},
        PathFaultCase{"DropDanglingLink", Route::kDrop, PathFault::kDanglingLink},
        PathFaultCase{"DropUnreadable", Route::kDrop, PathFault::kUnreadable},
        PathFaultCase{"DropHugeFile", Route::kDrop, PathFault::kHuge},
        PathFaultCase{"ButtonFolder", Route::kButton, PathFault::kFolder},
        PathFaultCase{"ButtonFifo", Route::kButton, PathFault::kFifo},
        PathFaultCase{"ButtonDanglingLink", Route::kButton, PathFault::kDanglingLink},
        PathFaultCase{"ButtonUnreadable", Route::kButton, PathFault::kUnreadable},
        PathFaultCase{"ButtonHugeFile", Route::kButton, PathFault::kHuge},
        PathFaultCase{"ArgumentFolder", Route::kArgument, PathFault::kFolder},
        PathFaultCase{"ArgumentFifo", Route::kArgument, PathFault::kFifo},
        PathFaultCase{"ArgumentDanglingLink", Route::kArgument, PathFault::kDanglingLink},
        PathFaultCase{"ArgumentUnreadable", Route::kArgument, PathFault::kUnreadable},
        PathFaultCase{"ArgumentHugeFile", Route::kArgument, PathFault::kHuge}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m2l::test
