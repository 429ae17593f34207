// The window program run as a process, without a screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FormTestSupport.h"
#include "XvfbServer.h"
#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/ByteOrder.h"
#include "platform/gui/ScreenAccess.h"
#include "tests/support/ChildProcess.h"
namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTimeLimitSeconds = 60;

struct Outcome {
  int status = -1;  // exit status; -1 when it did not end by itself
  std::string errors;
  std::string output;  // standard output, when it went to a file
};

struct RunOptions {
  // As the unprivileged user, when the tests run as root.
  bool unprivileged = false;
  // Added to the environment of a machine without a screen.
  std::vector<std::string> env;
  // Standard output goes here (else to /dev/null).
  std::string output_file;
};

// Runs the program with the environment of a machine without a screen, and
// the options' additions.
Outcome RunProgram(const std::vector<std::string>& args, const fs::path& runtime_dir,
                   const RunOptions& options = {}) {
  ChildSetup setup;
  setup.cwd = runtime_dir.parent_path().string();
  setup.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR",
                 "SOURCE_DATE_EPOCH"};
  // The options' entries replace these.
  for (std::string entry : {"XDG_RUNTIME_DIR=" + runtime_dir.string(),
                            "SOURCE_DATE_EPOCH=" + std::to_string(kTestEpoch)}) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(options.env.begin(), options.env.end(),
                     [&](const std::string& e) { return e.starts_with(name); }))
      setup.env.push_back(entry);
  }
  setup.env.insert(setup.env.end(), options.env.begin(), options.env.end());
  setup.unprivileged = options.unprivileged;
  setup.time_limit_seconds = kTimeLimitSeconds;
  setup.stdout_file = options.output_file.empty() ? "/dev/null" : options.output_file;
  const ChildResult run = RunChild(setup, args);
  Outcome outcome;
  outcome.status = run.exit_status;
  outcome.errors = run.err;
  if (!options.output_file.empty()) outcome.output = FileBytes(options.output_file).value_or("");
  return outcome;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unprivileged run needs to reach and write the scratch folder.
    fs::permissions(scratch_.Path(), fs::perms::all);
    fs::create_directories(Bin());
    fs::permissions(Bin(), fs::perms::all);
    fs::copy_file(M2L_BIN_DIR "/mirel2lekto", Program());
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all);
  }

  // A copy installed under prefix/ (the marker beside the program's data, as
  // the install step puts it); returns the prefix.
  fs::path Install() const {
    const fs::path prefix = scratch_.Path() / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/mirel2lekto");
    fs::copy_file(M2L_BIN_DIR "/mirel2lekto", prefix / "bin/mirel2lekto");
    fs::copy_file(M2L_INSTALLED_MARKER_FILE, prefix / "share/mirel2lekto/installed");
    return prefix;
  }

  fs::path Bin() const { return scratch_.Path() / "bin"; }
  std::string Program() const { return (Bin() / "mirel2lekto").string(); }
  std::string SettingsFile() const { return Program() + ".ini"; }
  fs::path Runtime() const { return scratch_.Path() / "runtime"; }
  std::string Put(const std::string& name, const std::string& bytes) const {
    std::string path = scratch_.Write(name, bytes);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    return path;
  }

  ScratchDir scratch_;
};

TEST_F(ProgramTest, ConvertsItsArgumentWithoutAScreenAndEnds) {
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));
  Outcome run = RunProgram({Program(), recipe}, Runtime());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedDatabase(recipe, true));
  // The settings file lands beside the copied program, with its own folder.
  EXPECT_EQ(FileBytes(SettingsFile()),
            "[Setting]\nPath=" + Bin().string() + "/\nCompressed=1\nFormat=prc\n");

  // Qt does not start on this route, so none of its warnings (here: "no
  // runtime folder") can show.
  fs::remove(scratch_.Path() / "a.prc");
  Outcome quiet =
      RunProgram({Program(), recipe}, Runtime(),
                 {.unprivileged = false, .env = {"XDG_RUNTIME_DIR="}, .output_file = {}});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors, "");
  EXPECT_TRUE(fs::exists(scratch_.Path() / "a.prc"));
}

