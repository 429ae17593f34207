#include "platform/gui/Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QString>

namespace m2l {
namespace {

std::string OsBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromOsBytes(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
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
  last_chosen_ = OsBytes(chosen.front());
  return last_chosen_;
}

std::optional<std::string> QtFolderChooser::SelectDirectory(const std::string& instruction) {
  const QString folder = QFileDialog::getExistingDirectory(
      nullptr, QString::fromStdString(instruction), QString(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return OsBytes(folder);
}

}  // namespace m2l
