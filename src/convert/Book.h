#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "compose/IndexListClass.h"
#include "palmdoc/DocClass.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "recipe/RciClass.h"

namespace m2l {

class ThreadPool;

// A cookbook: many recipes in one PalmDoc e-book whose index block lists the
// dishes. Recipes are gathered and loaded elsewhere (the command line); this
// unit turns each loaded recipe into its part of the book and renders the
// book.

// One recipe of a PalmDoc book.
struct BookRecipe {
  // The index line's title (BookEntryTitle).
  std::string Title;
  // The recipe's own document without its index block, one item per line:
  // from its first section's first line to its end. Its first and last lines
  // begin and end with bytes that trimming keeps ("料理名：" and a trimmed
  // section's end), so the book writes it whole.
  StringList Lines;
};

// What a book's index line shows for a recipe: its dish name, or where that
// is blank, the input's file name without its extension (a character with
// no Shift-JIS form as 「〓」), or 「（名前なし）」 (PickVisibleTitle); with every
// byte below 0x20 replaced by a space, so that it stays one line.
std::string BookEntryTitle(std::string_view dish_name, std::string_view input_path);

// The recipe's part of the book; input_path is the file it was loaded from.
// Safe to call on several threads at once (for different recipes).
BookRecipe MakeBookRecipe(const TRecipeManagement& recipe, std::string_view input_path);

// The most bytes of a database name that a reader shows; the header's name
// field ends with a zero byte.
inline constexpr std::size_t kBookNameMax = 31;

// The database name for a title given as UTF-8: its Shift-JIS form cut to at
// most kBookNameMax bytes, never inside a two-byte character. Raises
// Exception when the title has no Shift-JIS form.
std::string BookName(std::string_view title_utf8);

// The name of a book given no title: "レシピ集".
std::string DefaultBookName();

// The book's text, Shift-JIS with CR LF line ends: the index block with one
// entry per recipe, in order, then the bodies one after another. Built by
// BuildIndexedText over one entry per recipe, its Title and Lines moved in
// from the recipe, so the recipes are left empty.
std::string BuildBookText(std::vector<BookRecipe>& recipes);

// The length BuildBookText's result will have after the writer's line-end
// conversion (every CR LF stored as LF), without building it; exact for
// recipes made by MakeBookRecipe.
std::size_t BookStoredLength(const std::vector<BookRecipe>& recipes);

// The PalmDoc database of the book, named `name` (Shift-JIS): BuildBookText's
// text, made in its stored form (BuildStoredText, its sections laid out on
// the pool when one is given) as a single recipe's document is, ready to be
// built in memory or written to a file. The constructor raises
// ETextTooLong, before the text is made, when it would need more text
// records than a database holds.
class BookDatabase {
 public:
  BookDatabase(std::vector<BookRecipe> recipes, const std::string& name, bool use_compression,
               const Clock& clock, ThreadPool* pool);
  BookDatabase(const BookDatabase&) = delete;
  BookDatabase& operator=(const BookDatabase&) = delete;

  // The whole database, without touching the file system.
  std::string Build() { return doc_.BuildDatabase(pool_); }
  // The same bytes written to the file open at fd, its records as they are
  // coded on the pool (TPalmDoc::WriteTo).
  void WriteTo(int fd) { doc_.WriteTo(fd, pool_); }

 private:
  StoredDocument stored_;  // the text that doc_ stores
  TPalmDoc doc_;
  ThreadPool* pool_;
};

// BookDatabase(...).Build().
std::string BuildBookDatabase(std::vector<BookRecipe> recipes, const std::string& name,
                              bool use_compression, const Clock& clock, ThreadPool* pool = nullptr);

}  // namespace m2l
