#pragma once

#include <span>

#include "platform/ThreadPool.h"

namespace m2l {

class ThreadPool;

// The rci2prc program: args are the arguments after the program name.
// Returns the exit status: 0 when everything asked was converted, 1 when
// anything was skipped or failed, a book asked for was not written or a
// message could not be written, 2 for a usage error, 128 plus the signal's
// number when SIGINT or SIGTERM stopped it. Must be called before any other
// thread is started (it blocks those two signals for all threads), so the
// pool's threads must not have started yet. The run's work is shared out on
// the pool (null: all of it on this thread); -j defaults to its size. start
// starts the signal watcher's thread (tests put in one that fails, as a
// process limit would); without it the signals are caught by handlers.
int RunRci2prc(std::span<const char* const> args, ThreadPool* pool,
               const ThreadStarter& start = StartThread);

}  // namespace m2l
