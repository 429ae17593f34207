#pragma once

#include <QFont>
#include <QWidget>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLineRoute.h"
#include "app/WindowSettings.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "platform/PathShortening.h"
#include "platform/SettingsLocation.h"
#include "platform/StringList.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ErrorBox.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace m2l {

class TRecipeManagement;

// The application title: the caption of the error boxes.
inline constexpr char kApplicationTitle[] = "ミレルのレシピｔｏＬｅｋｔｏ";

// The window's font: "ＭＳ Ｐゴシック" at 12 pixels, or a Japanese Gothic with
// the same metrics (IPAPGothic) where it is missing.
QFont WindowFont();

// The services the window is given; tests give scripted ones. All must
// outlive the window.
struct FormServices {
  ErrorBox& error_box;
  OpenFileDialog& open_dialog;
  FolderChooser& folder_chooser;
  // Measures the output folder for Edit1, in the window's font.
  const TextWidthMeasure& width_measure;
  SettingsLocation settings;
  const Clock& clock;
  // Receives the lines about files: the command-line route's line when it
  // does not convert, and a refused settings file's.
  std::ostream& log;
  // Asks the application to end its run loop.
  std::function<void()> request_end;
};

// A bevel drawn as one etched line along its top edge.
class TBevel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The program's one window: its components, the three conversion routes
// (command line, dropped files, the recipe button), the settings and the
// output-folder choice. Sizes and positions are Qt's device-independent
// pixels. Every event handler runs inside RunGuarded with the error box.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and its components; FormCreate is the caller's next
  // step. command_line_argument is the first argument's bytes, "" for none.
  TForm1(FormServices services, std::string command_line_argument);
  ~TForm1() override;

  // Start-up: LoadSettings, the command-line route (an error there is shown
  // and start-up goes on), then drops are accepted and DroppedFiles made.
  void FormCreate();
  // Exit, after the run loop: frees DroppedFiles, then SaveSettings.
  void FormDestroy();
  // 0, or 1 when the command line named a recipe file that was not
  // converted.
  int ExitStatus() const;

  void LoadSettings();
  // Raises EProfileWriteError when the file cannot be written.
  void SaveSettings();
  void SpeedButton1Click();
  // Raises Exception for a chosen folder holding CR or LF, which the
  // settings file cannot keep; the output folder then stays.
  void SpeedButton2Click();
  void Timer1Timer();
  void WMDropFiles(const std::vector<std::string>& paths);
  // Raises on the first failure; skips what is not a recipe file.
  void ConvertFileList(const StringList& paths);
  // One conversion with the compression choice CheckBox1 has now.
  // keep: the inputs of this route, which the output may not replace.
  void ConvertRecipe(const TRecipeManagement& recipe, const std::string& output_path,
                     const ProtectedFiles& keep);

  TBevel* Bevel1;
  QLabel* Label1;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QLabel* Image2;
  QLabel* Image1;
  QLabel* Image3;
  QLineEdit* Edit1;
  QCheckBox* CheckBox1;
  QTimer* Timer1;
  OpenFileDialog& OpenDialog1;

  std::string OutputFolder;
  // Made by FormCreate; the paths of the last drop.
  std::unique_ptr<StringList> DroppedFiles;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void customEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CommandLineRoute();
  void ShowOutputFolder();
  void Guarded(const std::function<void()>& handler);

  FormServices services_;
  SettingsStore settings_store_;
  std::string command_line_argument_;
  CommandLineOutcome command_line_outcome_ = CommandLineOutcome::kNoRecipeArgument;
  bool shown_before_ = false;
};

}  // namespace m2l
