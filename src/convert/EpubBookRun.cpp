#include "convert/EpubBookRun.h"

#include <optional>

#include "convert/Book.h"
#include "convert/BookRun.h"
#include "epub/EpubConversion.h"
#include "epub/EpubPackage.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"

namespace m2l {

bool RunEpubBook(const BookOutput& book_output, const RunContext& context) {
  const std::string& path = book_output.path;
  std::optional<LoadedBook<EpubBookRecipe>> book =
      LoadBook<EpubBookRecipe>(book_output.paths, path, true, book_output.order, book_output.jobs,
                               context.pool, context.report, context.stop,
                               [](const TRecipeManagement& recipe, const std::string& input_path) {
                                 return MakeEpubBookRecipe(recipe, input_path);
                               });
  if (!book) return false;

  try {
    const std::string title =
        book_output.title ? *book_output.title : SjisToUtf8(DefaultBookName());
    const std::string identifier = BookIdentifier(title, book->recipes);
    const EpubPublication publication =
        BookPublication(book->recipes, title, identifier, context.clock.Now(),
                        book_output.order == BookOrder::kGenre ? BookNavigation::kDishesByGenre
                                                               : BookNavigation::kDishes);
    // A stop asked for while the book was built still leaves an old file as
    // it was.
    if (context.stop.load()) return false;
    // Straight to the file: the archive is never held, and its photographs
    // are the loaded bytes.
    WriteFileReplacing(path, [&publication](int fd) { WriteEpubArchive(publication, fd); });
    return true;
  } catch (const std::exception& error) {
    context.report.Failed(path, error);
  }
  return false;
}

}  // namespace m2l
