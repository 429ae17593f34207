#pragma once

#include <QEvent>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace m2l {

// The local files of a drop, in the order the drop gives them, as the
// operating system's bytes, whole (no length limit), from the drop's
// text/uri-list bytes (never through a QString). Items that are not local
// files are skipped.
std::vector<std::string> LocalDroppedPaths(const QMimeData& data);

// The lines of a text/uri-list (comments "#..." and blank lines skipped) that
// are local file URLs, as paths.
std::vector<std::string> LocalPathsOfUriList(std::string_view list);

// The path of a file URL, percent-decoded to its bytes: "file:///p",
// "file://localhost/p" (host letters in any case) or "file:/p". nullopt for
// another scheme, another host, a relative path or a NUL byte.
std::optional<std::string> LocalPathOfFileUrl(std::string_view url);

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
