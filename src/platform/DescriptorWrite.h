#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace m2l {

// Writes all of bytes to fd, again after a short write or EINTR; false when
// a write fails (errno tells why; EIO for a write that takes nothing).
bool WriteAll(int fd, std::string_view bytes);

// As WriteAll, at `offset` of the file (pwrite); the file position stays.
bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset);
// Writes the pieces one after the other from `offset` on (pwritev), at most
// IOV_MAX of them; the pieces are used up as they are written.
bool WriteAllAt(int fd, std::span<iovec> pieces, std::uint64_t offset);

}  // namespace m2l
