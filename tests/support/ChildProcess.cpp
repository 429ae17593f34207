#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "platform/DescriptorWrite.h"
#include "tests/support/TestLocale.h"

extern char** environ;

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

const std::string kPeakProbe = M2L_BIN_DIR "/m2l_peak_probe";
// Where the probe, and a function child, report the memory it took.
constexpr int kMemoryReportFd = 3;

// Exit status of a function child whose body raised.
constexpr int kBodyRaised = 3;
// Exit status of a child that could not be prepared as its setup asks.
constexpr int kSetupFailed = 126;

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> ChildEnvironment(const ChildSetup& setup, bool drops_privileges) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = NameOf(entry);
    bool removed = false;
    for (const std::string& x : setup.unset) removed = removed || x == name;
    for (const std::string& x : setup.env) removed = removed || NameOf(x) == name;
    if (!removed) env.push_back(entry);
  }
  env.insert(env.end(), setup.env.begin(), setup.env.end());
  UseChildLocale(env, setup.env);
  if (drops_privileges) UseReachableSanitizerFiles(env);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Run in the child between fork and exec (or the body): only calls that are
// safe there, as the parent has made every string before.
bool SetUpChild(const ChildSetup& setup, bool drops_privileges) {
  if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) return false;
  if (setup.file_size_limit) {
    // Ignored, SIGXFSZ stays ignored across exec, and the write that passes
    // the limit returns EFBIG as a full disk returns ENOSPC.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = *setup.file_size_limit;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (drops_privileges) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedGid()) != 0 ||
        ::setuid(UnprivilegedUid()) != 0) {
      return false;
    }
  }
  return true;
}

// The kernel's figure of a /proc/self/status line ("VmHWM:  1234 kB").
long StatusKb(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name)) return std::stol(line.substr(std::strlen(name)));
  }
  return 0;
}

// Lowers the high-water mark of the resident size to the present size (the
// pages shared with the test since the fork); returns that size.
long ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKb("VmRSS:");
}

unsigned long long ReadBytesOf(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
  }
  return 0;
}

}  // namespace

void GiveToUnprivileged(const fs::path& path) {
  if (!RunningAsRoot()) return;
  if (::lchown(path.c_str(), UnprivilegedUid(), UnprivilegedGid()) != 0) {
    throw std::runtime_error("lchown " + path.string() + ": " + std::strerror(errno));
  }
}

