#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "convert/RunReport.h"

namespace m2l {

// "rci2prc: 1234/10000 files [====>    ] 850 files/s, 0:10 left", cut to
// width columns; total 0 draws no bar.
std::string FormatProgress(std::size_t done, std::size_t total, double seconds, int width);

// The program's messages on standard error and its counts. Safe to call from
// any thread; every message is written as one line in one piece, every path
// in it escaped for the terminal. Names are not kept: each skipped or failed
// file is reported as it happens and only counted.
class Reporter : public RunReport {
 public:
  // summary: print the closing summary line. progress: draw a progress bar
  // (the caller has checked that err is a terminal). verbose: a line for
  // each file written and each one up to date.
  Reporter(std::FILE* err, bool summary, bool progress, bool verbose = false);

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

  // The progress bar, drawn by Tick when due and taken off the screen by
  // FinishProgress.
  void StartProgress(std::size_t total) override;
  void FileDone() override;
  void Tick() override;
  void FinishProgress() override;

  // Writes the summary line (when asked for at construction).
  void Summary();
  // True when everything asked was converted: nothing skipped or failed and
  // no folder without recipe files.
  bool AllConverted() const;
  // True when a write to err failed (standard error closed, or a full disk
  // behind it): the messages did not all reach the user.
  bool ErrorStreamFailed() const;

 private:
  void WriteLine(const std::string& line);
  void ClearBarLocked();
  void PutLocked(const std::string& text);

  std::FILE* err_;
  bool summary_;
  bool progress_;
  bool verbose_;

  mutable std::mutex mutex_;
  std::size_t converted_ = 0;
  std::size_t up_to_date_ = 0;
  std::size_t skipped_[3] = {};
  std::size_t failed_ = 0;
  bool empty_folder_ = false;
  bool err_failed_ = false;

  std::size_t total_ = 0;
  std::size_t done_ = 0;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace m2l
