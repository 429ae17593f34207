#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "recipe/LoadFailure.h"

namespace m2l {

// Why a file was not converted although nothing failed.
enum class SkipReason {
  kNotRecipeFileName,  // a named file whose name fails the recipe-file test
  kNotRecipeFile,      // its signature does not match
  kDamagedContents,    // its contents after the signature cannot be loaded
};

// "rci2prc: 1234/10000 files [====>    ] 850 files/s, 0:10 left", cut to
// width columns; total 0 draws no bar.
std::string FormatProgress(std::size_t done, std::size_t total, double seconds, int width);

// The program's messages on standard error and its counts. Safe to call from
// any thread; every message is written as one line in one piece, every path
// in it escaped for the terminal. Names are not kept: each skipped or failed
// file is reported as it happens and only counted.
class Reporter {
 public:
  // summary: print the closing summary line. progress: draw a progress bar
  // (the caller has checked that err is a terminal).
  Reporter(std::FILE* err, bool summary, bool progress);

  void Converted();
  // "rci2prc: PATH: skipped: WHY (DETAIL)"; without detail when it is empty.
  void Skipped(std::string_view path, SkipReason reason, std::string_view detail = {});
  // A file whose load failed: skipped for damaged contents, or as no recipe
  // file, with the load's detail.
  void Skipped(std::string_view path, const LoadFailure& reason);
  // "rci2prc: PATH: MESSAGE (REASON)"; without reason when it is empty.
  void Failed(std::string_view path, std::string_view message, std::string_view reason = {});
  // The same for an error: its message, and its reason when it has one.
  void Failed(std::string_view path, const std::exception& error);
  // A failure that is about no file: "rci2prc: WHAT: MESSAGE (REASON)", what
  // being a word of ours (UTF-8).
  void Error(std::string_view what, const std::exception& error);
  // A named folder in which the walk found no recipe file.
  void NoRecipeFile(std::string_view folder);
  // later converted to output, replacing the output that earlier had written.
  void Replaced(std::string_view output, std::string_view earlier, std::string_view later);
  void Interrupted(int signal_number);
  // No recipe was left for the book at book_path, which is not written.
  void NoBookRecipe(std::string_view book_path);

  // The progress bar: total conversions, one FileDone per conversion ended
  // (whatever its outcome), Tick from one thread to redraw when due, and
  // FinishProgress to take the bar off the screen.
  void StartProgress(std::size_t total);
  // How often a waiting run calls Tick.
  static constexpr auto kTickInterval = std::chrono::milliseconds(100);
  void FileDone();
  void Tick();
  void FinishProgress();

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

  mutable std::mutex mutex_;
  std::size_t converted_ = 0;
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
