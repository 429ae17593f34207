#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/ThreadPool.h"

namespace m2l {

// The conversions at once when -j is not given: the processors this process
// may run on (its CPU affinity), no more than its cgroup's CPU quota allows.
unsigned DefaultJobs();

// The processors that a cgroup v2 "cpu.max" text ("QUOTA PERIOD", in
// microseconds) allows: QUOTA / PERIOD rounded up, at least 1; 0 for "max"
// (no limit) or a text that is not of that form.
unsigned CpuMaxLimit(std::string_view cpu_max);

// The tightest cpu.max limit of the cgroup at `cgroup` (a path as the
// "0::" line of /proc/self/cgroup gives it) and its ancestors, in the cgroup
// v2 hierarchy mounted at `mount_point` whose root is `mount_root` (as
// /proc/self/mountinfo gives them); 0 when none sets a limit.
unsigned CgroupCpuLimit(const std::string& mount_point, const std::string& mount_root,
                        const std::string& cgroup);

// The rci2prc program: args are the arguments after the program name.
// Returns the exit status: 0 when everything asked was converted, 1 when
// anything was skipped or failed, a book asked for was not written or a
// message could not be written, 2 for a usage error, 128 plus the signal's
// number when SIGINT or SIGTERM stopped it. Must be called before any other
// thread is started (it blocks those two signals for all threads). start
// starts the signal watcher's thread and the batch's (tests put in one that
// fails, as a process limit would); without them the signals are caught by
// handlers and the batch runs on the calling thread.
int RunRci2prc(std::span<const char* const> args, const ThreadStarter& start = StartThread);

}  // namespace m2l
