/*
 * Checks that EnsureStandardDescriptors fills whichever of descriptors 0 to 2 are closed and
 * leaves the open ones open. Each case runs in a forked child, since closing these descriptors in
 * the test process would cut off the runner's own input and output. The child collects its
 * findings as text and sends them through a pipe. The parent reads to the end of the pipe, then
 * reaps the child and expects a clean exit and no text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/StandardDescriptors.h"

namespace m2l {
namespace {

// The name becomes part of the test's name, so it must hold only characters that GoogleTest
// accepts there, and must be unique.
struct DescriptorCase {
  const char* name;
  std::vector<int> closed;
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

class StandardDescriptorsTest : public ::testing::TestWithParam<DescriptorCase> {};

// Runs in a forked child with the case's descriptors closed; writes what
// went wrong to `report` (a pipe above 2) and ends.
[[noreturn]] void CheckInChild(const DescriptorCase& c, int report) {
  for (int fd : c.closed) close(fd);
  EnsureStandardDescriptors();
  std::string problems;
  for (int fd = 0; fd < 3; ++fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1) {
      problems += "fd " + std::to_string(fd) + " closed; ";
      continue;
    }
    bool was_closed = false;
    for (int closed : c.closed) was_closed = was_closed || closed == fd;
    // A descriptor that was open need only still be open; its access mode depends on how the tests
    // were started.
    if (!was_closed) continue;
    if ((flags & O_ACCMODE) != O_RDONLY)
      problems += "fd " + std::to_string(fd) + " not read-only; ";
    // A write to a placeholder fails rather than vanishing.
    errno = 0;
    if (write(fd, "x", 1) != -1 || errno != EBADF)
      problems += "write to fd " + std::to_string(fd) + " did not fail; ";
    if (fd == 0) {
      char byte;
      if (read(0, &byte, 1) != 0) problems += "fd 0 is not at its end; ";
    }
  }
  // open takes the lowest free number, so a result below 3 shows a gap left among the standard
  // descriptors, or a failed open (-1).
  int next = open("/dev/null", O_RDONLY);
  if (next < 3) problems += "a new file took " + std::to_string(next) + "; ";
  (void)!write(report, problems.data(), problems.size());
  // Ends the child without running the exit handlers or flushing the stdio buffers it inherited
  // from the test runner.
  _exit(0);
}

TEST_P(StandardDescriptorsTest, ClosedOnesGetAReadOnlyPlaceholderAndOpenOnesStay) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  // Keep the report pipe clear of 0..2 whatever the test runner left open.
  int report = fcntl(pipe_fds[1], F_DUPFD_CLOEXEC, 10);
  ASSERT_GE(report, 10);
  close(pipe_fds[1]);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) CheckInChild(GetParam(), report);
  // The parent must drop its last write end before reading, or read would wait forever instead of
  // reporting the end of the pipe.
  close(report);
  std::string problems;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    problems.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardDescriptorsTest,
    ::testing::Values(DescriptorCase{"NoneClosed", {}}, DescriptorCase{"Input", {0}},
                      DescriptorCase{"Output", {1}}, DescriptorCase{"Error", {2}},
                      DescriptorCase{"OutputAndError", {1, 2}},
                      DescriptorCase{"InputAndError", {0, 2}}, DescriptorCase{"All", {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m2l
