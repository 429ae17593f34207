/*
 * Formats the run's messages, progress bar and closing summary, and keeps the counts behind them.
 * A message goes through Say, which either writes and counts it at once or, in a file's reporter,
 * holds it until WriteHeld replays it through the run's reporter. Counts, the recap and the bar's
 * state live in the run's reporter under its mutex; file reporters reach them through run_.
 * Methods ending in Locked expect the caller to hold that mutex. Progress runs from StartProgress
 * through FileDone and Tick to FinishProgress, and any message written in between first takes the
 * bar off the screen.
 */
#include "cli/Report.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr std::string_view kProgramName = "rci2prc";
constexpr std::string_view kProgram = "rci2prc: ";
// Short runs show no bar at all; a longer one shows it after this delay.
constexpr double kProgressDelaySeconds = 0.5;
constexpr int kDefaultColumns = 80;
constexpr int kMaxBarWidth = 40;
constexpr int kMinBarWidth = 10;

// Said after its count in the summary, by SkipReason.
constexpr const char* kSkipCountWords[] = {TrNoop("not a recipe file name"),
                                           TrNoop("not a recipe file"), TrNoop("damaged")};

// Rounds to whole seconds before splitting, so that the seconds part never reaches 60: 59.6 gives
// "1:00" and 9.7 gives "0:10". Minutes are not split into hours.
std::string Duration(double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  std::string minutes = std::to_string(s / 60);
  std::string rest = std::to_string(s % 60);
  if (rest.size() < 2) rest.insert(0, "0");
  return minutes + ":" + rest;
}

int TerminalColumns(std::FILE* err) {
  winsize size{};
  // A terminal may answer with a width of 0, which is treated like a failed call.
  if (ioctl(fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

// The columns that UTF-8 text takes on a terminal: one for ASCII, two for
// anything else (the words of the bar are ASCII or Japanese, whose
// characters are full-width).
int Columns(std::string_view utf8) {
  int columns = 0;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      columns += 1;
    } else if (byte >= 0xC0) {
      columns += 2;
    }
  }
  return columns;
}

// utf8 cut to at most columns columns, never inside a character.
void CutToColumns(std::string& utf8, int columns) {
  int used = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The first byte gives the character's length in bytes. A stray continuation byte is stepped
    // over alone, so the loop always advances.
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    int width = lead < 0x80 ? 1 : 2;
    // With "a日b" and 2 columns, "a" takes one and the next character would make three, so only "a"
    // remains.
    if (used + width > columns) {
      utf8.resize(i);
      return;
    }
    used += width;
    i += length;
  }
}

}  // namespace

// Expects done to be at most total: the files left are an unsigned difference, and the filled part
// must not outgrow the bar.
std::string FormatProgress(std::size_t done, std::size_t total, double seconds, int width) {
  std::string counts = std::string(kProgram) +
                       Format(Tr("%s/%s files"), {std::to_string(done), std::to_string(total)});
  std::string rate;
  // Without a finished file or elapsed time there is no speed to divide by, so the rate is left
  // out.
  if (seconds > 0 && done > 0) {
    double per_second = static_cast<double>(done) / seconds;
    rate = Format(Tr(" %s files/s, %s left"),
                  {std::to_string(static_cast<long>(per_second + 0.5)),
                   Duration(static_cast<double>(total - done) / per_second)});
  }
  std::string line = counts;
  // The 3 stands for the space and the two brackets, and the 1 keeps the last column free. At
  // width 80, with 25 columns of counts and 23 of rate, the bar gets 80 - 1 - 51 = 28; 1234 of
  // 10000 files then fill 3 of them.
  int bar_width = std::min(kMaxBarWidth, width - 1 - (Columns(counts) + Columns(rate) + 3));
  if (total > 0 && bar_width >= kMinBarWidth) {
    int filled =
        static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * bar_width);
    line += " [" + std::string(filled, '=') + std::string(bar_width - filled, ' ') + "]";
  }
  line += rate;
  // A line that reached the last column could wrap, and the carriage return of the next Tick would
  // no longer get back to its start.
  if (width > 1 && Columns(line) >= width) CutToColumns(line, width - 1);
  return line;
}

Reporter::Reporter(std::FILE* err, bool summary, bool progress, bool verbose)
    : err_(err), summary_(summary), progress_(progress), verbose_(verbose), run_(this) {}

// err_ is null here, so nothing may be written through a file's reporter; Say holds its lines
// instead.
Reporter::Reporter(Reporter& run)
    : err_(nullptr), summary_(false), progress_(false), verbose_(run.verbose_), run_(&run) {}

