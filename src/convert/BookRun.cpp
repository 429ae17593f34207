#include "convert/BookRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "convert/Book.h"
#include "convert/DisplayText.h"
#include "convert/FileWalk.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

// One file's load and composition: a boundary, so whatever it raises becomes
// that file's line.
void LoadOne(TRecipeManagement& recipe, const std::string& path, std::size_t index,
             RunReport& reporter, const ComposeRecipe& compose) {
  try {
    LoadFailure reason;
    if (!recipe.LoadFromFile(path, &reason)) {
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

void BookFiles::Add(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !seen_.insert(FileId::Of(info)).second) return;
  paths_.push_back(path);
}

bool BookFiles::Holds(const std::string& path) const {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && seen_.contains(FileId::Of(info));
}

BookFiles GatherBookFiles(const std::vector<std::string>& paths, RunReport& reporter,
                          const std::atomic<bool>& stop) {
  BookFiles files;
  WalkPaths(paths, reporter, stop, [&files](InputFile input) { files.Add(input.path); });
  return files;
}

void LoadBookRecipes(const BookFiles& files, unsigned jobs, RunReport& reporter,
                     const std::atomic<bool>& stop, const ComposeRecipe& compose) {
  const std::vector<std::string>& paths = files.Paths();
  std::atomic<std::size_t> cursor{0};
  // Each worker keeps one recipe object for all the files it loads.
  auto work = [&](std::size_t) {
    try {
      TRecipeManagement recipe;
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) return;
        std::size_t index = cursor.fetch_add(1);
        if (index >= paths.size()) return;
        LoadOne(recipe, paths[index], index, reporter, compose);
        reporter.FileDone();
      }
    } catch (const std::exception& error) {
      reporter.Error(Tr("worker"), error);
    } catch (...) {
      reporter.Error(Tr("worker"), Exception(Tr("unknown error")));
    }
  };

  reporter.StartProgress(paths.size());
  std::size_t workers = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(paths.size(), 1));
  ThreadPool pool(workers);
  pool.ForEachWaiting(
      workers, work, [&reporter] { reporter.Tick(); }, RunReport::kTickInterval);
  reporter.FinishProgress();
}

bool RunBook(const BookOutput& book_output, const RunContext& context) {
  RunReport& reporter = context.report;
  const std::string& path = book_output.path;
  std::optional<LoadedBook<BookRecipe>> book = LoadBook<BookRecipe>(
      book_output.paths, path, !book_output.print, book_output.jobs, reporter, context.stop,
      [](const TRecipeManagement& recipe, const std::string&) { return MakeBookRecipe(recipe); });
  if (!book) return false;
  std::vector<BookRecipe> recipes = std::move(book->recipes);
  book.reset();

  std::string text;
  try {
    const std::string name = book_output.title ? BookName(*book_output.title) : DefaultBookName();
    std::string database = BuildBookDatabase(std::move(recipes), name,
                                             book_output.settings.use_compression, context.clock);
    // A stop asked for while the book was built still leaves an old file as
    // it was.
    if (context.stop.load()) return false;
    if (!book_output.print) {
      WriteFileReplacing(path, database);
      return true;
    }
    text = PrintedText(book_output.print, DisplayText(database));
  } catch (const std::exception& error) {
    reporter.Failed(path, error);
    return false;
  }
  errno = 0;
  std::FILE* print = book_output.print;
  if (std::fwrite(text.data(), 1, text.size(), print) == text.size() && std::fflush(print) == 0 &&
      !std::ferror(print)) {
    return true;
  }
  reporter.Failed(Tr("standard output"), EWriteError(ErrnoReason(errno != 0 ? errno : EIO)));
  return false;
}

}  // namespace m2l
