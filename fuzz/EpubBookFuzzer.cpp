// An EPUB book of several recipes: the input is cut at each "\nRCP\n" into
// recipes (each read as fuzz_epub reads its input), loaded one after another
// into one reused recipe object as a book's loading threads do; the book of
// those that load, with the file name standing in for a blank dish name,
// must open again with its mimetype first and every XML file well-formed,
// and its identifier must be none of its recipes'.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "EpubArchiveCheck.h"
#include "RciInput.h"
#include "epub/EpubConversion.h"
#include "recipe/RciClass.h"

namespace {

constexpr std::string_view kSeparator = "\nRCP\n";
constexpr std::size_t kMaxRecipes = 8;

// Titles as --title gives them: plain, markup, and one that is not UTF-8.
constexpr std::string_view kTitles[] = {"レシピ集", "<b>&amp;\"'</b>", "\xFF\x1B\xE3\x80"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<m2l::EpubBookRecipe> book;
  std::vector<std::string> identifiers;
  m2l::TRecipeManagement recipe;
  std::size_t at = 0;
  while (at <= input.size() && book.size() < kMaxRecipes) {
    std::size_t end = input.find(kSeparator, at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view part = input.substr(at, end - at);
    std::istringstream in(m2l::test::RecipeFileFromBlocks(
        reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
    if (recipe.LoadFromStream(in)) {
      const std::string name =
          book.size() % 2 == 0 ? "d/" + std::to_string(book.size()) + ".rci" : "\xE3\x80\x80.rci";
      book.push_back(m2l::MakeEpubBookRecipe(recipe, name));
      identifiers.push_back(m2l::RecipeIdentifier(recipe));
    }
    at = end + kSeparator.size();
  }
  if (book.empty()) return 0;
  const std::string_view title = kTitles[size % std::size(kTitles)];
  const std::string identifier = m2l::BookIdentifier(title, book);
  for (const std::string& one : identifiers)
    if (one == identifier) __builtin_trap();
  m2l::test::CheckEpubArchive(m2l::BuildBookEpub(book, title, identifier, 0));
  return 0;
}