// Flushes each time so that text without a line break, such as the bar, appears at once.
void Reporter::PutLocked(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), err_) != text.size() || std::fflush(err_) != 0)
    err_failed_ = true;
  // Every line is tried on its own: a reader of a full pipe or disk may
  // still get the later ones.
  std::clearerr(err_);
}

void Reporter::Say(std::string line, Tally tally, SkipReason reason) {
  // Held lines are added without a lock, so a file's reporter must be used by one thread at a
  // time. Nothing is counted until the line is replayed.
  if (run_ != this) {
    held_.push_back(HeldLine{std::move(line), tally, reason});
    return;
  }
  std::lock_guard lock(mutex_);
  ClearBarLocked();
  PutLocked(line);
  if (tally == Tally::kNothing) return;
  if (tally == Tally::kSkipped) {
    ++skipped_[static_cast<std::size_t>(reason)];
  } else {
    ++failed_;
  }
  if (recap_.size() < kRecapFiles) {
    std::string_view said = line;
    if (said.starts_with(kProgram)) said.remove_prefix(kProgram.size());
    recap_.push_back("  " + std::string(said));
  }
}

void Reporter::ClearBarLocked() {
  if (!bar_shown_) return;
  PutLocked("\r\x1b[K");
  bar_shown_ = false;
}

// Counted in the run at once, even from a file's reporter, unlike skips and failures.
void Reporter::Converted() {
  std::lock_guard lock(run_->mutex_);
  ++run_->converted_;
}

void Reporter::Skipped(std::string_view path, SkipReason reason, std::string_view detail) {
  Say(FileLine(kProgramName, path, Format(Tr("skipped: %s"), {SkipReasonText(reason)}), detail) +
          "\n",
      Tally::kSkipped, reason);
}

void Reporter::Failed(std::string_view path, std::string_view message, std::string_view reason) {
  Say(FileLine(kProgramName, path, message, reason) + "\n", Tally::kFailed);
}

void Reporter::Failed(std::string_view path, const std::exception& error) {
  Say(ErrorLine(kProgramName, path, error) + "\n", Tally::kFailed);
}

void Reporter::Error(std::string_view what, const std::exception& error) {
  Say(ErrorLine(std::string(kProgram) + std::string(what), error) + "\n", Tally::kFailed);
}

void Reporter::NoRecipeFile(std::string_view folder) {
  Say(std::string(kProgram) + FormatWithPaths(Tr("warning: %s: no recipe file found"), {folder}) +
      "\n");
  // Locked only after Say has returned, since Say takes the same non-recursive mutex.
  std::lock_guard lock(run_->mutex_);
  run_->empty_folder_ = true;
}

void Reporter::Refused(std::string_view later, std::string_view output, std::string_view owner) {
  Say(std::string(kProgram) +
          FormatWithPaths(Tr("%s: not converted: its output %s is the output of %s"),
                          {later, output, owner}) +
          "\n",
      Tally::kFailed);
}

void Reporter::Wrote(std::string_view input, std::string_view output) {
  if (verbose_) Say(EscapeName(input) + " -> " + EscapeName(output) + "\n");
}

void Reporter::UpToDate(std::string_view input, std::string_view output) {
  if (verbose_) {
    Say(std::string(kProgram) + FormatWithPaths(Tr("%s: up to date, %s kept"), {input, output}) +
        "\n");
  }
  // Counted whether or not the line was printed.
  std::lock_guard lock(run_->mutex_);
  ++run_->up_to_date_;
}

void Reporter::Interrupted(int signal_number) {
  Say(std::string(kProgram) +
      ToLocaleCharset(Format(Tr("interrupted by signal %s"), {std::to_string(signal_number)})) +
      "\n");
}

void Reporter::SameRecipe(std::string_view path, std::string_view first) {
  Say(std::string(kProgram) +
      FormatWithPaths(Tr("%s: skipped: the same recipe as %s"), {path, first}) + "\n");
  std::lock_guard lock(run_->mutex_);
  // Takes back the count that Converted added for this file, so Converted must have come first.
  --run_->converted_;
}

void Reporter::NoBookRecipe(std::string_view book_path) {
  Say(std::string(kProgram) +
      FormatWithPaths(Tr("no recipe for the book; %s not written"), {book_path}) + "\n");
}

