#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "convert/RunReport.h"

namespace m2l {

// "rci2prc: 1234/10000 files [====>    ] 850 files/s, 0:10 left", cut to
// width columns; total 0 draws no bar.
std::string FormatProgress(std::size_t done, std::size_t total, double seconds, int width);

// The program's messages on standard error and its counts. Safe to call from
// any thread; every message is written as one line in one piece, every path
// in it escaped for the terminal. Names are not kept, but for the first
// kRecapFiles skipped or failed files, whose lines the summary lists again.
// While several files are worked on at once (HoldLines), the lines about
// each are held by its file's reporter (ForFile) and written in the files'
// order (WriteHeld).
class Reporter : public RunReport {
 public:
  // Files listed again after the summary; a line counts the rest.
  static constexpr std::size_t kRecapFiles = 10;

  // summary: print the closing summary line, and the files skipped or
  // failed again below it. progress: draw a progress bar (the caller has
  // checked that err is a terminal). verbose: a line for each file written
  // and each one up to date.
  Reporter(std::FILE* err, bool summary, bool progress, bool verbose = false);
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  void Converted() override;
  // "rci2prc: PATH: skipped: WHY (DETAIL)"; without detail when it is empty.
  void Skipped(std::string_view path, SkipReason reason, std::string_view detail = {}) override;
  using RunReport::Skipped;
  // "rci2prc: PATH: MESSAGE (REASON)"; without reason when it is empty.
  void Failed(std::string_view path, std::string_view message,
              std::string_view reason = {}) override;
  void Failed(std::string_view path, const std::exception& error) override;
  // "rci2prc: WHAT: MESSAGE (REASON)".
  void Error(std::string_view what, const std::exception& error) override;
  void NoRecipeFile(std::string_view folder) override;
  // later not converted, since its output is owner's: one line naming the
  // three, counted as failed.
  void Refused(std::string_view later, std::string_view output, std::string_view owner);
  void Interrupted(int signal_number);
  // input was written to output: "INPUT -> OUTPUT" when verbose.
  void Wrote(std::string_view input, std::string_view output);
  // input was left alone, its output being newer: counted as up to date,
  // and a line when verbose.
  void UpToDate(std::string_view input, std::string_view output);
  void NoBookRecipe(std::string_view book_path) override;
  void SameRecipe(std::string_view path, std::string_view first) override;

  // A reporter for each of `window` files at once; ForFile(index) is the one
  // of index modulo window, whose lines and counts of failures wait for
  // WriteHeld(index). Called on this (the run's) reporter only.
  void HoldLines(std::size_t window) override;
  Reporter& ForFile(std::size_t index) override;
  void WriteHeld(std::size_t index) override;

  // The progress bar, drawn by Tick when due and taken off the screen by
  // FinishProgress.
  void StartProgress(std::size_t total) override;
  void FileDone() override;
  void Tick() override;
  void FinishProgress() override;

  // Writes the summary line and, when files were skipped or failed, a
  // heading, the lines of the first kRecapFiles of them again (indented,
  // without the program's name) and "and N more" for the rest (when asked
  // for at construction).
  void Summary();
  // True when everything asked was converted: nothing skipped or failed and
  // no folder without recipe files.
  bool AllConverted() const;
  // True when a write to err failed (standard error closed, or a full disk
  // behind it): the messages did not all reach the user.
  bool ErrorStreamFailed() const;

 private:
  // What a line counts as in the summary.
  enum class Tally { kNothing, kSkipped, kFailed };
  struct HeldLine {
    std::string text;
    Tally tally;
    SkipReason reason;
  };

  // A file's reporter: its lines are held until run.WriteHeld.
  explicit Reporter(Reporter& run);

  // Writes line (or holds it, in a file's reporter) and counts it.
  void Say(std::string line, Tally tally = Tally::kNothing,
           SkipReason reason = SkipReason::kNotRecipeFileName);
  void ClearBarLocked();
  void PutLocked(const std::string& text);

  std::FILE* err_;
  bool summary_;
  bool progress_;
  bool verbose_;
  // The run's reporter: this one, or the one whose file this reporter is.
  Reporter* run_;
  std::vector<HeldLine> held_;
  std::vector<std::unique_ptr<Reporter>> files_;

  mutable std::mutex mutex_;
  std::size_t converted_ = 0;
  std::size_t up_to_date_ = 0;
  std::size_t skipped_[3] = {};
  std::size_t failed_ = 0;
  bool empty_folder_ = false;
  bool err_failed_ = false;
  // The first kRecapFiles lines of skipped or failed files, as the recap
  // shows them.
  std::vector<std::string> recap_;

  std::size_t total_ = 0;
  std::size_t done_ = 0;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace m2l
