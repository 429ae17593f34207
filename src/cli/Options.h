#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/OutputFormat.h"
#include "platform/Errors.h"

namespace m2l {

// A command line that cannot be run; the message says why (English, UTF-8).
class EUsage : public Exception {
 public:
  using Exception::Exception;
};

// What the command line asks for.
struct Options {
  enum class Action { kConvert, kHelp, kVersion };

  Action action = Action::kConvert;
  std::vector<std::string> paths;                       // recipe files and folders, in order
  std::optional<std::string> output_dir;                // -o DIR, as given
  bool use_compression = true;                          // cleared by --no-compress
  unsigned jobs = 0;                                    // -j N; 0 when not given
  bool print = false;                                   // --print
  bool quiet = false;                                   // -q
  bool verbose = false;                                 // -v
  bool dry_run = false;                                 // -n
  bool update = false;                                  // -u
  std::optional<std::string> book;                      // --book FILE, as given
  std::optional<std::string> title;                     // --title TEXT, as given
  BookOrder order = BookOrder::kInput;                  // --group genre: kGenre
  const OutputFormat* format = &DefaultOutputFormat();  // --format NAME
};

// Upper bound of -j: far beyond any useful number of conversions at once,
// low enough that a typo does not start a million threads.
inline constexpr unsigned kMaxJobs = 1024;

// Parses the arguments after the program name. Options and paths may be
// mixed, short options bundled ("-qj4"); "--" ends the options. Raises EUsage
// for an unknown option or a missing or malformed value; with --help or
// --version nothing else is checked, otherwise --print together with -o and
// a command line without PATH raise EUsage as well, as do --book with -o or
// with "-" as FILE, --title or --group without --book, a --group other than
// "genre", and what the format does not take: --print, --no-compress,
// --book, --title, or a title without a Shift-JIS form for a book whose
// name is Shift-JIS. Without --format, a book's extension may name its
// format (BookExtension); a --format that contradicts a name of one
// format's alone raises EUsage.
Options ParseOptions(std::span<const char* const> args);

// The usage text in the locale's character set, ending with a newline, with
// two examples and the manual's name; default_jobs is shown as -j's default.
std::string UsageText(unsigned default_jobs);

// What --version prints: the version, the copyright line and the licence.
std::string VersionText();

// The line that follows a usage error.
inline constexpr const char* kTryHelp = TrNoop("Try 'rci2prc --help' for more information.");

}  // namespace m2l
