#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Unprivileged.h"

namespace m2l::test {

// How to start a program.
struct ProcessOptions {
  std::vector<std::string> args;  // args[0] is the program's path
  std::string cwd;                // empty: the test's own
  std::vector<std::string> env;   // NAME=VALUE added to (or replacing in) the test's environment
  // Run as this user and group (the test must be root); their supplementary
  // groups are dropped. A program that the user cannot reach is run from a
  // reachable copy (support/Unprivileged.h); the test skips when
  // WhyNoUnprivilegedChild() gives a reason.
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  // Give the child's standard error a pseudo-terminal instead of a pipe.
  bool stderr_terminal = false;
  // Open this file for writing as the child's standard output instead of the
  // pipe (for example /dev/full); run.out then stays empty.
  std::string stdout_file;
  // Standard descriptors (0, 1, 2) the child starts with closed, as a shell's
  // "2>&-" leaves them.
  std::vector<int> closed;
};

struct ProcessResult {
  int exit_status = -1;  // -1 when the program was killed by a signal
  int term_signal = 0;
  std::string out;
  std::string err;
};

// A started program whose output is collected until it ends.
class Process {
 public:
  explicit Process(const ProcessOptions& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void Signal(int number) const;
  // Reads standard error until it holds `text` or the program ends; true
  // when it was seen.
  bool WaitForErr(const std::string& text);
  // Collects the rest of the output and waits for the end.
  ProcessResult Wait();

 private:
  bool ReadSome(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  ProcessResult result_;
  bool waited_ = false;
};

// Starts the program that options name and waits for its end.
ProcessResult RunProcess(const ProcessOptions& options);

}  // namespace m2l::test
