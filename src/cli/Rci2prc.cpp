#include "cli/Rci2prc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/Batch.h"
#include "cli/Options.h"
#include "cli/Report.h"
#include "cli/StopSignals.h"
#include "convert/FileWalk.h"
#include "convert/OutputFormat.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/MessageLine.h"
#include "platform/StandardDescriptors.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr std::string_view kProgram = "rci2prc";
constexpr int kExitConverted = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;

void WriteTo(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

// Writes text to standard output; a failed write is reported in one line on
// standard error.
int PrintToStandardOutput(std::string_view text) {
  if (WriteStandardOutput(text)) return kExitConverted;
  const int error = errno;
  WriteTo(stderr, std::string(kProgram) + ": " +
                      ToLocaleCharset(Format(Tr("standard output: %s"), {ErrnoReason(error)})) +
                      "\n");
  return kExitIncomplete;
}

std::string ReadSmallFile(const std::string& path) { return ReadFileToMemory(path).bytes; }

// Where the cgroup v2 hierarchy is mounted, and the cgroup it shows as its
// root; false when it is not mounted.
bool FindCgroup2Mount(std::string& mount_point, std::string& mount_root) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // "ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE ..."
    std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream after(line.substr(separator + 3));
    std::string type;
    after >> type;
    if (type != "cgroup2") continue;
    std::istringstream before(line.substr(0, separator));
    std::string id, parent, device;
    before >> id >> parent >> device >> mount_root >> mount_point;
    return !mount_point.empty();
  }
  return false;
}

// This process's cgroup in the v2 hierarchy: the path of the "0::" line of
// /proc/self/cgroup.
std::string OwnCgroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("0::")) return line.substr(3);
  }
  return {};
}

// committed: the run's one output is in place (a book renamed over its
// target, or printed whole); a signal that came after that changes nothing
// that is left to do, so the run reports what it did.
int Finish(const StopSignals& signals, Reporter& reporter, bool complete, bool committed = false) {
  if (signals.Stopped() && !committed) {
    reporter.Interrupted(signals.SignalNumber());
    reporter.Summary();
    return kExitSignalBase + signals.SignalNumber();
  }
  reporter.Summary();
  return complete && reporter.AllConverted() && !reporter.ErrorStreamFailed() ? kExitConverted
                                                                              : kExitIncomplete;
}

int ConvertBook(const Options& options, const StopSignals& signals, Reporter& reporter,
                const Clock& clock) {
  BookOutput book{options.paths,
                  *options.book,
                  options.title,
                  {options.use_compression},
                  options.jobs != 0 ? options.jobs : DefaultJobs(),
                  options.print ? stdout : nullptr};
  bool written = options.format->book->run(book, RunContext{reporter, clock, signals.Flag()});
  return Finish(signals, reporter, written, written);
}

// Makes -o DIR ready, or writes one line saying why it cannot be used: it is
// checked once, so that a mistyped folder is one line and not one error for
// every file. A DIR that is not there is made when its parent is (one level,
// mode 0777 less the umask, as mkdir(1) without -p does).
bool OutputFolderReady(const std::string& dir) {
  // Without its final slashes, so that "file/" is a file that is not a
  // folder rather than a folder that is not there.
  std::string named = dir;
  while (named.size() > 1 && named.ends_with('/')) named.pop_back();
  struct stat info {};
  if (stat(named.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    WriteTo(stderr, FileLine(kProgram, dir, Tr("not a folder"), {}) + "\n");
    return false;
  }
  int error = errno;
  const char* what = Tr("cannot use folder");
  if (error == ENOENT) {
    if (mkdir(named.c_str(), 0777) == 0) return true;
    error = errno;
    what = Tr("cannot create folder");
  }
  // EEXIST: a link to nowhere, which mkdir will not follow.
  std::string line = error == ENOENT || error == ENOTDIR || error == EEXIST
                         ? FileLine(kProgram, dir, Tr("no such folder"), {})
                         : FileLine(kProgram, dir, what, ErrnoReason(error));
  WriteTo(stderr, line + "\n");
  return false;
}

int Convert(const Options& options, const StopSignals& signals, const ThreadStarter& start) {
  if (options.output_dir && !OutputFolderReady(*options.output_dir)) return kExitIncomplete;

  // The bar would break into the texts that --print writes to the same
  // terminal.
  bool progress = !options.quiet && isatty(fileno(stderr)) == 1 &&
                  !(options.print && isatty(fileno(stdout)) == 1);
  Reporter reporter(stderr, !options.quiet, progress);
  SystemClock clock;
  if (options.book) return ConvertBook(options, signals, reporter, clock);
  // One thread for each processor the process may use, whatever -j says.
  const unsigned processors = DefaultJobs();
  BatchSettings settings{options.output_dir,
                         {options.use_compression},
                         options.print,
                         options.jobs != 0 ? options.jobs : processors,
                         processors};
  settings.format = options.format;
  settings.start_thread = start;
  settings.threads_end_with_process = true;
  Batch batch(settings, reporter, clock, signals.Flag());
  WalkPaths(
      options.paths, reporter, signals.Flag(),
      [&batch](InputFile input) { batch.Add(std::move(input)); }, &batch.Pool());
  if (!signals.Stopped()) batch.Run(stdout);

  return Finish(signals, reporter, true);
}

}  // namespace

