// m2l_peak_probe PROGRAM [ARG...]: runs the program as its own child and,
// once it has ended, writes the child's peak resident size in kilobytes to
// descriptor 3, then ends as the program ended.
//
// A process that a test forks inherits the test's resident pages, and the
// kernel keeps that figure as the peak across exec; a child of this small,
// freshly started probe inherits almost nothing, so its peak is its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  constexpr int kReportFd = 3;
  if (argc < 2) return 2;
  ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ::dprintf(kReportFd, "%ld\n", usage.ru_maxrss);
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