void OpenFolder(const fs::path& path, bool writable) {
  fs::permissions(path, writable
                            ? fs::perms::all
                            : fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

Child::Child(const ChildSetup& setup, const std::vector<std::string>& args) {
  Start(setup, &args, nullptr);
}

Child::Child(const ChildSetup& setup, const std::function<std::string()>& body) {
  Start(setup, nullptr, &body);
}

void Child::Start(const ChildSetup& setup, const std::vector<std::string>* args,
                  const std::function<std::string()>* body) {
  time_limit_seconds_ = setup.time_limit_seconds;
  const bool drops_privileges = setup.unprivileged && RunningAsRoot();
  int pipes[3][2];
  for (int i = 0; i < 3; ++i) {
    if ((i == 0 && setup.stdout_terminal) || (i == 1 && setup.stderr_terminal)) {
      // Raw, so that standard output comes back byte for byte (no LF to
      // CR LF); standard error keeps the terminal's usual settings.
      termios raw{};
      ::cfmakeraw(&raw);
      if (::openpty(&pipes[i][0], &pipes[i][1], nullptr, i == 0 ? &raw : nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
      ::fcntl(pipes[i][0], F_SETFD, FD_CLOEXEC);
      ::fcntl(pipes[i][1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(pipes[i], O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
  }
  std::vector<std::string> env = ChildEnvironment(setup, drops_privileges);
  std::vector<std::string> arg_strings = args != nullptr ? *args : std::vector<std::string>{};
  if (args != nullptr && setup.measure_memory) arg_strings.insert(arg_strings.begin(), kPeakProbe);
  if (drops_privileges && args != nullptr) {
    // The program (and the probe before it) may sit in a work tree that the
    // unprivileged user cannot enter.
    const std::size_t programs = setup.measure_memory ? 2 : 1;
    for (std::size_t i = 0; i < programs && i < arg_strings.size(); ++i) {
      arg_strings[i] = ReachablePath(arg_strings[i]);
    }
  }
  std::vector<char*> argv = Pointers(arg_strings);
  std::vector<char*> envp = Pointers(env);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(pipes[0][1], STDOUT_FILENO);
    ::dup2(pipes[1][1], STDERR_FILENO);
    if (setup.measure_memory) {
      ::dup2(pipes[2][1], kMemoryReportFd);
      ::fcntl(kMemoryReportFd, F_SETFD, 0);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    if (!setup.stdout_file.empty()) {
      const int file =
          ::open(setup.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(kSetupFailed);
    }
    for (const int fd : setup.closed) ::close(fd);
    // Before the user changes: the process's own /proc files are then
    // still its own to write.
    const long rss_at_fork = body != nullptr && setup.measure_memory ? ResetPeak() : 0;
    if (!SetUpChild(setup, drops_privileges)) ::_exit(kSetupFailed);
    if (args != nullptr) {
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    environ = envp.data();
    int status = 0;
    try {
      const std::string out = (*body)();
      status = WriteAll(STDOUT_FILENO, out) ? 0 : kBodyRaised;
    } catch (const std::exception& error) {
      WriteAll(STDERR_FILENO, std::string("raised: ") + error.what() + "\n");
      status = kBodyRaised;
    }
    if (setup.measure_memory) {
      WriteAll(kMemoryReportFd, std::to_string(StatusKb("VmHWM:") - rss_at_fork) + "\n");
    }
    std::exit(status);
  }
  for (int i = 0; i < 3; ++i) {
    ::close(pipes[i][1]);
    fds_[i] = pipes[i][0];
  }
}

Child::~Child() {
  if (!waited_) {
    Signal(SIGKILL);
    Wait();
  }
}

void Child::Signal(int number) const { ::kill(pid_, number); }

void Child::Pause() const {
  ::kill(pid_, SIGSTOP);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
}

void Child::Resume() const { ::kill(pid_, SIGCONT); }

bool Child::WaitForErr(const std::string& text) {
  while (result_.err.find(text) == std::string::npos) {
    if (!ReadSome(-1)) return false;
  }
  return true;
}

bool Child::ReadSome(int timeout_ms) {
  pollfd polls[3];
  bool open = false;
  for (int i = 0; i < 3; ++i) {
    polls[i] = {fds_[i], POLLIN, 0};
    open = open || fds_[i] >= 0;
  }
  if (!open) return false;
  if (::poll(polls, 3, timeout_ms) <= 0) return true;
  std::string* sinks[3] = {&result_.out, &result_.err, &memory_report_};
  for (int i = 0; i < 3; ++i) {
    if (polls[i].fd < 0 || polls[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(polls[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // End of a pipe, or EIO once the pseudo-terminal's other side is closed.
      ::close(fds_[i]);
      fds_[i] = -1;
    }
  }
  return true;
}

ChildResult Child::Wait() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(time_limit_seconds_);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 && !result_.timed_out) {
      result_.timed_out = true;
      Signal(SIGKILL);
    }
    if (!ReadSome(left > 0 ? static_cast<int>(left) : 100)) break;
  }
  // The ended child's accounting is read before it is reaped.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  result_.read_bytes = ReadBytesOf(pid_);
  int status = 0;
  rusage usage{};
  while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  waited_ = true;
  if (WIFEXITED(status)) result_.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.term_signal = WTERMSIG(status);
  result_.peak_rss_kb = memory_report_.empty() ? usage.ru_maxrss : std::stol(memory_report_);
  return result_;
}

}  // namespace m2l::test
