#pragma once

#include <span>

namespace m2l {

// The conversions at once when -j is not given.
unsigned DefaultJobs();

// The rci2prc program: args are the arguments after the program name.
// Returns the exit status: 0 when everything asked was converted, 1 when
// anything was skipped or failed (or a book asked for was not written), 2 for
// a usage error, 128 plus the signal's number when SIGINT or SIGTERM stopped
// it. Must be called before any other
// thread is started (it blocks those two signals for all threads).
int RunRci2prc(std::span<const char* const> args);

}  // namespace m2l
