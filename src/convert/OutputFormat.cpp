/*
 * Holds the table of output formats and the lookups over it. Each entry joins a format's names,
 * option flags and function pointers, so callers reach the PalmDoc, EPUB, Nextcloud or Paprika
 * code through the entry they found. The small writers here unpack a RecipeOutput into the
 * arguments the converters take.
 */
#include "convert/OutputFormat.h"

#include <array>

#include "convert/BookRun.h"
#include "convert/Conversion.h"
#include "convert/DisplayText.h"
#include "convert/EpubBookRun.h"
#include "convert/MemoryRun.h"
#include "convert/RecipeAppOutputs.h"
#include "epub/EpubConversion.h"
#include "epub/EpubPackage.h"
#include "platform/AsciiCase.h"
#include "platform/Paths.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

void WritePrc(const RecipeOutput& output) {
  ConvertRecipe(output.recipe, output.output_path, output.settings.use_compression, output.clock,
                output.keep, output.pool, output.resolved);
}

std::string PrintPrc(const TRecipeManagement& recipe, const WriteSettings& settings,
                     const Clock& clock, ThreadPool* pool) {
  return DisplayText(BuildRecipeDatabase(recipe, settings.use_compression, clock, pool));
}

void WriteEpub(const RecipeOutput& output) {
  // The publication is finished before the writer is called, so an exception in building it comes
  // before the output is touched.
  const EpubPublication publication = RecipePublication(
      output.recipe, output.input_path, RecipeIdentifier(output.recipe), output.clock.Now());
  WriteFileReplacing(
      output.output_path, [&](int fd) { WriteEpubArchive(publication, fd); }, output.keep,
      output.resolved);
}

constexpr BookForm kPrcBook{RunBook, true};
constexpr BookForm kEpubBook{RunEpubBook, false};
// The third value, takes_title, is false here; the two books above keep its default, true.
constexpr BookForm kNextcloudBook{RunNextcloudBook, false, false};
constexpr BookForm kPaprikaBook{RunPaprikaBook, false, false};

// PalmDoc must stay first, as DefaultOutputFormat returns the front entry. Fields left out take
// the struct's defaults: no alias, no memory form, LoadedUuid needed.
const std::array<OutputFormat, 4> kFormats{{
    {"prc", ".prc", TrNoop("PalmDoc e-books"), true, WritePrc, PrintPrc, &kPrcBook,
     BookExtension::kNamesFormat, ".pdb", &kPrcInMemory, LoadedUuidUse::kNotNeeded},
    {"epub", ".epub", TrNoop("EPUB 3 publications with the recipes' photographs"), false, WriteEpub,
     nullptr, &kEpubBook, BookExtension::kNamesFormat, "", &kEpubInMemory},
    {"nextcloud", ".zip", TrNoop("Nextcloud Cookbook folders in a ZIP archive"), false,
     WriteNextcloudRecipe, nullptr, &kNextcloudBook, BookExtension::kNeedsFormat},
    {"paprika", ".paprikarecipes", TrNoop("Paprika's export file (.paprikarecipes)"), false,
     WritePaprikaRecipe, nullptr, &kPaprikaBook, BookExtension::kNamesFormat},
}};

}  // namespace

const OutputFormat* FindBookExtensionFormat(std::string_view book_path) {
  const std::string_view extension = ExtensionOf(book_path);
  if (extension.empty()) return nullptr;
  for (const OutputFormat& format : kFormats) {
    // "Book.PDB" finds PalmDoc through its alias. A ".zip" path finds Nextcloud too, so the caller
    // must still read book_extension before settling on the match.
    if (EqualsIgnoringAsciiCase(extension, format.extension) ||
        (!format.book_alias_extension.empty() &&
         EqualsIgnoringAsciiCase(extension, format.book_alias_extension)))
      return &format;
  }
  return nullptr;
}

std::span<const OutputFormat> OutputFormats() { return kFormats; }

const OutputFormat& DefaultOutputFormat() { return kFormats.front(); }

const OutputFormat* FindOutputFormat(std::string_view name) {
  // The match is exact, unlike the extension lookup: "PRC" finds nothing.
  for (const OutputFormat& format : kFormats)
    if (format.name == name) return &format;
  return nullptr;
}

}  // namespace m2l