// A SOURCE_DATE_EPOCH that rci2prc refuses: the window program says so in
// one line and dates the output with the clock.
TEST_F(ProgramTest, InvalidSourceDateEpochIsIgnoredWithOneLine) {
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));
  for (const std::string value : {"253402300800", "9223372036854775807", "-1", "soon"}) {
    SCOPED_TRACE(value);
    const std::time_t before = std::time(nullptr);
    Outcome run = RunProgram(
        {Program(), recipe}, Runtime(),
        {.unprivileged = false, .env = {"SOURCE_DATE_EPOCH=" + value}, .output_file = {}});
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "mirel2lekto: SOURCE_DATE_EPOCH=" + value +
                              ": ignored, not a number of seconds from 1970 to the end of 9999 "
                              "UTC; the clock's time is used\n");
    const std::string output = FileBytes(scratch_.Path() / "a.prc").value_or("");
    ASSERT_GE(output.size(), palmdoc::kCreationDateOffset + 4);
    const std::uint32_t created = LoadBE32(output, palmdoc::kCreationDateOffset);
    EXPECT_TRUE(created >= PalmDate(before) && created <= PalmDate(after)) << created;
  }
}

TEST_F(ProgramTest, ExitStatusAndOneLineTellWhatWentWrong) {
  const std::string not_recipe = Put("n.rci", "plain text");
  const std::string damaged = Put("d.rci", DamagedRecipeFile(Damage::kBlock1PastEnd));
  const std::string missing = (scratch_.Path() / "missing.rci").string();
  const std::string needs_screen =
      "mirel2lekto: needs a screen (no display can be opened); rci2prc converts recipe files "
      "without one\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
    bool settings_written;
  } cases[] = {
      {"no argument", {}, needs_screen, false},
      {"no recipe argument", {"a.txt"}, needs_screen, false},
      {"not a recipe file",
       {not_recipe},
       "mirel2lekto: " + not_recipe + ": not a recipe file, nothing written\n",
       true},
      {"damaged",
       {damaged},
       "mirel2lekto: " + damaged + ": damaged recipe file, nothing written (" +
           DamageDetail(Damage::kBlock1PastEnd) + ")\n",
       true},
      {"cannot be opened",
       {missing},
       "mirel2lekto: " + missing + ": cannot open file " + missing,
       true},
  };
  for (const auto& c : cases) {
    fs::remove(SettingsFile());
    std::vector<std::string> args{Program()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = RunProgram(args, Runtime());
    EXPECT_EQ(run.status, 1) << c.name;
    // One line; the reason in parentheses is the loader's.
    EXPECT_TRUE(run.errors.starts_with(c.errors)) << c.name << ": " << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << c.name;
    EXPECT_EQ(fs::exists(SettingsFile()), c.settings_written) << c.name;
  }
  EXPECT_FALSE(fs::exists(scratch_.Path() / "n.prc"));
  EXPECT_FALSE(fs::exists(scratch_.Path() / "d.prc"));
}

// The stored format holds for the argument too, also without a screen; the
// EPUB is the one rci2prc writes.
TEST_F(ProgramTest, StoredEpubFormatWritesTheArgumentAsEpubWithoutAScreen) {
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが", {.photo = true}));
  Put("bin/mirel2lekto.ini", "[Setting]\nCompressed=0\nFormat=Epub\n");
  Outcome run = RunProgram({Program(), recipe}, Runtime());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(fs::exists(scratch_.Path() / "a.prc"));

  fs::create_directory(scratch_.Path() / "cli");
  const std::string cli = (scratch_.Path() / "cli").string();
  Outcome reference =
      RunProgram({M2L_BIN_DIR "/rci2prc", "--format", "epub", "-o", cli, recipe}, Runtime());
  ASSERT_EQ(reference.status, 0) << reference.errors;
  const auto epub = FileBytes(scratch_.Path() / "a.epub");
  ASSERT_TRUE(epub.has_value());
  EXPECT_EQ(epub, FileBytes(scratch_.Path() / "cli/a.epub"));
  EXPECT_EQ(FileBytes(SettingsFile()),
            "[Setting]\nCompressed=0\nFormat=epub\nPath=" + Bin().string() + "/\n");
}

TEST_F(ProgramTest, SettingsFileThatCannotBeWrittenIsReportedAndKept) {
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));
  const std::string settings = "[Setting]\r\nPath=/kept/\r\nCompressed=0\r\n";
  Put("bin/mirel2lekto.ini", settings);
  fs::permissions(SettingsFile(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // As root the file could be written in spite of its mode.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(Runtime().c_str(), UnprivilegedUid(), UnprivilegedGid()), 0);
  }

  Outcome run = RunProgram({Program(), recipe}, Runtime(),
                           {.unprivileged = true, .env = {}, .output_file = {}});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.errors.starts_with("mirel2lekto: " + SettingsFile() + ": cannot write " +
                                     SettingsFile() + " ("))
      << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_EQ(FileBytes(SettingsFile()), settings);
  EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedDatabase(recipe, false));
}

