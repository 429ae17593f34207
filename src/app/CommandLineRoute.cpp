/*
 * Converts one recipe named on the command line and turns what happens into log lines and an
 * outcome. CommandLineRoute loads and writes the recipe with settings it is given;
 * RunWithoutScreen wraps it between loading and saving those settings and reduces the outcome to
 * an exit status. A file rejected by the loader comes back as an outcome, while exceptions are
 * logged once and passed on.
 */
#include "app/CommandLineRoute.h"

#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "app/WindowSettings.h"
#include "convert/OutputFormat.h"
#include "convert/RecipePaths.h"
#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/Paths.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
CommandLineOutcome CommandLineRoute(const std::string& argument, const WindowSettings& settings,
                                    const Clock& clock, std::ostream& log, std::string* about,
                                    ThreadPool* pool) {
  if (!IsRecipeFile(argument)) return CommandLineOutcome::kNoRecipeArgument;
  // The file the next error is about: the recipe, then its output.
  std::string current = argument;
  try {
    TRecipeManagement recipe;
    LoadFailure reason;
    if (!recipe.LoadFromFile(argument, &reason, pool)) {
      const char* what = reason.Damaged() ? Tr("damaged recipe file, nothing written")
                                          : Tr("not a recipe file, nothing written");
      log << FileLine(kProgramName, argument, what, reason.detail) << '\n' << std::flush;
      return CommandLineOutcome::kNotConverted;
    }
    // Assigned before writing starts, so that later exceptions are reported against the output,
    // not the recipe.
    current = FolderWithDelimiter(argument) + OutputFileName(argument, settings.format->extension);
    const ProtectedFiles keep = ProtectedFiles::OfExisting({argument});
    const WriteSettings write{settings.compressed};
    settings.format->write_recipe({recipe, argument, current, write, clock, &keep, pool});
    return CommandLineOutcome::kConverted;
  } catch (const std::exception& error) {
    log << ErrorLine(kProgramName, current, error) << '\n' << std::flush;
    if (about) *about = current;
    throw;
  }
}

int RunWithoutScreen(const std::string& argument, const SettingsLocation& location,
                     const Clock& clock, std::ostream& err, ThreadPool* pool) {
  // Tested before the store is made, so this exit neither reads nor writes the settings.
  if (!IsRecipeFile(argument)) {
    err << kProgramName << ": "
        << ToLocaleCharset(Tr("needs a screen (no display can be opened); rci2prc converts "
                              "recipe files without one"))
        << '\n'
        << std::flush;
    return 1;
  }
  SettingsStore store(location, err);
  const WindowSettings settings = store.Load();
  // Stays in force when the route throws, giving exit status 1.
  CommandLineOutcome outcome = CommandLineOutcome::kNotConverted;
  try {
    outcome = CommandLineRoute(argument, settings, clock, err, nullptr, pool);
  } catch (const std::exception&) {
    // The route has written its line.
  }
  // Runs even after a failed conversion; a failed save is logged but leaves the exit status as the
  // conversion set it.
  try {
    store.Save(settings);
  } catch (const std::exception& error) {
    err << ErrorLine(kProgramName, location.settings_file, error) << '\n' << std::flush;
  }
  return outcome == CommandLineOutcome::kConverted ? 0 : 1;
}

}  // namespace m2l
