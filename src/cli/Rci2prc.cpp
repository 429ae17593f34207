#include "cli/Rci2prc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "cli/Batch.h"
#include "cli/Options.h"
#include "cli/Report.h"
#include "cli/StopSignals.h"
#include "convert/FileWalk.h"
#include "convert/OutputFormat.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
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

// The conversions at once when -j is not given: one for each thread of the
// pool.
unsigned DefaultJobs(const ThreadPool* pool) {
  return pool != nullptr ? static_cast<unsigned>(pool->Limit()) : 1;
}

int ConvertBook(const Options& options, const StopSignals& signals, Reporter& reporter,
                const Clock& clock, ThreadPool* pool) {
  BookOutput book{options.paths,
                  *options.book,
                  options.title,
                  options.order,
                  {options.use_compression},
                  options.jobs != 0 ? options.jobs : DefaultJobs(pool),
                  options.print ? stdout : nullptr};
  bool written = options.format->book->run(book, RunContext{reporter, clock, signals.Flag(), pool});
  return Finish(signals, reporter, written, written);
}

// A dry run of a book: "INPUT -> BOOK" for each recipe file it would take,
// in order, on standard output; nothing is loaded.
int ListBook(const Options& options, const StopSignals& signals, Reporter& reporter,
             ThreadPool* pool) {
  std::string text;
  WalkPaths(
      options.paths, reporter, signals.Flag(),
      [&](const InputFile& input) {
        text += EscapeName(input.path) + " -> " + EscapeName(*options.book) + "\n";
      },
      pool);
  if (PrintToStandardOutput(text) != kExitConverted) return kExitIncomplete;
  return Finish(signals, reporter, true);
}

// Makes -o DIR ready, or writes one line saying why it cannot be used: it is
// checked once, so that a mistyped folder is one line and not one error for
// every file. A DIR that is not there is made when its parent is (one level,
// mode 0777 less the umask, as mkdir(1) without -p does).
bool OutputFolderReady(const std::string& dir, bool create) {
  // Without its final slashes, so that "file/" is a file that is not a
  // folder rather than a folder that is not there.
  std::string named = dir;
  while (named.size() > 1 && named.ends_with('/')) named.pop_back();
  // A link at DIR is followed as a link at an output's name would be:
  // another user could plant one in a shared folder before DIR is made, and
  // lead the outputs into the runner's own folders.
  const OutputTarget target = ResolveOutputTarget(named);
  if (target.foreign_link) {
    WriteTo(stderr, FileLine(kProgram, dir, Tr("cannot use folder"), target.refusal) + "\n");
    return false;
  }
  struct stat info {};
  if (stat(named.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    WriteTo(stderr, FileLine(kProgram, dir, Tr("not a folder"), {}) + "\n");
    return false;
  }
  int error = errno;
  const char* what = Tr("cannot use folder");
  if (error == ENOENT) {
    // A dry run makes nothing: a folder it could make will do.
    if (!create) {
      struct stat parent {};
      if (stat(ContainingFolder(named).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode))
        return true;
    } else if (mkdir(named.c_str(), 0777) == 0) {
      return true;
    }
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

int Convert(const Options& options, const StopSignals& signals, ThreadPool* pool) {
  if (options.output_dir && !OutputFolderReady(*options.output_dir, !options.dry_run))
    return kExitIncomplete;

  // The bar would break into the texts that --print writes to the same
  // terminal.
  bool progress = !options.quiet && isatty(fileno(stderr)) == 1 &&
                  !(options.print && isatty(fileno(stdout)) == 1);
  Reporter reporter(stderr, !options.quiet && !options.dry_run, progress && !options.dry_run,
                    options.verbose);
  SystemClock clock;
  if (options.book && options.dry_run) return ListBook(options, signals, reporter, pool);
  if (options.book) return ConvertBook(options, signals, reporter, clock, pool);
  BatchSettings settings{options.output_dir,
                         {options.use_compression},
                         options.print,
                         options.jobs != 0 ? options.jobs : DefaultJobs(pool),
                         options.format};
  settings.dry_run = options.dry_run;
  settings.update = options.update;
  Batch batch(settings, reporter, clock, signals.Flag(), pool);
  WalkPaths(
      options.paths, reporter, signals.Flag(),
      [&batch](InputFile input) { batch.Add(std::move(input)); }, pool);
  if (!signals.Stopped()) batch.Run(stdout);

  return Finish(signals, reporter, true);
}

}  // namespace

int RunRci2prc(std::span<const char* const> args, ThreadPool* pool, const ThreadStarter& start) {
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
        return PrintToStandardOutput(UsageText(DefaultJobs(pool)));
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
    return Convert(options, signals, pool);
  } catch (const std::exception& error) {
    WriteTo(stderr, ErrorLine(kProgram, error) + "\n");
  } catch (...) {
    WriteTo(stderr, std::string(kProgram) + ": " + ToLocaleCharset(Tr("unknown error")) + "\n");
  }
  return kExitIncomplete;
}

}  // namespace m2l
