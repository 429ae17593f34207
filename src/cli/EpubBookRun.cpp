#include "cli/EpubBookRun.h"

#include <optional>

#include "cli/BookRun.h"
#include "epub/EpubConversion.h"
#include "platform/SafeFile.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {

bool RunEpubBook(const std::vector<std::string>& paths, const std::string& book_path,
                 const std::string& title, unsigned jobs, Reporter& reporter, const Clock& clock,
                 const std::atomic<bool>& stop) {
  BookFiles files = GatherBookFiles(paths, reporter, stop);
  if (stop.load()) return false;
  if (files.Holds(book_path)) {
    reporter.Failed(book_path, Tr("the book would replace one of its recipe files"));
    return false;
  }

  // Each slot is written by the one worker that loaded its file; a file that
  // was skipped or failed leaves its slot empty.
  std::vector<std::optional<EpubBookRecipe>> slots(files.Size());
  LoadBookRecipes(files, jobs, reporter, stop,
                  [&slots, &files](std::size_t index, const TRecipeManagement& recipe) {
                    slots[index] = MakeEpubBookRecipe(recipe, files.Paths()[index]);
                  });
  if (stop.load()) return false;

  std::vector<EpubBookRecipe> recipes;
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    recipes.push_back(std::move(*slots[i]));
    inputs.push_back(files.Paths()[i]);
  }
  std::vector<std::optional<EpubBookRecipe>>().swap(slots);
  if (recipes.empty()) {
    reporter.NoBookRecipe(book_path);
    return false;
  }

  try {
    std::string epub = BuildBookEpub(recipes, title, InputIdentifier(inputs), clock.Now());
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
