#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m2l {

// The most processors the count below gives.
inline constexpr unsigned kMaxUsableProcessors = 1024;

// The processors this process may use: those of its CPU affinity (which
// taskset and cpusets narrow), no more than its cgroup v2 CPU quota allows;
// at least 1. Each program sizes its one pool by it.
unsigned UsableProcessors();

// The processors that a cgroup v2 "cpu.max" text ("QUOTA PERIOD", in
// microseconds) allows: QUOTA / PERIOD rounded up, at least 1, at most
// kMaxUsableProcessors; 0 for "max" (no limit) or a text that is not of
// that form.
unsigned CpuMaxLimit(std::string_view cpu_max);

// The tightest cpu.max limit of the cgroup at `cgroup` (a path as the
// "0::" line of /proc/self/cgroup gives it) and its ancestors, in the cgroup
// v2 hierarchy mounted at `mount_point` whose root is `mount_root` (as
// /proc/self/mountinfo gives them); 0 when none sets a limit.
unsigned CgroupCpuLimit(const std::string& mount_point, const std::string& mount_root,
                        const std::string& cgroup);

}  // namespace m2l
