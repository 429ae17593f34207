// The window program run as a process, without a screen.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "FormTestSupport.h"

extern char** environ;

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUnprivileged = 65534;  // nobody
constexpr int kTimeLimitSeconds = 60;

struct Outcome {
  int status = -1;  // exit status; -1 when it did not end by itself
  std::string errors;
};

// Runs the program with the environment of a machine without a screen; as
// the unprivileged user when `unprivileged` is set and the tests run as root.
Outcome RunProgram(const std::vector<std::string>& args, const fs::path& runtime_dir,
                   bool unprivileged = false) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=",
                             "SOURCE_DATE_EPOCH="}) {
      if (entry.starts_with(name)) entry.clear();
    }
    if (!entry.empty()) env.push_back(entry);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime_dir.string());
  env.push_back("SOURCE_DATE_EPOCH=" + std::to_string(kTestTime));
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const bool drop = unprivileged && geteuid() == 0;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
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
}

TEST_F(ProgramTest, ExitStatusAndOneLineTellWhatWentWrong) {
  const std::string not_recipe = Put("n.rci", "plain text");
  const std::string damaged = Put("d.rci", DamagedRecipeBytes());
  const std::string missing = (scratch_.Path() / "missing.rci").string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
    bool settings_written;
  } cases[] = {
      {"no argument",
       {},
       "mirel2lekto: needs a screen (neither DISPLAY nor WAYLAND_DISPLAY is set); rci2prc "
       "converts recipe files without one\n",
       false},
      {"no recipe argument",
       {"a.txt"},
       "mirel2lekto: needs a screen (neither DISPLAY nor WAYLAND_DISPLAY is set); rci2prc "
       "converts recipe files without one\n",
       false},
      {"not a recipe file",
       {not_recipe},
       not_recipe + ": not a recipe file, nothing written\n",
       true},
      {"damaged",
       {damaged},
       damaged + ": damaged recipe file, nothing written (" + DamagedRecipeDetail() + ")\n",
       true},
      // Ends also after the error box, which would otherwise leave an
      // invisible window running.
      {"cannot be opened", {missing}, "ファイル " + missing + " は開けません\n", true},
  };
  for (const auto& c : cases) {
    fs::remove(SettingsFile());
    std::vector<std::string> args{Program()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = RunProgram(args, Runtime());
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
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

  Outcome run = RunProgram({Program(), recipe}, Runtime(), /*unprivileged=*/true);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, SettingsFile() + " に書き込めません\n");
  EXPECT_EQ(FileBytes(SettingsFile()), settings);
  EXPECT_EQ(FileBytes(scratch_.Path() / "a.prc"), ExpectedOutput(recipe, false));
}

}  // namespace
}  // namespace m2l::test
