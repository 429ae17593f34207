// The window program run as a process, without a screen.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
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
#include "platform/gui/ScreenAccess.h"
#include "support/TestLocale.h"

extern char** environ;

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUnprivileged = 65534;  // nobody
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
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=",
                             "SOURCE_DATE_EPOCH="}) {
      if (entry.starts_with(name)) entry.clear();
    }
    for (const std::string& added : options.env) {
      if (entry.starts_with(added.substr(0, added.find('=') + 1))) entry.clear();
    }
    if (!entry.empty()) env.push_back(entry);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime_dir.string());
  env.push_back("SOURCE_DATE_EPOCH=" + std::to_string(kTestTime));
  env.insert(env.end(), options.env.begin(), options.env.end());
  UseChildLocale(env, options.env);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const bool drop = options.unprivileged && geteuid() == 0;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    const int out = options.output_file.empty()
                        ? null
                        : open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, STDOUT_FILENO);
    if (chdir(runtime_dir.parent_path().c_str()) != 0) _exit(125);
    if (drop &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0)) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeLimitSeconds);
  pollfd readable{pipe_fds[0], POLLIN, 0};
  char buffer[4096];
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0 || poll(&readable, 1, left) <= 0) {
      kill(child, SIGKILL);
      break;
    }
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.errors.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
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
  const std::string recipe = Put("a.rci", RecipeBytes("肉じゃが"));
  Outcome run = RunProgram({Program(), recipe}, Runtime());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedOutput(recipe, true));
  // The settings file lands beside the copied program, with its own folder.
  EXPECT_EQ(FileBytes(SettingsFile()), "[Setting]\nPath=" + Bin().string() + "/\nCompressed=1\n");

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

TEST_F(ProgramTest, ExitStatusAndOneLineTellWhatWentWrong) {
  const std::string not_recipe = Put("n.rci", "plain text");
  const std::string damaged = Put("d.rci", DamagedRecipeBytes());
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
           DamagedRecipeDetail() + ")\n",
       true},
      {"cannot be opened",
       {missing},
       "mirel2lekto: " + missing + ": ファイル " + missing + " は開けません",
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

TEST_F(ProgramTest, SettingsFileThatCannotBeWrittenIsReportedAndKept) {
  const std::string recipe = Put("a.rci", RecipeBytes("肉じゃが"));
  const std::string settings = "[Setting]\r\nPath=/kept/\r\nCompressed=0\r\n";
  Put("bin/mirel2lekto.ini", settings);
  fs::permissions(SettingsFile(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // As root the file could be written in spite of its mode.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(Runtime().c_str(), kUnprivileged, kUnprivileged), 0);
  }

  Outcome run = RunProgram({Program(), recipe}, Runtime(),
                           {.unprivileged = true, .env = {}, .output_file = {}});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.errors.starts_with("mirel2lekto: " + SettingsFile() + ": " + SettingsFile() +
                                     " に書き込めません"))
      << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_EQ(FileBytes(SettingsFile()), settings);
  EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedOutput(recipe, false));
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
  const std::string recipe = Put("a.rci", RecipeBytes("肉じゃが"));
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
    EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedOutput(recipe, true)) << c.name;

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
  int display = 5000 + getpid() % 1000;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
         fs::exists("/tmp/.X" + std::to_string(display) + "-lock")) {
    ++display;
  }
  const pid_t server = fork();
  if (server == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const std::string name = ":" + std::to_string(display);
    execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(server, 0);
  // Up when its socket answers.
  const XServerAddress address{"/tmp/.X11-unix/X" + std::to_string(display), "", 0};
  bool up = false;
  for (int i = 0; i < 100 && !(up = XServerReachable(address)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (up) {
    const std::string recipe = Put("a.rci", RecipeBytes("肉じゃが"));
    Outcome run =
        RunProgram({Program(), recipe}, Runtime(),
                   {.unprivileged = false,
                    .env = {"DISPLAY=:" + std::to_string(display), "XAUTHORITY=/nonexistent"},
                    .output_file = {}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedOutput(recipe, true));
    EXPECT_EQ(FileBytes(SettingsFile()), "[Setting]\nPath=" + Bin().string() + "/\nCompressed=1\n");
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  ASSERT_TRUE(up) << "Xvfb did not start";
}

// Installed (the marker beside the program's data, as the install step puts
// it), the program keeps its settings in the user's configuration folder,
// also as root, with the home folder as default output folder; a copy
// without the marker keeps them beside itself (ConvertsItsArgument...).
TEST_F(ProgramTest, InstalledCopyKeepsItsSettingsInTheConfigFolderAlsoAsRoot) {
  const fs::path prefix = scratch_.Path() / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/mirel2lekto");
  fs::copy_file(M2L_BIN_DIR "/mirel2lekto", prefix / "bin/mirel2lekto");
  fs::copy_file(M2L_INSTALLED_MARKER_FILE, prefix / "share/mirel2lekto/installed");
  const fs::path home = scratch_.Path() / "home";
  fs::create_directories(home);
  const std::string recipe = Put("a.rci", RecipeBytes("肉じゃが"));

  for (const bool xdg : {false, true}) {
    const fs::path config = xdg ? scratch_.Path() / "xdg" : home / ".config";
    std::vector<std::string> env{"HOME=" + home.string()};
    env.push_back(xdg ? "XDG_CONFIG_HOME=" + config.string() : "XDG_CONFIG_HOME=");
    Outcome run = RunProgram({(prefix / "bin/mirel2lekto").string(), recipe}, Runtime(),
                             {.unprivileged = false, .env = env, .output_file = {}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FileBytes(config / "mirel2lekto/mirel2lekto.ini"),
              "[Setting]\nPath=" + home.string() + "/\nCompressed=1\n")
        << xdg;
    EXPECT_FALSE(fs::exists(prefix / "bin/mirel2lekto.ini")) << xdg;
  }
}

}  // namespace
}  // namespace m2l::test
