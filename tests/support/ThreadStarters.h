#pragma once

#include <cstddef>

#include "platform/ThreadPool.h"

namespace m2l::test {

// A thread starter that starts the first `allowed` threads and then fails
// as std::thread does when the system has no thread left (EAGAIN), the way
// a process limit would without disturbing other processes of the user.
ThreadStarter StartingOnly(std::size_t allowed);

}  // namespace m2l::test
