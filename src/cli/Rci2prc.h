#pragma once

#include <span>

namespace m2l {

// The files converted at once when -j is not given: the processors this
// process may use.
unsigned DefaultJobs();

// The rci2prc program: args are the arguments after the program name.
// Returns the exit status: 0 when everything asked was converted, 1 when
// anything was skipped or failed, 2 for a usage error, 128 plus the signal's
// number when SIGINT or SIGTERM stopped it. Must be called before any other
// thread is started (it blocks those two signals for all threads).
int RunRci2prc(std::span<const char* const> args);

}  // namespace m2l