void Reporter::HoldLines(std::size_t window) {
  // Destroys the earlier reporters with any lines still held; references from ForFile end here.
  files_.clear();
  // Not make_unique: the constructor of a file's reporter is private.
  for (std::size_t i = 0; i < window; ++i) files_.emplace_back(new Reporter(*this));
}

Reporter& Reporter::ForFile(std::size_t index) {
  return files_.empty() ? *this : *files_[index % files_.size()];
}

// Slots are reused: with a window of 4, files 1 and 5 share slot 1, so file 1 must be written
// before work on file 5 starts. Without HoldLines there is nothing held.
void Reporter::WriteHeld(std::size_t index) {
  if (files_.empty()) return;
  Reporter& file = *files_[index % files_.size()];
  for (HeldLine& line : file.held_) Say(std::move(line.text), line.tally, line.reason);
  file.held_.clear();
}

void Reporter::StartProgress(std::size_t total) {
  if (run_ != this) return run_->StartProgress(total);
  std::lock_guard lock(mutex_);
  total_ = total;
  done_ = 0;
  start_ = std::chrono::steady_clock::now();
}

void Reporter::FileDone() {
  if (run_ != this) return run_->FileDone();
  std::lock_guard lock(mutex_);
  ++done_;
}

void Reporter::Tick() {
  if (run_ != this) return run_->Tick();
  if (!progress_) return;
  std::lock_guard lock(mutex_);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (seconds < kProgressDelaySeconds) return;
  // The width is asked for on every draw, so the bar follows a resized window. The closing escape
  // erases what a longer earlier bar left behind.
  PutLocked("\r" + ToLocaleCharset(FormatProgress(done_, total_, seconds, TerminalColumns(err_))) +
            "\x1b[K");
  bar_shown_ = true;
}

void Reporter::FinishProgress() {
  if (run_ != this) return run_->FinishProgress();
  std::lock_guard lock(mutex_);
  ClearBarLocked();
}

void Reporter::Summary() {
  if (!summary_) return;
  std::lock_guard lock(mutex_);
  const std::size_t skipped = skipped_[0] + skipped_[1] + skipped_[2];
  std::string reasons;
  for (std::size_t i = 0; i < std::size(kSkipCountWords); ++i) {
    if (skipped_[i] == 0) continue;
    if (!reasons.empty()) reasons += Tr(", ");
    // TRANSLATORS: a count and why those files were skipped, in the
    // summary: "2 damaged".
    reasons += Format(Tr("%s %s"), {std::to_string(skipped_[i]), Tr(kSkipCountWords[i])});
  }
  // TRANSLATORS: the first part of the summary, completed by the next
  // messages: "2 converted", "2 converted, 3 up to date".
  const std::string done = up_to_date_ > 0
                               ? Format(Tr("%s converted, %s up to date"),
                                        {std::to_string(converted_), std::to_string(up_to_date_)})
                               : Format(Tr("%s converted"), {std::to_string(converted_)});
  const std::string counts =
      skipped > 0 ? Format(Tr("%s, %s skipped (%s), %s failed"),
                           {done, std::to_string(skipped), reasons, std::to_string(failed_)})
                  : Format(Tr("%s, %s skipped, %s failed"),
                           {done, std::to_string(skipped), std::to_string(failed_)});
  std::string text = std::string(kProgram) + ToLocaleCharset(counts) + "\n";
  if (!recap_.empty()) {
    // TRANSLATORS: the heading of the files listed again after the summary,
    // each with why it was skipped or failed.
    text += std::string(kProgram) + ToLocaleCharset(Tr("skipped or failed:")) + "\n";
    for (const std::string& said : recap_) text += said;
    // Each counted line enters the recap until it is full, so the difference cannot go below zero:
    // 9 skipped and 4 failed leave 13 - 10 = 3.
    if (const std::size_t more = skipped + failed_ - recap_.size(); more > 0) {
      // TRANSLATORS: below the first files skipped or failed, how many
      // others there are.
      text += "  " + ToLocaleCharset(Format(Tr("and %s more"), {std::to_string(more)})) + "\n";
    }
  }
  ClearBarLocked();
  PutLocked(text);
}

bool Reporter::AllConverted() const {
  std::lock_guard lock(mutex_);
  // Files up to date do not count against the result.
  return skipped_[0] + skipped_[1] + skipped_[2] == 0 && failed_ == 0 && !empty_folder_;
}

bool Reporter::ErrorStreamFailed() const {
  std::lock_guard lock(mutex_);
  // Stays true after one failed write, even when later lines get through.
  return err_failed_;
}

}  // namespace m2l
