/*
 * Runs a PalmDoc book from its input paths to a written file or printed text. RunBook gives
 * LoadBook a maker; LoadBook calls GatherBookFiles and LoadBookRecipes, and RunBook builds a
 * BookDatabase from what comes back. Threads may finish in any order, but each result is stored
 * under its file's index, so the input order survives. A recipe that cannot be loaded costs only
 * itself and a report line, while a failure in making or writing the book ends the run with false.
 */
#include "convert/BookRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "compose/Labels.h"
#include "convert/Book.h"
#include "convert/DisplayText.h"
#include "convert/FileWalk.h"
#include "convert/RecipeWorkers.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

// Raised by the book's writer once stop is set, so that the file is not
// named; no failure.
struct BookStopped {};

// Files looked at in one go by one thread of the gathering.
constexpr std::size_t kLookRun = 256;

// One file's load and composition: a boundary, so whatever it raises becomes
// that file's line.
void LoadOne(TRecipeManagement& recipe, const std::string& path, std::size_t index,
             ThreadPool* pool, RunReport& reporter, const ComposeRecipe& compose) {
  // Converted comes after compose, so a recipe that loads but fails to compose counts as failed.
  try {
    LoadFailure reason;
    if (!recipe.LoadFromFile(path, &reason, pool)) {
      reporter.Skipped(path, reason);
      return;
    }
    compose(index, recipe);
    reporter.Converted();
  } catch (const std::exception& error) {
    reporter.Failed(path, error);
  } catch (...) {
    reporter.Failed(path, Tr("unknown error"));
  }
}

}  // namespace

// With 13 labels, genre 12 ranks 12, while 13 and 200 both rank 13, so LoadBook's stable sort
// leaves unknown genres last in file order.
std::size_t GenreRank(std::uint8_t genre) { return std::min<std::size_t>(genre, kGenreLabelCount); }

void BookFiles::Add(const std::string& path, std::optional<FileId> file) {
  // The insert both tests and records the identity. A path without one skips the test, so it is
  // kept even when it is given twice.
  if (file && !seen_.insert(*file).second) return;
  paths_.push_back(path);
}

bool BookFiles::Holds(const std::string& path) const {
  struct stat info {};
  // Comparing identities finds a recipe file under another spelling or through a link. A path that
  // does not exist yet gives false.
  return stat(path.c_str(), &info) == 0 && seen_.contains(FileId::Of(info));
}

BookFiles GatherBookFiles(const std::vector<std::string>& paths, RunReport& reporter,
                          const std::atomic<bool>& stop, ThreadPool* pool) {
  std::vector<std::string> found;
  WalkPaths(
      paths, reporter, stop, [&found](InputFile input) { found.push_back(std::move(input.path)); },
      pool);
  // Each file looked at once, in runs of neighbouring paths; then kept in
  // order at its first place.
  std::vector<std::optional<FileId>> ids(found.size());
  // Rounded up: 600 files make 3 runs, the last covering 512 to 599, and no files make none.
  const std::size_t runs = (found.size() + kLookRun - 1) / kLookRun;
  // Each run writes only its own elements of ids, so no lock is needed. An element stays empty
  // when stat fails.
  ForEachOn(pool, runs, [&](std::size_t run) {
    const std::size_t end = std::min(found.size(), (run + 1) * kLookRun);
    for (std::size_t i = run * kLookRun; i < end; ++i) {
      struct stat info {};
      if (stat(found[i].c_str(), &info) == 0) ids[i] = FileId::Of(info);
    }
  });
  BookFiles files;
  for (std::size_t i = 0; i < found.size(); ++i) files.Add(found[i], ids[i]);
  return files;
}

void LoadBookRecipes(const BookFiles& files, unsigned jobs, ThreadPool* pool, RunReport& reporter,
                     const std::atomic<bool>& stop, const ComposeRecipe& compose) {
  const std::vector<std::string>& paths = files.Paths();
  reporter.StartProgress(paths.size());
  // The inner max keeps the upper bound at 1 or more, because clamp is undefined when its upper
  // bound is below its lower one.
  const std::size_t workers =
      std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(paths.size(), 1));
  RunRecipeWorkers(pool, workers, paths.size(), reporter, stop,
                   [&](TRecipeManagement& recipe, std::size_t index, RunReport& file_report) {
                     LoadOne(recipe, paths[index], index, pool, file_report, compose);
                     reporter.FileDone();
                   });
  reporter.FinishProgress();
}

bool RunBook(const BookOutput& book_output, const RunContext& context) {
  RunReport& reporter = context.report;
  const std::string& path = book_output.path;
  std::optional<LoadedBook<BookRecipe>> book =
      LoadBook<BookRecipe>(book_output.paths, path, !book_output.print, book_output.order,
                           book_output.jobs, context.pool, reporter, context.stop,
                           [](const TRecipeManagement& recipe, const std::string& input_path) {
                             return MakeBookRecipe(recipe, input_path);
                           });
  // LoadBook has already reported why nothing is left, unless a stop was asked for, so no line is
  // added here.
  if (!book) return false;
  std::vector<BookRecipe> recipes = std::move(book->recipes);
  // Frees the list of paths before the database is built; only the recipes are needed from here
  // on.
  book.reset();

  std::string text;
  try {
    const std::string name = book_output.title ? BookName(*book_output.title) : DefaultBookName();
    BookDatabase database(std::move(recipes), name, book_output.settings.use_compression,
                          context.clock, context.pool);
    if (!book_output.print) {
      // A stop asked for while the book was made still leaves an old file
      // as it was: the file is not named.
      WriteFileReplacing(path, [&](int fd) {
        database.WriteTo(fd);
        if (context.stop.load()) throw BookStopped();
      });
      return true;
    }
    text = PrintedText(book_output.print, DisplayText(database.Build()));
  } catch (const BookStopped&) {
    return false;
  } catch (const std::exception& error) {
    reporter.Failed(path, error);
    return false;
  }
  // Cleared so that an older error is not taken for this write's reason; if the failure sets none,
  // EIO stands in.
  errno = 0;
  std::FILE* print = book_output.print;
  // The flush brings out errors that buffering would hide until after success had been returned.
  if (std::fwrite(text.data(), 1, text.size(), print) == text.size() && std::fflush(print) == 0 &&
      !std::ferror(print)) {
    return true;
  }
  reporter.Failed(Tr("standard output"), EWriteError(ErrnoReason(errno != 0 ? errno : EIO)));
  return false;
}

}  // namespace m2l
