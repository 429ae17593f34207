#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "epub/RecipeXhtml.h"
#include "recipe/RciClass.h"

namespace m2l {

// One recipe's part of an EPUB book, made on the thread that loaded it and
// independent of that recipe afterwards: the worker's recipe is reused for
// the next file, so the photographs' bytes are copied in.
struct EpubBookRecipe {
  std::string title;    // escaped (RecipeTitle)
  std::string creator;  // escaped; empty when the recipe names no author
  RecipePage page;      // not yet placed; its images are pointed at jpegs when the book is built
  std::vector<std::string> jpegs;  // the bytes of page.document.images, in their order
};

// input_path is the file the recipe was loaded from (for the title when the
// dish name is blank). Safe to call on several threads at once.
EpubBookRecipe MakeEpubBookRecipe(const TRecipeManagement& recipe, std::string_view input_path);

// The EPUB 3 publication of one recipe: one content document, the sections
// as navigation entries, the dish photograph as cover image. identifier is
// the dc:identifier ("urn:uuid:..."), modified the dcterms:modified time.
std::string BuildRecipeEpub(const TRecipeManagement& recipe, std::string_view input_path,
                            const std::string& identifier, std::time_t modified);

// The EPUB 3 cookbook of the recipes in book order: one content document
// each (r0001.xhtml, ...), each dish a navigation entry with its sections
// under it, the first dish photograph as cover image, each distinct author
// name a creator. title is UTF-8 as given and used whole. The recipes' pages
// are placed and moved into the book, their bytes read where they are: do
// not use the recipes again. Raises Exception for an empty list: a
// publication needs one document at least.
std::string BuildBookEpub(std::vector<EpubBookRecipe>& recipes, std::string_view title,
                          const std::string& identifier, std::time_t modified);

// The identifier of a publication made from these input files, in this
// order: a name-based UUID of their bytes one after another. Raises
// EFOpenError when a file cannot be read.
std::string InputIdentifier(std::span<const std::string> input_paths);

// InputIdentifier of one file, worked out beside the recipe's load: started
// before the load, a large file is read and hashed on a thread of its own
// while the load decodes its photographs; a small one is hashed when Get is
// called (a thread would cost more than it saves). When Get is not called
// (the load failed), the destructor stops the thread's reading and waits for
// it: a huge file that is no recipe file is not read to its end.
class InputIdentifierTask {
 public:
  // Inputs of at least this size are hashed on a thread of their own: a
  // 4.6 MB file with a 12-megapixel photograph takes 3 ms to hash, against
  // 65 ms to load.
  static constexpr std::uintmax_t kThreadFrom = 1 << 20;

  explicit InputIdentifierTask(std::string path);
  ~InputIdentifierTask();
  InputIdentifierTask(const InputIdentifierTask&) = delete;
  InputIdentifierTask& operator=(const InputIdentifierTask&) = delete;
  // Raises as InputIdentifier. Call it once.
  std::string Get();

 private:
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::future<std::string> identifier_;
};

}  // namespace m2l
