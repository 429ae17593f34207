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

bool IsEpub(const OutputFormat& format) { return format.name == "epub"; }

std::string WithReason(std::string message, std::string_view reason) {
  if (!reason.empty()) message += " (" + std::string(reason) + ")";
  return message;
}

SkippedFile Skipped(const std::string& name, SkipReason reason, std::string_view detail = {}) {
  return {name, WithReason(Format(Tr("skipped: %s"), {SkipReasonText(reason)}), detail)};
}

SkippedFile Failed(const std::string& name, const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  return {name, WithReason(error.what(), own != nullptr ? own->Reason() : std::string())};
}

// Loads the input into recipe; the reason when it is no recipe to convert.
std::optional<SkippedFile> Load(const NamedBytes& input, TRecipeManagement& recipe) {
  if (!IsRecipeFile(input.name)) return Skipped(input.name, SkipReason::kNotRecipeFileName);
  std::istringstream stream(input.bytes);
  LoadFailure failure;
  if (recipe.LoadFromStream(stream, &failure)) return std::nullopt;
  return Skipped(input.name,
                 failure.Damaged() ? SkipReason::kDamagedContents : SkipReason::kNotRecipeFile,
                 failure.detail);
}

}  // namespace

MemoryResult ConvertBytes(const NamedBytes& input, const OutputFormat& format, bool use_compression,
                          std::time_t now) {
  try {
    TRecipeManagement recipe;
    if (std::optional<SkippedFile> skipped = Load(input, recipe)) return *skipped;
    NamedBytes output{OutputFileName(input.name, format.extension), {}};
    if (IsEpub(format)) {
      output.bytes = BuildRecipeEpub(recipe, input.name, RecipeIdentifier(recipe), now);
    } else {
      output.bytes = BuildRecipeDatabase(recipe, use_compression, FixedClock(now));
    }
    return output;
  } catch (const std::exception& error) {
    return Failed(input.name, error);
  }
}

struct MemoryBook::Parts {
  Parts(const OutputFormat& format, bool use_compression)
      : format(format), use_compression(use_compression) {}

  const OutputFormat& format;
  bool use_compression;
  TRecipeManagement recipe;  // reused for every file
  std::vector<BookRecipe> palmdoc;
  std::vector<EpubBookRecipe> epub;
};

MemoryBook::MemoryBook(const OutputFormat& format, bool use_compression)
    : parts_(std::make_unique<Parts>(format, use_compression)) {}

MemoryBook::~MemoryBook() = default;

std::optional<SkippedFile> MemoryBook::Add(const NamedBytes& input) {
  try {
    if (std::optional<SkippedFile> skipped = Load(input, parts_->recipe)) return skipped;
    if (IsEpub(parts_->format)) {
      parts_->epub.push_back(MakeEpubBookRecipe(parts_->recipe, input.name));
    } else {
      parts_->palmdoc.push_back(MakeBookRecipe(parts_->recipe, input.name));
    }
    return std::nullopt;
  } catch (const std::exception& error) {
    return Failed(input.name, error);
  }
}

MemoryResult MemoryBook::Finish(std::time_t now) {
  const std::string title = SjisToUtf8(DefaultBookName());
  const std::string name = title + std::string(parts_->format.extension);
  try {
    if (parts_->palmdoc.empty() && parts_->epub.empty()) {
      return SkippedFile{name, Format(Tr("no recipe for the book; %s not written"), {name})};
    }
    if (IsEpub(parts_->format)) {
      const std::string identifier = BookIdentifier(title, parts_->epub);
      return NamedBytes{name, BuildBookEpub(parts_->epub, title, identifier, now)};
    }
    return NamedBytes{name, BuildBookDatabase(std::move(parts_->palmdoc), DefaultBookName(),
                                              parts_->use_compression, FixedClock(now))};
  } catch (const std::exception& error) {
    return Failed(name, error);
  }
}

}  // namespace m2l
