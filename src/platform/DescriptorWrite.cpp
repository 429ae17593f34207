/*
 * Pushes bytes out to a descriptor until none are left or a call fails, at the file position or at
 * a given offset. The single-view form of WriteAllAt wraps its bytes in one iovec and hands it to
 * the span form, which shortens the caller's array as it goes.
 */
#include "platform/DescriptorWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace m2l {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A write that takes nothing would otherwise be retried for ever.
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
  iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
  return WriteAllAt(fd, std::span<iovec>(&piece, 1), offset);
}

bool WriteAllAt(int fd, std::span<iovec> pieces, std::uint64_t offset) {
  while (!pieces.empty()) {
    // Empty pieces go first: a pwritev of nothing but empty pieces returns 0, which below counts
    // as EIO.
    if (pieces.front().iov_len == 0) {
      pieces = pieces.subspan(1);
      continue;
    }
    const ssize_t n =
        ::pwritev(fd, pieces.data(), static_cast<int>(pieces.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    offset += static_cast<std::uint64_t>(n);
    // A short write ends inside a piece: the rest of it goes next.
    auto left = static_cast<std::size_t>(n);
    // With pieces of 4 and 6 bytes and n = 7, the first is dropped and the second keeps its last
    // 3. Testing left first keeps front() off an empty span.
    while (left > 0 && left >= pieces.front().iov_len) {
      left -= pieces.front().iov_len;
      pieces = pieces.subspan(1);
    }
    if (left > 0) {
      pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + left;
      pieces.front().iov_len -= left;
    }
  }
  return true;
}

}  // namespace m2l
