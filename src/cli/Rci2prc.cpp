#include "cli/Rci2prc.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "cli/Batch.h"
#include "cli/FileWalk.h"
#include "cli/Options.h"
#include "cli/Report.h"
#include "cli/StopSignals.h"
#include "platform/Clock.h"

namespace m2l {
namespace {

constexpr int kExitConverted = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;

void WriteTo(std::FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

int Convert(const Options& options, const StopSignals& signals) {
  // The bar would break into the texts that --print writes to the same
  // terminal.
  bool progress = !options.quiet && isatty(fileno(stderr)) == 1 &&
                  !(options.print && isatty(fileno(stdout)) == 1);
  Reporter reporter(stderr, !options.quiet, progress);
  SystemClock clock;
  BatchSettings settings{options.output_dir, options.use_compression, options.print,
                         options.jobs != 0 ? options.jobs : DefaultJobs(), options.format};
  Batch batch(settings, reporter, clock, signals.Flag());
  WalkPaths(options.paths, reporter, signals.Flag(),
            [&batch](InputFile input) { batch.Add(std::move(input)); });
  if (!signals.Stopped()) batch.Run(stdout);

  if (options.print && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    reporter.Failed("standard output", std::strerror(errno));
  }
  if (signals.Stopped()) {
    reporter.Interrupted(signals.SignalNumber());
    reporter.Summary();
    return kExitSignalBase + signals.SignalNumber();
  }
  reporter.Summary();
  return reporter.AllConverted() ? kExitConverted : kExitIncomplete;
}

}  // namespace

unsigned DefaultJobs() {
  unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors;
}

int RunRci2prc(std::span<const char* const> args) {
  StopSignals signals;
  try {
    Options options;
    try {
      options = ParseOptions(args);
    } catch (const EUsage& error) {
      WriteTo(stderr, std::string("rci2prc: ") + error.what() + "\n" + UsageText(DefaultJobs()));
      return kExitUsage;
    }
    switch (options.action) {
      case Options::Action::kHelp:
        WriteTo(stdout, UsageText(DefaultJobs()));
        return kExitConverted;
      case Options::Action::kVersion:
        WriteTo(stdout, "rci2prc (mirel2lekto) " M2L_VERSION "\n");
        return kExitConverted;
      case Options::Action::kConvert:
        break;
    }
    return Convert(options, signals);
  } catch (const std::exception& error) {
    WriteTo(stderr, std::string("rci2prc: ") + error.what() + "\n");
  } catch (...) {
    WriteTo(stderr, "rci2prc: unknown error\n");
  }
  return kExitIncomplete;
}

}  // namespace m2l
