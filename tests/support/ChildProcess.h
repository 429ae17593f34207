#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Unprivileged.h"

namespace m2l::test {

// The one way the tests run a child process: a program (args[0] its path)
// or a function of the test itself, with its standard input on /dev/null and
// its standard output and error collected.

// The conditions a child runs under. Everything is set up in the child after
// the fork and before it runs the program or the function.
struct ChildSetup {
  std::string cwd;                 // empty: the test's own folder
  std::vector<std::string> env;    // NAME=VALUE, added or replacing
  std::vector<std::string> unset;  // names removed from the environment
  // As root: run as "nobody", groups dropped; a program it cannot reach is
  // run from a reachable copy (support/Unprivileged.h).
  bool unprivileged = false;
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, with SIGXFSZ ignored,
                                          // so a write beyond it fails with EFBIG
  int time_limit_seconds = 120;           // then the child is killed
  // Measure the memory that the child's own work takes (see peak_rss_kb).
  // A program then runs under m2l_peak_probe, so signals reach the probe.
  bool measure_memory = false;
  // Give the child's standard error a pseudo-terminal instead of a pipe.
  bool stderr_terminal = false;
  // The same for standard output, in raw mode, so that out holds the bytes
  // the child wrote.
  bool stdout_terminal = false;
  // Open this file (created when missing, emptied) as the child's standard
  // output instead of the pipe, for example /dev/full; out then stays empty.
  std::string stdout_file;
  // Standard descriptors (0, 1, 2) the child starts with closed, as a shell's
  // "2>&-" leaves them.
  std::vector<int> closed;
};

struct ChildResult {
  int exit_status = -1;  // -1 when the child was killed
  int term_signal = 0;
  bool timed_out = false;
  std::string out;
  std::string err;
  // With measure_memory, the peak resident size of the child's own work: a
  // program's own peak, or how far a function child's high-water mark rose
  // above what it had at the fork. Otherwise wait4's figure, which counts
  // the pages the child inherited from the test at the fork.
  long peak_rss_kb = 0;
  // Every byte the child and the children it waited for read with read()
  // and its kin, from the kernel's accounting (/proc/PID/io, rchar).
  unsigned long long read_bytes = 0;
};

// A started child whose standard output and error are collected until it
// ends. A function child's returned text is its standard output; it ends
// with exit(0), so the leak check runs in it, or with 3 when it raised (the
// message on standard error).
class Child {
 public:
  Child(const ChildSetup& setup, const std::vector<std::string>& args);  // args[0]: the program
  Child(const ChildSetup& setup, const std::function<std::string()>& body);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Signal(int number) const;
  // Stops the child (SIGSTOP) and returns once it is stopped; Resume lets it
  // run on. Time passes for it meanwhile, as when a terminal's user stops it.
  void Pause() const;
  void Resume() const;
  // Reads standard error until it holds `text` or the child ends; true when
  // it was seen.
  bool WaitForErr(const std::string& text);
  // Collects the rest of the output and waits for the end, killing the child
  // when the time limit is reached.
  ChildResult Wait();

 private:
  void Start(const ChildSetup& setup, const std::vector<std::string>* args,
             const std::function<std::string()>* body);
  bool ReadSome(int timeout_ms);

  pid_t pid_ = -1;
  int fds_[3] = {-1, -1, -1};  // standard output, standard error, memory report
  std::string memory_report_;
  int time_limit_seconds_ = 0;
  ChildResult result_;
  bool waited_ = false;
};

// A program and the conditions to run it under.
struct ProgramRun {
  std::vector<std::string> args;  // args[0]: the program
  ChildSetup setup;
};

inline ChildResult RunChild(const ProgramRun& run) { return Child(run.setup, run.args).Wait(); }
inline ChildResult RunChild(const ChildSetup& setup, const std::vector<std::string>& args) {
  return Child(setup, args).Wait();
}
inline ChildResult RunChild(const ChildSetup& setup, const std::function<std::string()>& body) {
  return Child(setup, body).Wait();
}

// Why a child of this setup cannot run here (WhyNoUnprivilegedChild() when
// it drops to the unprivileged user), or ""; a test skips with the reason.
inline std::string WhyChildCannotRun(const ChildSetup& setup) {
  return setup.unprivileged ? WhyNoUnprivilegedChild() : "";
}

// Gives a path to the user an unprivileged child runs as (a no-op unless root).
void GiveToUnprivileged(const std::filesystem::path& path);

// A folder that an unprivileged child may enter and read (mode 0755), or also
// write (0777).
void OpenFolder(const std::filesystem::path& path, bool writable);

}  // namespace m2l::test
