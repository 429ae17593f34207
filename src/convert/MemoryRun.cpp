/*
 * Converts recipe files held as bytes, singly or gathered into a book, and returns either the
 * output bytes or a one-line reason. Load tests the name and parses the recipe for both paths; the
 * format's MemoryForm then supplies the functions that build the bytes. A MemoryBook keeps one
 * reused recipe and a collection of the format's own entries: an accepted Add stores one entry,
 * and Finish builds the book from them. Standard exceptions raised while loading or building come
 * back as a SkippedFile.
 */
#include "convert/MemoryRun.h"

#include <sstream>
#include <vector>

#include "convert/Book.h"
#include "convert/Conversion.h"
#include "convert/RecipePaths.h"
#include "epub/EpubConversion.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

std::string WithReason(std::string message, std::string_view reason) {
  if (!reason.empty()) message += " (" + std::string(reason) + ")";
  return message;
}

SkippedFile Skipped(const std::string& name, SkipReason reason, std::string_view detail = {}) {
  return {name, WithReason(Format(Tr("skipped: %s"), {SkipReasonText(reason)}), detail)};
}

SkippedFile Failed(const std::string& name, const std::exception& error) {
  // Exception carries a Reason() beside its message; a std::exception of another type gives its
  // what() text alone.
  const auto* own = dynamic_cast<const Exception*>(&error);
  return {name, WithReason(error.what(), own != nullptr ? own->Reason() : std::string())};
}

// Loads the input into recipe; the reason when it is no recipe to convert.
std::optional<SkippedFile> Load(const NamedBytes& input, TRecipeManagement& recipe) {
  // The name test comes first, so a file with another name is refused before its bytes are copied
  // into a stream.
  if (!IsRecipeFile(input.name)) return Skipped(input.name, SkipReason::kNotRecipeFileName);
  std::istringstream stream(input.bytes);
  LoadFailure failure;
  if (recipe.LoadFromStream(stream, &failure)) return std::nullopt;
  return Skipped(input.name,
                 failure.Damaged() ? SkipReason::kDamagedContents : SkipReason::kNotRecipeFile,
                 failure.detail);
}

std::string PrcRecipe(const TRecipeManagement& recipe, std::string_view, bool use_compression,
                      std::time_t now) {
  return BuildRecipeDatabase(recipe, use_compression, FixedClock(now));
}

std::string EpubRecipe(const TRecipeManagement& recipe, std::string_view input_name, bool,
                       std::time_t now) {
  return BuildRecipeEpub(recipe, input_name, RecipeIdentifier(recipe), now);
}

class PrcBookRecipes : public MemoryBookRecipes {
 public:
  explicit PrcBookRecipes(bool use_compression) : use_compression_(use_compression) {}
  void Add(const TRecipeManagement& recipe, std::string_view input_name) override {
    recipes_.push_back(MakeBookRecipe(recipe, input_name));
  }
  bool Empty() const override { return recipes_.empty(); }
  std::string Build(std::time_t now) override {
    // The move gives the recipes up, so neither Empty() nor a second Build can be relied on
    // afterwards.
    return BuildBookDatabase(std::move(recipes_), DefaultBookName(), use_compression_,
                             FixedClock(now));
  }

 private:
  bool use_compression_;
  std::vector<BookRecipe> recipes_;
};

class EpubBookRecipes : public MemoryBookRecipes {
 public:
  // The flag is ignored but must be accepted, since NewBook constructs either class with it.
  explicit EpubBookRecipes(bool) {}
  void Add(const TRecipeManagement& recipe, std::string_view input_name) override {
    recipes_.push_back(MakeEpubBookRecipe(recipe, input_name));
  }
  bool Empty() const override { return recipes_.empty(); }
  std::string Build(std::time_t now) override {
    const std::string title = SjisToUtf8(DefaultBookName());
    const std::string identifier = BookIdentifier(title, recipes_);
    return BuildBookEpub(recipes_, title, identifier, now);
  }

 private:
  std::vector<EpubBookRecipe> recipes_;
};

template <class Recipes>
std::unique_ptr<MemoryBookRecipes> NewBook(bool use_compression) {
  return std::make_unique<Recipes>(use_compression);
}

}  // namespace

const MemoryForm kPrcInMemory{PrcRecipe, NewBook<PrcBookRecipes>};
const MemoryForm kEpubInMemory{EpubRecipe, NewBook<EpubBookRecipes>};

MemoryResult ConvertBytes(const NamedBytes& input, const OutputFormat& format, bool use_compression,
                          std::time_t now) {
  try {
    TRecipeManagement recipe;
    if (std::optional<SkippedFile> skipped = Load(input, recipe)) return *skipped;
    NamedBytes output{OutputFileName(input.name, format.extension), {}};
    output.bytes = format.memory->recipe(recipe, input.name, use_compression, now);
    return output;
  } catch (const std::exception& error) {
    return Failed(input.name, error);
  }
}

struct MemoryBook::Parts {
  // Uses format.memory without a null test, so the format passed in must have a memory form.
  Parts(const OutputFormat& format, bool use_compression)
      : format(format), recipes(format.memory->book(use_compression)) {}

  // Held by reference, so the format must outlive the book; Finish still reads its extension.
  const OutputFormat& format;
  std::unique_ptr<MemoryBookRecipes> recipes;
  TRecipeManagement recipe;  // reused for every file
};

MemoryBook::MemoryBook(const OutputFormat& format, bool use_compression)
    : parts_(std::make_unique<Parts>(format, use_compression)) {}

// Defined here, where Parts is complete, because unique_ptr cannot delete an incomplete type.
MemoryBook::~MemoryBook() = default;

std::optional<SkippedFile> MemoryBook::Add(const NamedBytes& input) {
  try {
    if (std::optional<SkippedFile> skipped = Load(input, parts_->recipe)) return skipped;
    // The entry is made at once because the next Add loads into the same recipe.
    parts_->recipes->Add(parts_->recipe, input.name);
    return std::nullopt;
  } catch (const std::exception& error) {
    return Failed(input.name, error);
  }
}

MemoryResult MemoryBook::Finish(std::time_t now) {
  // The name is made ahead of the try block so that a failure can be reported under it.
  const std::string title = SjisToUtf8(DefaultBookName());
  const std::string name = title + std::string(parts_->format.extension);
  try {
    // Files that Add skipped left no entry, so a book whose files were all skipped ends here.
    if (parts_->recipes->Empty()) {
      return SkippedFile{name, Format(Tr("no recipe for the book; %s not written"), {name})};
    }
    return NamedBytes{name, parts_->recipes->Build(now)};
  } catch (const std::exception& error) {
    return Failed(name, error);
  }
}

}  // namespace m2l
