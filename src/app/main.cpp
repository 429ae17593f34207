#include <QIcon>
#include <cerrno>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/CommandLineRoute.h"
#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/ProcessorCount.h"
#include "platform/SettingsLocation.h"
#include "platform/StandardDescriptors.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontTextWidth.h"
#include "platform/gui/ScreenAccess.h"

namespace {

// TRANSLATORS: the usage of the window program, one paragraph at a time;
// the option names and RECIPE.rci stay as they are.
std::string Usage() {
  return std::string(m2l::Tr("Usage: mirel2lekto [RECIPE.rci]\n"
                             "Converts Mirel recipe files (.rci) into PalmDoc e-books (.prc) for "
                             "Lekto\nor into EPUB publications (.epub).\n")) +
         "\n" +
         m2l::Tr(
             "Without an argument the window opens: drop recipe files or folders on it, or\n"
             "choose one with its button; the outputs go to the output folder shown in the\n"
             "window, in the format chosen there. With a recipe file (its name ending in\n"
             ".rci) the file is converted beside itself, in that format, and the program\n"
             "ends: exit status 0 when it was converted, 1 when not, with one line on\n"
             "standard error saying why. This works without a screen too; the window\n"
             "needs one.\n") +
         "\n" +
         m2l::Tr(
             "  --help     show this text and end\n"
             "  --version  show the version and end\n") +
         "\n" + m2l::Tr("rci2prc converts many files and folders at once, without a window.\n");
}

// Writes text to standard output; a failed write is an error (exit 1), as
// it is for every other tool.
int PrintToStandardOutput(std::string_view text) {
  if (m2l::WriteStandardOutput(text)) return 0;
  const int error = errno;
  std::cerr << m2l::kProgramName << ": "
            << m2l::ToLocaleCharset(
                   m2l::Format(m2l::Tr("standard output: %s"), {m2l::ErrnoReason(error)}))
            << '\n';
  return 1;
}

int RunWithScreen(int& argc, char** argv, const std::string& argument,
                  const m2l::SettingsLocation& settings, const std::string& platform,
                  const m2l::UserFolders& user, const m2l::Clock& clock, m2l::ThreadPool& pool) {
  m2l::Application app(argc, argv, m2l::kApplicationTitle, platform);
  // The display answered but Qt could not open it: as with no screen at all.
  if (!app.HasScreen()) return m2l::RunWithoutScreen(argument, settings, clock, std::cerr, &pool);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mirel2lekto.png")));

  m2l::QtOpenFileDialog open_dialog("レシピ選択", "レシピファイル(*.rci)", "rci");
  m2l::QtFolderChooser folder_chooser(m2l::DesktopFolder(user));
  const m2l::FontTextWidth width(m2l::WindowFont());
  m2l::ErrorBox& error_box = app.StandardErrorBox();

  m2l::TForm1 form(
      {
          .error_box = error_box,
          .open_dialog = open_dialog,
          .folder_chooser = folder_chooser,
          .width_measure = width,
          .settings = settings,
          .clock = clock,
          .log = std::cerr,
          .request_end = [&app] { app.RequestEnd(); },
          .pool = &pool,
      },
      argument);
  m2l::RunGuarded(error_box, [&form] { form.FormCreate(); });
  form.show();
  app.Run();
  // After the loop and before the window and the application go, inside the
  // guard: a C++ destructor must not raise.
  m2l::RunGuarded(error_box, [&form] { form.FormDestroy(); });
  return form.ExitStatus();
}

int Run(int& argc, char** argv) {
  // The first argument's bytes as they stand: Qt removes its own options from
  // argv and decodes the rest with loss.
  const std::string argument = argc > 1 ? argv[1] : "";
  // Neither name ends in .rci, so no route is taken from anyone.
  if (argument == "--help") return PrintToStandardOutput(m2l::ToLocaleCharset(Usage()));
  if (argument == "--version") return PrintToStandardOutput("mirel2lekto " M2L_VERSION "\n");

  const std::string executable = m2l::ExecutablePath();
  const m2l::UserFolders user = m2l::UserFoldersFromEnvironment();
  const m2l::SettingsLocation settings = m2l::FindSettingsLocation(
      executable, user, m2l::IsInstalled(executable, M2L_INSTALLED_MARKER));
  // The window program has no usage error to give: it says why it uses the
  // clock and goes on.
  if (const auto bad = m2l::InvalidSourceDateEpoch()) {
    std::cerr << m2l::FileLine(m2l::kProgramName, "SOURCE_DATE_EPOCH=" + *bad,
                               m2l::Tr("ignored, not a number of seconds from 1970 to the end of "
                                       "9999 UTC; the clock's time is used"),
                               {})
              << '\n';
  }
  const m2l::SystemClock clock;
  // The program's one pool; its threads start with the first long document.
  m2l::ThreadPool pool(m2l::UsableProcessors());

  // Decided before Qt starts: without a screen the command-line route runs
  // with no Qt application, platform, fonts or window, and an unusable
  // display (set, but no server answers) counts as none.
  const std::optional<std::string> platform =
      m2l::ChooseScreenPlatform(m2l::ScreenEnvironmentFromProcess());
  if (!platform) return m2l::RunWithoutScreen(argument, settings, clock, std::cerr, &pool);
  return RunWithScreen(argc, argv, argument, settings, *platform, user, clock, pool);
}

}  // namespace

int main(int argc, char** argv) {
  m2l::EnsureStandardDescriptors();
  m2l::InitTranslation();
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << m2l::ErrorLine(m2l::kProgramName, error) << '\n';
    return 1;
  }
}
