#pragma once

#include <iosfwd>
#include <string>

#include "app/WindowSettings.h"
#include "platform/Clock.h"
#include "platform/SettingsLocation.h"

namespace m2l {

class ThreadPool;

// The name every line of the window program on standard error begins with.
inline constexpr char kProgramName[] = "mirel2lekto";

enum class CommandLineOutcome {
  kNoRecipeArgument,  // the argument is no recipe file name: nothing to do
  kConverted,
  kNotConverted,
};

// The command-line route, the same with a screen and without: when argument
// names a recipe file, loads it and writes it beside itself in the stored
// format (the argument's folder part as it is spelled, then the output name
// with the format's extension), with the compression choice given. A file
// that is not a recipe file or is damaged writes nothing and gets one line
// on log. An error (the file cannot be opened, the output cannot be
// written) gets its line on log and is raised again, for the error box,
// with the file it is about in *about (when given); the outcome is then
// kNotConverted. A long document is made on the pool when one is given.
CommandLineOutcome CommandLineRoute(const std::string& argument, const WindowSettings& settings,
                                    const Clock& clock, std::ostream& log,
                                    std::string* about = nullptr, ThreadPool* pool = nullptr);

// The program's run on a machine where no screen can be opened, without Qt's
// application, platform, fonts or window: the settings are read, the
// command-line route runs, and the settings are written, every problem a
// line on err. Without a recipe argument it says that a screen is needed.
// Returns the exit status: 0 when the argument was converted, else 1.
int RunWithoutScreen(const std::string& argument, const SettingsLocation& location,
                     const Clock& clock, std::ostream& err, ThreadPool* pool = nullptr);

}  // namespace m2l
