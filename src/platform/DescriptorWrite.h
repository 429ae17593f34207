#pragma once

#include <sys/types.h>

#include <string_view>

namespace m2l {

// Writes all of bytes to fd, again after a short write or EINTR; false when
// a write fails (errno tells why) or writes nothing.
bool WriteAll(int fd, std::string_view bytes);

// As WriteAll, with pwrite from offset on.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

}  // namespace m2l
