#pragma once

#include <QApplication>
#include <QTranslator>
#include <memory>
#include <string>

#include "platform/gui/ErrorBox.h"

namespace m2l {

// The application object of the window program, made only where a screen
// can be opened (ChooseScreenPlatform): Qt's application on that platform,
// its title, the standard error box, the run loop and the end request. Qt's
// own dialog texts are Japanese, like the rest of the window.
class Application {
 public:
  // platform is what ChooseScreenPlatform gave ("" for Qt's own choice).
  // Should the screen fail to open all the same (a server that answers but
  // refuses us), Qt falls back to its offscreen platform, HasScreen says so,
  // and Qt's messages while it started are not shown. argc and argv go to
  // Qt, which removes its own options from them: read the program's own
  // arguments before.
  Application(int& argc, char** argv, std::string title, const std::string& platform);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  bool HasScreen() const { return has_screen_; }
  const std::string& Title() const { return title_; }
  // A modal message box.
  ErrorBox& StandardErrorBox() { return error_box_; }

  // Ends the run loop as soon as it runs; before Run this makes Run return
  // after the events already posted.
  void RequestEnd();
  // Runs the loop until the end is requested or the last window closes.
  int Run();

 private:
  std::string title_;
  std::string start_messages_;  // before qt_, which fills it
  std::unique_ptr<QApplication> qt_;
  bool has_screen_ = false;
  QTranslator qt_translation_;
  MessageErrorBox error_box_;
};

}  // namespace m2l
