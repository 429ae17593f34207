#include "convert/Book.h"

#include <algorithm>

#include "compose/IndexListClass.h"
#include "compose/RecipeText.h"
#include "compose/VisibleTitle.h"
#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"

namespace m2l {
namespace {

static_assert(kBookNameMax == palmdoc::kNameMaxLength);

bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::size_t DecimalDigits(std::size_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// One entry per recipe, its title and lines moved in.
void FillBookList(std::vector<BookRecipe>& recipes, TLektoIndexList& list) {
  for (BookRecipe& recipe : recipes) {
    TLektoIndexRec& entry = list.Add();
    entry.Title = std::move(recipe.Title);
    entry.Lines = std::move(recipe.Lines);
  }
}

}  // namespace

std::string BookEntryTitle(std::string_view dish_name, std::string_view input_path) {
  const VisibleTitle visible = PickVisibleTitle(dish_name, input_path);
  // A dish name that shows something stays as the recipe holds it.
  std::string title = visible.encoding == VisibleTitle::Encoding::kShiftJis
                          ? std::string(dish_name)
                          : SjisOrGeta(visible.text);
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return title;
}

BookRecipe MakeBookRecipe(const TRecipeManagement& recipe, std::string_view input_path) {
  TLektoIndexList sections;
  FillRecipeSections(recipe, sections);
  BookRecipe book_recipe{BookEntryTitle(recipe.DishName, input_path), {}};
  book_recipe.Lines.SetText(SectionsText(sections));
  return book_recipe;
}

std::string BookName(std::string_view title_utf8) {
  std::string name = Sjis(title_utf8);
  std::size_t end = 0;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t next = at + (IsSjisLeadByte(static_cast<unsigned char>(name[at])) ? 2 : 1);
    if (next > kBookNameMax) break;
    end = std::min(next, name.size());
    at = next;
  }
  name.resize(end);
  return name;
}

std::string DefaultBookName() { return Sjis("レシピ集"); }

std::string BuildBookText(std::vector<BookRecipe>& recipes) {
  TLektoIndexList list;
  FillBookList(recipes, list);
  return BuildIndexedText(list);
}

std::size_t BookStoredLength(const std::vector<BookRecipe>& recipes) {
  // Every line of the book ends in one LF once stored: the signature line
  // with the count, "FirstLine:..Title" per recipe, then each body's lines
  // (rendered with CR LF, so one byte less a line).
  std::size_t length = kLektoIndexSignature.size() + DecimalDigits(recipes.size()) + 1;
  std::size_t first_line = recipes.size() + 2;
  for (const BookRecipe& recipe : recipes) {
    const auto lines = static_cast<std::size_t>(recipe.Lines.Count());
    length += DecimalDigits(first_line) + kLektoIndexSeparator.size() + recipe.Title.size() + 1;
    length += recipe.Lines.Text().size() - lines;
    first_line += lines;
  }
  return length;
}

BookDatabase::BookDatabase(std::vector<BookRecipe> recipes, const std::string& name,
                           bool use_compression, const Clock& clock, ThreadPool* pool)
    : doc_(clock), pool_(pool) {
  // The writer would refuse such a text too, but only after it had been
  // built: for a book that is several times the limit in memory.
  std::size_t stored_length = BookStoredLength(recipes);
  if (stored_length > palmdoc::kMaxTextLength) throw ETextTooLong(stored_length);

  // The text is made in its stored form, as for a single recipe, so the
  // CR LF text is never made and converted; the list goes as soon as it is.
  {
    TLektoIndexList list;
    FillBookList(recipes, list);
    recipes.clear();
    stored_ = BuildStoredText(list, pool);
  }
  doc_.UseCompression = use_compression;
  doc_.Header.Name = name;
  doc_.SetStoredText(stored_.Text());
}

std::string BuildBookDatabase(std::vector<BookRecipe> recipes, const std::string& name,
                              bool use_compression, const Clock& clock, ThreadPool* pool) {
  return BookDatabase(std::move(recipes), name, use_compression, clock, pool).Build();
}

}  // namespace m2l
