#pragma once

#include <string_view>

namespace m2l {

// Writes all of bytes to fd, again after a short write or EINTR; false when
// a write fails (errno tells why; EIO for a write that takes nothing).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace m2l
