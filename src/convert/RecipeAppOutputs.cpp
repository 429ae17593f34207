#include "convert/RecipeAppOutputs.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "convert/BookRun.h"
#include "platform/SafeFile.h"
#include "recipeapps/RecipeAppArchive.h"
#include "recipeapps/ZipStream.h"

namespace m2l {
namespace {

// SOURCE_DATE_EPOCH, or 0 without it: gzip's time is 32 bits, and one that
// does not fit is left out (0) too, as gzip writes no time.
std::uint32_t GzipTime() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  const std::optional<std::time_t> epoch =
      value != nullptr ? ParseSourceDateEpoch(value) : std::nullopt;
  const bool fits = epoch && *epoch <= std::numeric_limits<std::uint32_t>::max();
  return fits ? static_cast<std::uint32_t>(*epoch) : 0;
}

RecipeAppTimes TimesOf(const Clock& clock) { return {clock.Now(), GzipTime()}; }

// Writes the archive of parts through the safe writer, straight from the
// parts' bytes (resolved: as WriteFileReplacing takes it).
void WriteArchive(RecipeApp app, const std::string& path, std::span<const RecipeAppPart> parts,
                  std::time_t time, const ProtectedFiles* keep,
                  const OutputTarget* resolved = nullptr) {
  const std::vector<RecipeAppEntry> entries = RecipeAppEntries(app, parts);
  WriteFileReplacing(
      path, [&](int fd) { WriteZipArchive(fd, entries, time); }, keep, resolved);
}

void WriteRecipe(RecipeApp app, const RecipeOutput& output) {
  const RecipeAppTimes times = TimesOf(output.clock);
  const RecipeAppPart part = MakeRecipeAppPart(app, output.recipe, output.input_path, times);
  WriteArchive(app, output.output_path, {&part, 1}, times.created, output.keep, output.resolved);
}

bool RunBook(RecipeApp app, const BookOutput& book_output, const RunContext& context) {
  const std::string& path = book_output.path;
  const RecipeAppTimes times = TimesOf(context.clock);
  std::optional<LoadedBook<RecipeAppPart>> book =
      LoadBook<RecipeAppPart>(book_output.paths, path, true, book_output.order, book_output.jobs,
                              context.pool, context.report, context.stop,
                              [&](const TRecipeManagement& recipe, const std::string& input_path) {
                                return MakeRecipeAppPart(app, recipe, input_path, times);
                              });
  if (!book) return false;
  // A stop asked for while the recipes were made leaves an old file as it was.
  if (context.stop.load()) return false;
  try {
    WriteArchive(app, path, book->recipes, times.created, nullptr);
    return true;
  } catch (const std::exception& error) {
    context.report.Failed(path, error);
  }
  return false;
}

}  // namespace

void WriteNextcloudRecipe(const RecipeOutput& output) {
  WriteRecipe(RecipeApp::kNextcloud, output);
}

void WritePaprikaRecipe(const RecipeOutput& output) { WriteRecipe(RecipeApp::kPaprika, output); }

bool RunNextcloudBook(const BookOutput& book, const RunContext& context) {
  return RunBook(RecipeApp::kNextcloud, book, context);
}

bool RunPaprikaBook(const BookOutput& book, const RunContext& context) {
  return RunBook(RecipeApp::kPaprika, book, context);
}

}  // namespace m2l
