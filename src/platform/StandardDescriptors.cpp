#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace m2l {
namespace {

constexpr int kStandardDescriptors = 3;
constexpr int kExitFailure = 1;

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

void EnsureStandardDescriptors() {
  for (int fd = 0; fd < kStandardDescriptors; ++fd) {
    if (IsOpen(fd)) continue;
    // open takes the lowest free descriptor, which is fd: the ones below it
    // are open by now.
    int null = ::open("/dev/null", O_RDONLY);
    if (null == fd) continue;
    if (null < 0 || ::dup2(null, fd) != fd) ::_exit(kExitFailure);
    ::close(null);
  }
}

bool WriteStandardOutput(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
      !std::ferror(stdout)) {
    return true;
  }
  if (errno == 0) errno = EIO;
  return false;
}

}  // namespace m2l
