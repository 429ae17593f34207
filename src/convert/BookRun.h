#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/OutputFormat.h"
#include "convert/RunReport.h"
#include "platform/SafeFile.h"
#include "platform/Translation.h"
#include "recipe/LoadedBytesUuid.h"

namespace m2l {

class ThreadPool;

class TRecipeManagement;

// The recipe files of a book, in order, each file (device and inode) once,
// at the place where it was first reached. A path that cannot be looked at
// is kept as it is: its load then fails and is reported.
class BookFiles {
 public:
  // Appends path unless it reaches a file already held; file is the file
  // it reaches, or nothing when it cannot be looked at.
  void Add(const std::string& path, std::optional<FileId> file);
  const std::vector<std::string>& Paths() const { return paths_; }
  std::size_t Size() const { return paths_.size(); }
  // True when path reaches one of the files held.
  bool Holds(const std::string& path) const;

 private:
  std::vector<std::string> paths_;
  std::set<FileId> seen_;
};

// Gathers the PATHs as the batch does (WalkPaths: argument order, folders
// depth-first in byte order, the recipe-file name test) and keeps each file
// once. Returns early once stop is set. The folders are read, and the files
// looked at, on the pool when one is given.
BookFiles GatherBookFiles(const std::vector<std::string>& paths, RunReport& reporter,
                          const std::atomic<bool>& stop, ThreadPool* pool);

// Called for each file that loads, on the thread that loaded it, with the
// file's index in BookFiles; calls for different indices run at once.
using ComposeRecipe = std::function<void(std::size_t index, const TRecipeManagement& recipe)>;

// Loads the files with up to `jobs` workers on the pool (RunRecipeWorkers)
// and composes each one that loads.
// A file that is not a recipe file or is damaged is reported as skipped; one
// whose load or composition raises is reported as failed. Each reported or
// composed file counts for the reporter's progress and summary. Stops
// between files once stop is set. A PalmDoc book and other renderers share
// this: only compose differs.
void LoadBookRecipes(const BookFiles& files, unsigned jobs, ThreadPool* pool, RunReport& reporter,
                     const std::atomic<bool>& stop, const ComposeRecipe& compose);

// The recipes of a book that loaded, in the files' order, each beside the
// file it came from.
template <class Made>
struct LoadedBook {
  std::vector<Made> recipes;
  std::vector<std::string> paths;
};

// Where a recipe of this Genre goes in a book ordered by genre: its place in
// the genre table, every genre outside the table after them.
std::size_t GenreRank(std::uint8_t genre);

// The steps every book run shares: gathers the files (GatherBookFiles),
// refuses a book whose path is one of them when `refuse_own_input` (a
// failure line), loads them (LoadBookRecipes), makes each loaded recipe
// into a book's recipe with `make`, keeps a recipe whose loaded bytes are
// those of one before it out (SameRecipe), and puts the rest in `order`.
// Nothing once stop is set, or when no recipe is left (a line says so).
template <class Made>
std::optional<LoadedBook<Made>> LoadBook(
    const std::vector<std::string>& paths, const std::string& book_path, bool refuse_own_input,
    BookOrder order, unsigned jobs, ThreadPool* pool, RunReport& reporter,
    const std::atomic<bool>& stop,
    const std::function<Made(const TRecipeManagement& recipe, const std::string& path)>& make) {
  const BookFiles files = GatherBookFiles(paths, reporter, stop, pool);
  if (stop.load()) return std::nullopt;
  if (refuse_own_input && files.Holds(book_path)) {
    reporter.Failed(book_path, Tr("the book would replace one of its recipe files"));
    return std::nullopt;
  }
  // Each slot is written by the one worker that loaded its file; a file that
  // was skipped or failed leaves its slot empty.
  std::vector<std::optional<Made>> slots(files.Size());
  std::vector<std::size_t> ranks(files.Size());
  std::vector<Uuid> identities(files.Size());
  LoadBookRecipes(files, jobs, pool, reporter, stop,
                  [&](std::size_t index, const TRecipeManagement& recipe) {
                    slots[index] = make(recipe, files.Paths()[index]);
                    ranks[index] = order == BookOrder::kGenre ? GenreRank(recipe.Genre) : 0;
                    identities[index] = recipe.LoadedUuid;
                  });
  if (stop.load()) return std::nullopt;
  // Two copies of one recipe (a backup given twice, a copy beside it) go in
  // once, at the first one's place.
  std::map<Uuid, std::size_t> first_of;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    const auto [first, inserted] = first_of.emplace(identities[i], i);
    if (inserted) continue;
    reporter.SameRecipe(files.Paths()[i], files.Paths()[first->second]);
    slots[i].reset();
  }
  std::vector<std::size_t> places(slots.size());
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
  std::stable_sort(places.begin(), places.end(),
                   [&ranks](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
  LoadedBook<Made> book;
  for (std::size_t i : places) {
    if (!slots[i]) continue;
    book.recipes.push_back(std::move(*slots[i]));
    book.paths.push_back(files.Paths()[i]);
  }
  if (book.recipes.empty()) {
    reporter.NoBookRecipe(book_path);
    return std::nullopt;
  }
  return book;
}

// The PalmDoc book's run (BookForm::run): the book named book.title's
// Shift-JIS form cut to fit (BookName), or DefaultBookName(); its text as
// --print shows a document when book.print is set.
bool RunBook(const BookOutput& book, const RunContext& context);

}  // namespace m2l
