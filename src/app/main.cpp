#include <QIcon>
#include <exception>
#include <iostream>
#include <string>

#include "app/MainForm.h"
#include "convert/Conversion.h"
#include "platform/Clock.h"
#include "platform/SettingsLocation.h"
#include "platform/StandardDescriptors.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontTextWidth.h"

namespace {

int Run(int& argc, char** argv) {
  // The first argument's bytes as they stand: Qt removes its own options from
  // argv and decodes the rest with loss.
  const std::string argument = argc > 1 ? argv[1] : "";

  // Without a screen only the command-line route can do anything; the window
  // would wait for ever for input that cannot come.
  if (!m2l::ScreenAvailable() && !m2l::IsRecipeFile(argument)) {
    std::cerr << "mirel2lekto: needs a screen (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "rci2prc converts recipe files without one\n";
    return 1;
  }

  m2l::Application app(argc, argv, m2l::kApplicationTitle);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mirel2lekto.png")));

  m2l::QtOpenFileDialog open_dialog("レシピ選択", "レシピファイル(*.rci)", "rci");
  m2l::QtFolderChooser folder_chooser;
  const m2l::FontTextWidth width(m2l::WindowFont());
  const m2l::SystemClock clock;
  m2l::ErrorBox& error_box = app.StandardErrorBox();

  m2l::TForm1 form(
      {
          .error_box = error_box,
          .open_dialog = open_dialog,
          .folder_chooser = folder_chooser,
          .width_measure = width,
          .settings =
              m2l::FindSettingsLocation(m2l::ExecutablePath(), m2l::UserFoldersFromEnvironment()),
          .clock = clock,
          .log = std::cerr,
          .request_end = [&app] { app.RequestEnd(); },
      },
      argument);
  m2l::RunGuarded(error_box, [&form] { form.FormCreate(); });
  // Without a screen nobody could close the window: the program ends after
  // the command-line route, also when that route raised.
  if (!app.HasScreen()) app.RequestEnd();
  form.show();
  app.Run();
  // After the loop and before the window and the application go, inside the
  // guard: a C++ destructor must not raise.
  m2l::RunGuarded(error_box, [&form] { form.FormDestroy(); });
  return form.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  m2l::EnsureStandardDescriptors();
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "mirel2lekto: " << error.what() << '\n';
    return 1;
  }
}
