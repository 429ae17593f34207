/*
 * Runs a child program and gathers its standard output and standard error until both end. The
 * constructor builds arguments and environment, forks, and leaves the parent with two read ends;
 * ReadSome moves whatever is ready into the result, and WaitForErr and Wait loop over it, so text
 * read while waiting for a phrase is still in the final result. Wait empties both streams before
 * it reaps the child, since a child blocked on a full pipe would not exit. The destructor kills
 * and reaps a child that was not waited for.
 */
#include "Process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/TestLocale.h"
#include "support/Unprivileged.h"

extern char** environ;

namespace m2l::test {
namespace {

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  UseChildLocale(env, extra);
  return env;
}

// The pointers lead into the strings' own buffers, so the vector must outlive the array unchanged.
// execve finds the end by the null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Process::Process(const ProcessOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (options.stderr_terminal) {
    if (openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    fcntl(err_pipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = options.args;
  std::vector<std::string> env = ChildEnvironment(options.env);
  if (options.uid) {
    // The program and the sanitizers' files may sit in a work tree that the
    // other user cannot enter.
    if (!args.empty()) args[0] = ReachablePath(args[0]);
    UseReachableSanitizerFiles(env);
  }
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // dup2 leaves close-on-exec off in the copy, so the copies survive execve while the pipe's own
    // descriptors close there.
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    if (!options.stdout_file.empty()) {
      int file = open(options.stdout_file.c_str(), O_WRONLY | O_CLOEXEC);
      if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(126);
    }
    // Closed after the redirections, which would otherwise fill the numbers again.
    for (int fd : options.closed) close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    // Groups go first: after setuid the child may no longer have the right to change them.
    if (options.gid && (setgroups(0, nullptr) != 0 || setgid(*options.gid) != 0)) _exit(126);
    if (options.uid && setuid(*options.uid) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would not meet the end of the stream.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

Process::~Process() {
  if (!waited_) {
    Signal(SIGKILL);
    Wait();
  }
}

void Process::Signal(int number) const { kill(pid_, number); }

bool Process::ReadSome(int timeout_ms) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  int open_count = (out_fd_ >= 0) + (err_fd_ >= 0);
  if (open_count == 0) return false;
  // A timeout or an interrupted poll also returns true: the streams are still open, and the caller
  // may try again.
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  std::string* sinks[2] = {&result_.out, &result_.err};
  int* fd_of[2] = {&out_fd_, &err_fd_};
  for (int i = 0; i < 2; ++i) {
    // poll ignores a negative descriptor, so a stream that has ended can stay in its slot.
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // End of a pipe, or EIO once the pseudo-terminal's other side is closed.
      close(*fd_of[i]);
      *fd_of[i] = -1;
    }
  }
  return true;
}

bool Process::WaitForErr(const std::string& text) {
  while (result_.err.find(text) == std::string::npos) {
    if (!ReadSome(-1)) return false;
  }
  return true;
}

ProcessResult Process::Wait() {
  while (ReadSome(-1)) {
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  waited_ = true;
  if (WIFEXITED(status)) result_.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.term_signal = WTERMSIG(status);
  return result_;
}

ProcessResult RunProcess(const ProcessOptions& options) { return Process(options).Wait(); }

}  // namespace m2l::test
