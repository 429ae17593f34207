#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace m2l
