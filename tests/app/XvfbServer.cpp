/*
 * Runs an Xvfb server and programs on its display as child processes. Both classes start their
 * child through Spawn, keep its pid, and end it with SIGTERM and a blocking waitpid when they are
 * destroyed. A program takes the display number from the server once, at its start, so the server
 * has to be created first and outlive it. The server's output is dropped, while a program writes
 * to the test's own.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/gui/ScreenAccess.h"

extern char** environ;

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kPoll = std::chrono::milliseconds(50);

bool DisplayInUse(int display) {
  return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
         fs::exists("/tmp/.X" + std::to_string(display) + "-lock");
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view item = *entry;
    // These would lead a program to another display or platform; env supplies what the child
    // should have instead.
    const bool replaced = item.starts_with("DISPLAY=") || item.starts_with("WAYLAND_DISPLAY=") ||
                          item.starts_with("QT_QPA_PLATFORM=");
    if (!replaced) environment.emplace_back(item);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // envp points into the strings of environment, which must not change from here on.
  for (std::string& item : environment) envp.push_back(item.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

XvfbServer::XvfbServer() {
  if (!fs::exists("/usr/bin/Xvfb")) return;
  // Process 12345 starts looking at display 5345, so test processes that run side by side mostly
  // begin at different numbers.
  display_ = 5000 + getpid() % 1000;
  while (DisplayInUse(display_)) ++display_;
  server_ = Spawn({"/usr/bin/Xvfb", Display(), "-nolisten", "tcp", "-screen", "0", "640x480x24"},
                  {}, true);
  if (server_ < 0) return;
  // Up when its socket answers.
  const XServerAddress address{"/tmp/.X11-unix/X" + std::to_string(display_), "", 0};
  // 200 tries at 50 ms: up_ stays false after about 10 seconds without an answer.
  for (int i = 0; i < 200 && !(up_ = XServerReachable(address)); ++i) {
    std::this_thread::sleep_for(kPoll);
  }
}

XvfbServer::~XvfbServer() {
  if (server_ < 0) return;
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
}

ScreenProgram::ScreenProgram(const XvfbServer& server, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
  std::vector<std::string> all{"DISPLAY=" + server.Display(), "XAUTHORITY=/nonexistent"};
  all.insert(all.end(), env.begin(), env.end());
  pid_ = Spawn(args, all, false);
}

int ScreenProgram::Wait(int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (pid_ > 0 && !ended_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The pid is free for reuse once reaped: ended_ keeps the destructor from signalling it, and
      // makes a later Wait return -1 at once.
      ended_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(kPoll);
  }
  return -1;
}

ScreenProgram::~ScreenProgram() {
  if (pid_ < 0 || ended_) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace m2l::test
