/*
 * Builds one EPUB cookbook from many recipe files: LoadBook loads them and lays each out on its
 * worker thread, then the calling thread joins the results and replaces the book file in one
 * write.
 */
#include "cli/EpubBookRun.h"

#include <optional>

#include "cli/BookRun.h"
#include "epub/EpubConversion.h"
#include "platform/SafeFile.h"
#include "recipe/RciClass.h"

namespace m2l {

bool RunEpubBook(const std::vector<std::string>& paths, const std::string& book_path,
                 const std::string& title, unsigned jobs, Reporter& reporter, const Clock& clock,
                 const std::atomic<bool>& stop) {
  std::optional<LoadedBook<EpubBookRecipe>> book =
      LoadBook<EpubBookRecipe>(paths, book_path, true, jobs, reporter, stop,
                               [](const TRecipeManagement& recipe, const std::string& path) {
                                 return MakeEpubBookRecipe(recipe, path);
                               });
  if (!book) return false;

  // The identifier is computed inside the try as well, so an exception from it becomes the book's
  // failure line too.
  try {
    std::string epub =
        BuildBookEpub(book->recipes, title, InputIdentifier(book->paths), clock.Now());
    // A stop asked for while the book was built still leaves an old file as
    // it was.
    if (stop.load()) return false;
    WriteFileReplacing(book_path, epub);
    return true;
  } catch (const std::exception& error) {
    reporter.Failed(book_path, error);
  }
  return false;
}

}  // namespace m2l