unsigned CpuMaxLimit(std::string_view cpu_max) {
  std::size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view quota_text = cpu_max.substr(0, space);
  std::string_view period_text = cpu_max.substr(space + 1);
  while (!period_text.empty() && (period_text.back() == '\n' || period_text.back() == ' '))
    period_text.remove_suffix(1);
  unsigned long long quota = 0;
  unsigned long long period = 0;
  auto parse = [](std::string_view text, unsigned long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
  };
  if (!parse(quota_text, quota) || !parse(period_text, period) || period == 0) return 0;
  unsigned long long processors = quota / period + (quota % period != 0 ? 1 : 0);
  if (processors == 0) return 1;
  return processors > kMaxJobs ? kMaxJobs : static_cast<unsigned>(processors);
}

unsigned CgroupCpuLimit(const std::string& mount_point, const std::string& mount_root,
                        const std::string& cgroup) {
  // Without a cgroup namespace, the mount may show a cgroup below the
  // hierarchy's root (a container's own) as its root.
  std::string below = cgroup;
  if (mount_root != "/" && below.starts_with(mount_root) &&
      (below.size() == mount_root.size() || below[mount_root.size()] == '/')) {
    below.erase(0, mount_root.size());
  }
  unsigned limit = 0;
  for (;;) {
    while (below.ends_with('/')) below.pop_back();
    unsigned here = CpuMaxLimit(ReadSmallFile(mount_point + below + "/cpu.max"));
    if (here != 0 && (limit == 0 || here < limit)) limit = here;
    std::size_t slash = below.rfind('/');
    if (below.empty() || slash == std::string::npos) return limit;
    below.erase(slash);
  }
}

unsigned DefaultJobs() {
  auto processors = static_cast<unsigned>(UsableProcessors());
  std::string mount_point;
  std::string mount_root;
  if (FindCgroup2Mount(mount_point, mount_root)) {
    unsigned limit = CgroupCpuLimit(mount_point, mount_root, OwnCgroup());
    if (limit != 0 && (processors == 0 || limit < processors)) processors = limit;
  }
  return processors == 0 ? 1 : processors;
}

int RunRci2prc(std::span<const char* const> args, const ThreadStarter& start) {
  StopSignals signals(start);
  try {
    Options options;
    try {
      options = ParseOptions(args);
    } catch (const EUsage& error) {
      // The message quotes the argument, which may hold any bytes.
      WriteTo(stderr, ErrorLine(kProgram, error) + "\n" + ToLocaleCharset(Tr(kTryHelp)) + "\n");
      return kExitUsage;
    }
    switch (options.action) {
      case Options::Action::kHelp:
        return PrintToStandardOutput(UsageText(DefaultJobs()));
      case Options::Action::kVersion:
        return PrintToStandardOutput(VersionText());
      case Options::Action::kConvert:
        break;
    }
    // Refused before anything is written: every output would carry the date.
    if (const auto bad = InvalidSourceDateEpoch()) {
      WriteTo(stderr, FileLine(kProgram, "SOURCE_DATE_EPOCH=" + *bad,
                               Tr("not a number of seconds from 1970 to the end of 9999 UTC"), {}) +
                          "\n");
      return kExitUsage;
    }
    return Convert(options, signals, start);
  } catch (const std::exception& error) {
    WriteTo(stderr, ErrorLine(kProgram, error) + "\n");
  } catch (...) {
    WriteTo(stderr, std::string(kProgram) + ": " + ToLocaleCharset(Tr("unknown error")) + "\n");
  }
  return kExitIncomplete;
}

}  // namespace m2l
