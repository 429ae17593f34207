#include "platform/gui/Dialogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QString>

#include "platform/OwnedHandles.h"

namespace m2l {
namespace {

std::string OsBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name Qt shows as name, when there is exactly one.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& name) {
  FolderHandle listing(folder.empty() ? "/" : folder);
  if (!listing.IsOpen()) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = listing.Next()) {
    if (QFile::decodeName(entry->d_name) == name && ++matches == 1) found = entry->d_name;
  }
  return matches == 1 ? found : std::nullopt;
}

// Qt decodes file names as UTF-8 and shows a name that is not valid UTF-8
// (a Shift-JIS name from a Japanese archive) with replacement characters, so
// that encoding the chosen path again gives other bytes. Each part of the
// path that does not exist as encoded is looked up among its folder's
// entries by the name Qt shows for it; a name shown so for exactly one entry
// is that entry's bytes.
std::string OsPathOf(const QString& path) {
  const std::string encoded = OsBytes(path);
  if (!path.contains(QChar::ReplacementCharacter) || Exists(encoded)) return encoded;
  std::string resolved;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) resolved += '/';
    if (parts[i].isEmpty()) continue;
    const std::string as_encoded = resolved + OsBytes(parts[i]);
    if (!parts[i].contains(QChar::ReplacementCharacter) || Exists(as_encoded)) {
      resolved = as_encoded;
    } else if (auto entry = EntryShownAs(resolved, parts[i])) {
      resolved += *entry;
    } else {
      resolved = as_encoded;
    }
  }
  return resolved;
}

QString FromOsBytes(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// Qt's folder dialog gives its current folder when it is confirmed with
// nothing selected: the folder it was opened at, unless the user went
// elsewhere.
bool NothingChosen(const QFileDialog& dialog, const QString& start) {
  if (QDir(dialog.directory()).absolutePath() != QDir(start).absolutePath()) return false;
  if (const auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name && !name->text().isEmpty()) {
    return false;
  }
  // The dialog's two views of the folder's contents (not its side bar,
  // which marks the current folder when it lists it).
  for (const QString& name : {QStringLiteral("listView"), QStringLiteral("treeView")}) {
    const auto* view = dialog.findChild<QAbstractItemView*>(name);
    if (view && view->selectionModel() && view->selectionModel()->hasSelection()) return false;
  }
  return true;
}

}  // namespace

QtOpenFileDialog::QtOpenFileDialog(std::string title, std::string filter,
                                   std::string default_suffix)
    : title_(std::move(title)),
      filter_(std::move(filter)),
      default_suffix_(std::move(default_suffix)) {}

QtOpenFileDialog::~QtOpenFileDialog() = default;

std::optional<std::string> QtOpenFileDialog::Execute() {
  // An instance, not the static helper: only an instance has a default
  // suffix, and keeping it keeps the folder and the file of the last choice.
  if (!dialog_) {
    dialog_ = std::make_unique<QFileDialog>(nullptr, QString::fromStdString(title_));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_->setFileMode(QFileDialog::AnyFile);
    dialog_->setNameFilter(QString::fromStdString(filter_));
    dialog_->setDefaultSuffix(QString::fromStdString(default_suffix_));
  }
  if (!last_chosen_.empty()) dialog_->selectFile(FromOsBytes(last_chosen_));
  if (dialog_->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog_->selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  last_chosen_ = OsPathOf(chosen.front());
  return last_chosen_;
}

std::optional<std::string> QtFolderChooser::SelectDirectory(const std::string& instruction) {
  const QString start = FromOsBytes(start_folder_);
  QFileDialog dialog(nullptr, QString::fromStdString(instruction), start);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (NothingChosen(dialog, start)) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return OsPathOf(chosen.front());
}

}  // namespace m2l
