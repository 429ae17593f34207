#pragma once

#include <QEvent>
#include <string>
#include <vector>

class QMimeData;

namespace m2l {

// The local files of a drop, in the order the drop gives them, as the
// operating system's bytes, whole (no length limit). Items that are not
// local files are skipped.
std::vector<std::string> LocalDroppedPaths(const QMimeData& data);

// Carries the paths of one drop from the drop event, which runs while the
// dragging program waits, to a posted event that runs after the drag has
// ended, as the system's own drop message does.
class DroppedFilesEvent : public QEvent {
 public:
  explicit DroppedFilesEvent(std::vector<std::string> paths);
  static QEvent::Type Kind();
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

}  // namespace m2l
