#include "platform/gui/Application.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace m2l {
namespace {

// Collects Qt's messages while the application object is made.
std::string* collected_messages = nullptr;

void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (collected_messages) *collected_messages += message.toStdString() + "\n";
}

// The platform list for Qt: the one chosen, then offscreen, which Qt takes
// when the first cannot start (a server that answers but refuses us), so
// that the program can still end instead of aborting.
std::string PlatformList(const std::string& platform) {
  return (platform.empty() ? std::string("wayland;xcb") : platform) + ";offscreen";
}

std::unique_ptr<QApplication> MakeQt(int& argc, char** argv, const std::string& platform,
                                     std::string& messages) {
  setenv("QT_QPA_PLATFORM", PlatformList(platform).c_str(), 1);
  // A display server that closes the connection at once would otherwise end
  // the program with SIGPIPE on the first write; ignored, the write fails
  // and Qt takes the next platform.
  ::signal(SIGPIPE, SIG_IGN);
  collected_messages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
  auto qt = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  collected_messages = nullptr;
  return qt;
}

}  // namespace

Application::Application(int& argc, char** argv, std::string title, const std::string& platform)
    : title_(std::move(title)),
      qt_(MakeQt(argc, argv, platform, start_messages_)),
      error_box_(title_) {
  has_screen_ = QGuiApplication::platformName() != QStringLiteral("offscreen");
  // Started well, what Qt said on the way is for the terminal as usual.
  // Otherwise the program goes on as without a screen, where its own line
  // is the only one.
  if (has_screen_ && !start_messages_.empty()) std::fputs(start_messages_.c_str(), stderr);
  // The title is kept here rather than as Qt's display name, which Qt would
  // append to the window's own caption.
  QCoreApplication::setApplicationName(QStringLiteral("mirel2lekto"));
  QGuiApplication::setDesktopFileName(QStringLiteral("mirel2lekto"));
  if (qt_translation_.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                           QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qt_translation_);
  }
}

Application::~Application() = default;

void Application::RequestEnd() {
  // Queued: quit() does nothing while no loop runs, and the command-line
  // route asks for the end before the loop starts.
  QMetaObject::invokeMethod(qt_.get(), &QCoreApplication::quit, Qt::QueuedConnection);
}

int Application::Run() { return QCoreApplication::exec(); }

}  // namespace m2l
