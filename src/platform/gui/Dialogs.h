#pragma once

#include <memory>
#include <optional>
#include <string>

class QFileDialog;

namespace m2l {

// The recipe choice: a modal open-file dialog. Paths are the operating
// system's bytes. Tests give a scripted one.
class OpenFileDialog {
 public:
  virtual ~OpenFileDialog() = default;
  // The chosen file, or nullopt when the user cancelled.
  virtual std::optional<std::string> Execute() = 0;
};

// The output-folder choice: a modal folder dialog limited to file-system
// folders. Tests give a scripted one.
class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // The chosen folder (as the dialog gives it, with or without a final "/"),
  // or nullopt when the user cancelled or the dialog could not be shown.
  virtual std::optional<std::string> SelectDirectory(const std::string& instruction) = 0;
};

// Qt's file dialog, application-modal. One filter entry "description
// (patterns)"; the default suffix is added to a typed name without one; a
// typed name of a file that does not exist is accepted; the dialog starts
// on the file chosen last within the run.
class QtOpenFileDialog : public OpenFileDialog {
 public:
  QtOpenFileDialog(std::string title, std::string filter, std::string default_suffix);
  ~QtOpenFileDialog() override;
  std::optional<std::string> Execute() override;

 private:
  std::string title_;
  std::string filter_;
  std::string default_suffix_;
  std::string last_chosen_;
  std::unique_ptr<QFileDialog> dialog_;
};

// Qt's own folder dialog (the same on every desktop), application-modal,
// with the instruction as its title, showing folders only. It opens at
// start_folder (the desktop folder) with nothing selected; confirming while
// nothing is chosen (no folder selected or typed, and the dialog still at
// its start folder) counts as cancelling, so that Return pressed at once
// changes nothing.
class QtFolderChooser : public FolderChooser {
 public:
  explicit QtFolderChooser(std::string start_folder) : start_folder_(std::move(start_folder)) {}
  std::optional<std::string> SelectDirectory(const std::string& instruction) override;

 private:
  std::string start_folder_;
};

}  // namespace m2l
