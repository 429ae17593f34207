#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace m2l::test {

// Permission checks do not hold for root, so tests that run as root run some
// programs as an unprivileged user ("nobody"). That user may not reach the
// work tree (a clone in a private folder), so what such a child runs and
// reads is copied into a folder it can reach.

bool RunningAsRoot();
uid_t UnprivilegedUid();
gid_t UnprivilegedGid();

// Why the unprivileged user cannot enter `path` (names the first folder on
// the way that is closed to it), or "" when it can.
std::string WhyUnreachable(const std::filesystem::path& path);

// Why a child cannot drop to the unprivileged user here (it cannot reach the
// temporary folder, which holds the tests' scratch folders and the copies,
// or may not run programs there), or "" when it can or the tests do not run
// as root. A test that needs such a child skips with this reason.
std::string WhyNoUnprivilegedChild();

// The file's path when the unprivileged user can reach it; otherwise a copy
// that it may read, and run when the file may be run. One copy per path,
// under the file's own name, in a folder that the process which made it
// removes at its end (a forked child leaves it alone). Raises
// std::runtime_error when no such folder can be made.
std::string ReachablePath(const std::string& path);

// An environment (NAME=VALUE entries) in which the sanitizers' options name
// only suppressions files that the unprivileged user can reach.
void UseReachableSanitizerFiles(std::vector<std::string>& env);

}  // namespace m2l::test
