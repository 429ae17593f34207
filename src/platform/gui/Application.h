#pragma once

#include <QApplication>
#include <QTranslator>
#include <memory>
#include <string>

#include "platform/gui/ErrorBox.h"

namespace m2l {

// True when the environment names a screen: DISPLAY or WAYLAND_DISPLAY is
// set and not empty.
bool ScreenAvailable();

// The application object of the window program: Qt's application (on the
// offscreen platform when there is no screen, so that the window can still
// be built), its title, the standard error box, the run loop and the end
// request. Qt's own dialog texts are Japanese, like the rest of the window.
class Application {
 public:
  // argc and argv go to Qt, which removes its own options from them: read
  // the program's own arguments before.
  Application(int& argc, char** argv, std::string title);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  bool HasScreen() const { return has_screen_; }
  const std::string& Title() const { return title_; }
  // A message box with a screen; one line on standard error without.
  ErrorBox& StandardErrorBox() { return *error_box_; }

  // Ends the run loop as soon as it runs; before Run this makes Run return
  // after the events already posted.
  void RequestEnd();
  // Runs the loop until the end is requested or the last window closes.
  int Run();

 private:
  bool has_screen_;
  std::string title_;
  QApplication qt_;
  QTranslator qt_translation_;
  std::unique_ptr<ErrorBox> error_box_;
};

}  // namespace m2l
