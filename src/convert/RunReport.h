#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <string_view>

#include "recipe/LoadFailure.h"

namespace m2l {

// Why a file was not converted although nothing failed.
enum class SkipReason {
  kNotRecipeFileName,  // a named file whose name fails the recipe-file test
  kNotRecipeFile,      // its signature does not match
  kDamagedContents,    // its contents after the signature cannot be loaded
};

// What a line about a skipped file says after "skipped: ", translated: "not
// a recipe file name", "not a recipe file" or "damaged recipe file".
const char* SkipReasonText(SkipReason reason);

// Where a run of many files (a batch, a book) tells what became of each
// file: the command line's messages and progress bar, or a window's status.
// Every call may come from any thread of the run.
class RunReport {
 public:
  virtual ~RunReport() = default;

  virtual void Converted() = 0;
  // A file not converted for reason; detail says more when it is not empty.
  virtual void Skipped(std::string_view path, SkipReason reason, std::string_view detail = {}) = 0;
  // A file whose load failed: skipped for damaged contents, or as no recipe
  // file, with the load's detail.
  void Skipped(std::string_view path, const LoadFailure& reason);
  // A file that failed; reason says more when it is not empty.
  virtual void Failed(std::string_view path, std::string_view message,
                      std::string_view reason = {}) = 0;
  // The same for an error: its message, and its reason when it has one.
  virtual void Failed(std::string_view path, const std::exception& error) = 0;
  // A failure that is about no file, what being a word of ours (UTF-8).
  virtual void Error(std::string_view what, const std::exception& error) = 0;
  // A named folder in which the walk found no recipe file.
  virtual void NoRecipeFile(std::string_view folder) = 0;
  // No recipe was left for the book at book_path, which is not written.
  virtual void NoBookRecipe(std::string_view book_path) = 0;
  // The book file at path loaded the same bytes as first, before it in the
  // book: it is left out, and counts as converted no more (nor as skipped:
  // the run's outcome stays as it was).
  virtual void SameRecipe(std::string_view path, std::string_view first) = 0;

  // Lines in the files' order while several files are worked on at once: a
  // run of many files calls HoldLines(window) first, hands the work on the
  // file at index ForFile(index) as its report, and calls WriteHeld(index)
  // once that file and every one before it are done, in the files' order;
  // at most `window` files are in progress at once, all within `window`
  // places of the oldest. A file's report counts what it is told at once and
  // holds its lines until WriteHeld. By default nothing is held: ForFile is
  // this report.
  virtual void HoldLines(std::size_t window) { (void)window; }
  virtual RunReport& ForFile(std::size_t index) {
    (void)index;
    return *this;
  }
  virtual void WriteHeld(std::size_t index) { (void)index; }

  // Progress: total conversions, one FileDone per conversion ended (whatever
  // its outcome), Tick from the waiting thread about every kTickInterval, and
  // FinishProgress at the end.
  static constexpr auto kTickInterval = std::chrono::milliseconds(100);
  virtual void StartProgress(std::size_t total) = 0;
  virtual void FileDone() = 0;
  virtual void Tick() = 0;
  virtual void FinishProgress() = 0;
};

}  // namespace m2l
