#include "platform/gui/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <cstdlib>

namespace m2l {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Decided before Qt starts, because the platform is chosen when the Qt
// application object is built.
bool PrepareScreen() {
  bool screen = ScreenAvailable();
  if (!screen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return screen;
}

}  // namespace

bool ScreenAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

Application::Application(int& argc, char** argv, std::string title)
    : has_screen_(PrepareScreen()), title_(std::move(title)), qt_(argc, argv) {
  // The title is kept here rather than as Qt's display name, which Qt would
  // append to the window's own caption.
  QCoreApplication::setApplicationName(QStringLiteral("mirel2lekto"));
  QGuiApplication::setDesktopFileName(QStringLiteral("mirel2lekto"));
  if (qt_translation_.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                           QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qt_translation_);
  }
  if (has_screen_) {
    error_box_ = std::make_unique<MessageErrorBox>(title_);
  } else {
    error_box_ = std::make_unique<StreamErrorBox>();
  }
}

Application::~Application() = default;

void Application::RequestEnd() {
  // Queued: quit() does nothing while no loop runs, and the command-line
  // route asks for the end before the loop starts.
  QMetaObject::invokeMethod(&qt_, &QCoreApplication::quit, Qt::QueuedConnection);
}

int Application::Run() { return QCoreApplication::exec(); }

}  // namespace m2l