TEST_F(ProgramTest, HelpAndVersionGoToStandardOutputWithoutAWindow) {
  const std::string out = (scratch_.Path() / "out.txt").string();
  for (const char* option : {"--help", "--version"}) {
    // A display that is set: no window is made all the same.
    Outcome run = RunProgram({Program(), option}, Runtime(),
                             {.unprivileged = false,
                              .env = {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0"},
                              .output_file = out});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.errors, "") << option;
    EXPECT_TRUE(run.output.starts_with(std::string(option) == "--help" ? "Usage: mirel2lekto"
                                                                       : "mirel2lekto "))
        << option << ": " << run.output;
    EXPECT_TRUE(run.output.ends_with("\n")) << option;
  }
  EXPECT_FALSE(fs::exists(SettingsFile()));

  // A failed write is an error, as for every other tool.
  Outcome full = RunProgram({Program(), "--version"}, Runtime(),
                            {.unprivileged = false, .env = {}, .output_file = "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.errors, "mirel2lekto: standard output: No space left on device\n");
}

// Stands for an X server that accepts connections and closes them at once,
// on the abstract socket name that X clients try first.
class ClosingXServer {
 public:
  explicit ClosingXServer(int display) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    listening_ =
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 8) == 0;
    if (listening_) {
      thread_ = std::thread([this] {
        for (int client; (client = ::accept(fd_, nullptr, nullptr)) >= 0;) ::close(client);
      });
    }
  }
  ~ClosingXServer() {
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  bool Listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
  std::thread thread_;
};

// A display that is named but cannot be opened is no screen: the program
// converts, or says why not, and ends, without Qt's start (which would abort
// or leave an invisible box waiting).
TEST_F(ProgramTest, ADisplayThatCannotBeOpenedCountsAsNoScreen) {
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));
  const std::string missing = (scratch_.Path() / "missing.rci").string();
  // A display number with no server: no socket of that number exists.
  int unused = 4000;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  const std::string no_server = "DISPLAY=:" + std::to_string(unused);
  // Abstract socket names are shared by every process of the machine (other
  // test runs included): take the first free display number after it.
  int closing_display = unused + 1;
  std::optional<ClosingXServer> closing;
  for (; closing_display < unused + 200; ++closing_display) {
    if (fs::exists("/tmp/.X11-unix/X" + std::to_string(closing_display))) continue;
    closing.emplace(closing_display);
    if (closing->Listening()) break;
    closing.reset();
  }
  ASSERT_TRUE(closing && closing->Listening());
  const struct {
    const char* name;
    std::vector<std::string> env;
  } cases[] = {
      {"no X server", {no_server}},
      {"no X server on the network", {"DISPLAY=127.0.0.1:" + std::to_string(unused)}},
      {"no Wayland compositor", {"WAYLAND_DISPLAY=" + (scratch_.Path() / "no-socket").string()}},
      {"offscreen chosen, display set", {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:0"}},
      {"X chosen, no X server", {"QT_QPA_PLATFORM=xcb", no_server}},
      // Answers, so Qt is started, cannot open it and takes offscreen.
      {"a server that closes at once", {"DISPLAY=:" + std::to_string(closing_display)}},
  };
  for (const auto& c : cases) {
    fs::remove(scratch_.Path() / "a.prc");
    Outcome converted = RunProgram({Program(), recipe}, Runtime(),
                                   {.unprivileged = false, .env = c.env, .output_file = {}});
    EXPECT_EQ(converted.status, 0) << c.name;
    EXPECT_EQ(converted.errors, "") << c.name;
    EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedDatabase(recipe, true)) << c.name;

    Outcome failed = RunProgram({Program(), missing}, Runtime(),
                                {.unprivileged = false, .env = c.env, .output_file = {}});
    EXPECT_EQ(failed.status, 1) << c.name;
    EXPECT_TRUE(failed.errors.starts_with("mirel2lekto: " + missing + ": ")) << c.name;
    EXPECT_EQ(std::count(failed.errors.begin(), failed.errors.end(), '\n'), 1)
        << c.name << ": " << failed.errors;
  }
}

