#include "platform/gui/DropHandling.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace m2l {

std::vector<std::string> LocalDroppedPaths(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

DroppedFilesEvent::DroppedFilesEvent(std::vector<std::string> paths)
    : QEvent(Kind()), paths_(std::move(paths)) {}

QEvent::Type DroppedFilesEvent::Kind() {
  static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
  return kind;
}

}  // namespace m2l