// A real X server (Xvfb): the window is made and shown for a moment, the
// argument converted beside itself, and the program ends by itself.
TEST_F(ProgramTest, WithAScreenTheArgumentIsConvertedAndTheWindowEnds) {
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb (scripts/deps installs it)";
  const XvfbServer server;
  ASSERT_TRUE(server.Up()) << "Xvfb did not start";
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));
  Outcome run = RunProgram({Program(), recipe}, Runtime(),
                           {.unprivileged = false,
                            .env = {"DISPLAY=" + server.Display(), "XAUTHORITY=/nonexistent"},
                            .output_file = {}});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedDatabase(recipe, true));
  EXPECT_EQ(FileBytes(SettingsFile()),
            "[Setting]\nPath=" + Bin().string() + "/\nCompressed=1\nFormat=prc\n");
}

// Installed (the marker beside the program's data, as the install step puts
// it), the program keeps its settings in the user's configuration folder,
// also as root, with the home folder as default output folder; a copy
// without the marker keeps them beside itself (ConvertsItsArgument...).
TEST_F(ProgramTest, InstalledCopyKeepsItsSettingsInTheConfigFolderAlsoAsRoot) {
  const fs::path prefix = Install();
  const fs::path home = scratch_.Path() / "home";
  fs::create_directories(home);
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));

  for (const bool xdg : {false, true}) {
    const fs::path config = xdg ? scratch_.Path() / "xdg" : home / ".config";
    std::vector<std::string> env{"HOME=" + home.string()};
    env.push_back(xdg ? "XDG_CONFIG_HOME=" + config.string() : "XDG_CONFIG_HOME=");
    Outcome run = RunProgram({(prefix / "bin/mirel2lekto").string(), recipe}, Runtime(),
                             {.unprivileged = false, .env = env, .output_file = {}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FileBytes(config / "mirel2lekto/mirel2lekto.ini"),
              "[Setting]\nPath=" + home.string() + "/\nCompressed=1\nFormat=prc\n")
        << xdg;
    EXPECT_FALSE(fs::exists(prefix / "bin/mirel2lekto.ini")) << xdg;
  }
}

// A relative HOME would put the settings below whatever folder the program
// was started in: it is ignored like a relative XDG_CONFIG_HOME. Without a
// configuration folder the settings are not kept and one line says why; the
// recipe converts all the same, and the current folder stands in for the
// home folder.
TEST_F(ProgramTest, InstalledCopyIgnoresARelativeHome) {
  const fs::path prefix = Install();
  const std::string recipe = Put("a.rci", RecipeFile("肉じゃが"));
  const fs::path xdg = scratch_.Path() / "xdg";
  const struct {
    const char* name;
    std::vector<std::string> env;
    const char* errors;
    bool settings_kept;
  } cases[] = {
      {"relative HOME",
       {"HOME=relhome", "XDG_CONFIG_HOME="},
       "mirel2lekto: HOME=relhome: not an absolute path, ignored; the settings are not kept\n",
       false},
      {"relative HOME and XDG_CONFIG_HOME",
       {"HOME=relhome", "XDG_CONFIG_HOME=relcfg"},
       "mirel2lekto: HOME=relhome: not an absolute path, ignored; the settings are not kept\n",
       false},
      {"relative HOME, absolute XDG_CONFIG_HOME",
       {"HOME=relhome", "XDG_CONFIG_HOME=" + xdg.string()},
       "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(scratch_.Path() / "a.prc");
    Outcome run = RunProgram({(prefix / "bin/mirel2lekto").string(), recipe}, Runtime(),
                             {.unprivileged = false, .env = c.env, .output_file = {}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedDatabase(recipe, true));
    EXPECT_FALSE(fs::exists(scratch_.Path() / "relhome"));
    EXPECT_FALSE(fs::exists(scratch_.Path() / "relcfg"));
    EXPECT_FALSE(fs::exists(prefix / "bin/mirel2lekto.ini"));
    if (c.settings_kept) {
      // The program runs in the scratch folder (RunProgram).
      EXPECT_EQ(FileBytes(xdg / "mirel2lekto/mirel2lekto.ini"),
                "[Setting]\nPath=" + scratch_.Path().string() + "/\nCompressed=1\nFormat=prc\n");
    }
  }
}

}  // namespace
}  // namespace m2l::test
