#pragma once

#include <QFont>
#include <QWidget>
#include <atomic>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CommandLineRoute.h"
#include "app/RouteReport.h"
#include "app/RouteWorker.h"
#include "app/WindowRoutes.h"
#include "app/WindowSettings.h"
#include "platform/Clock.h"
#include "platform/PathShortening.h"
#include "platform/SafeFile.h"
#include "platform/SettingsLocation.h"
#include "platform/StringList.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ErrorBox.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QTreeWidget;
class QLineEdit;
class QTimer;
class QToolButton;

namespace m2l {

class ThreadPool;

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
  // Called on the conversion thread before each input is loaded, with the
  // flag that tells the route to end; tests hold a conversion there. May be
  // empty.
  std::function<void(const std::string& input, const std::atomic<bool>& stop)> before_file = {};
  // The program's pool, on which the routes split a long document's or a
  // book's work; null: on the calling thread.
  ThreadPool* pool = nullptr;
};

// The list of the last route's files: each input with its output, or with
// why nothing was written.
class RouteList : public QWidget {
 public:
  explicit RouteList(QWidget* parent);
  void Show(const RouteReport& report);
  QTreeWidget* Files;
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
// The drop and recipe-button routes run on the window's conversion thread,
// one after another in the order they were asked for; the status line shows
// their progress and result.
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
  // Exit, after the run loop: the route in progress ends after its current
  // file and the queued ones are dropped; then frees DroppedFiles and calls
  // SaveSettings.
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
  // Queues the drop route over paths.
  void ConvertFileList(const StringList& paths);
  // Shows the list of the last route's files.
  void ShowRouteList();
  // The routes asked for and not yet ended (queued, running, or ended on
  // the conversion thread with their result not yet shown).
  int RoutesPending() const { return routes_pending_; }
  // The choices a route starting now takes.
  RouteChoices CurrentChoices() const;
  const OutputFormat& ChosenFormat() const;

  TBevel* Bevel1;
  QLabel* Label1;
  QToolButton* SpeedButton1;
  QToolButton* SpeedButton2;
  QLabel* Image2;
  QLabel* Image1;
  QLabel* Image3;
  QLineEdit* Edit1;
  QCheckBox* CheckBox1;
  QLabel* Label2;
  QComboBox* ComboBox1;
  QLabel* StatusLine;
  QToolButton* SpeedButton3;
  QTimer* Timer1;
  OpenFileDialog& OpenDialog1;

  std::string OutputFolder;
  // Made by FormCreate; the paths of the last drop.
  std::unique_ptr<StringList> DroppedFiles;
  // The last route's result, which the status line sums up.
  RouteReport LastRoute;
  RouteList* RouteList1;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void customEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Route = std::function<RouteReport(
      const RouteChoices& choices, const std::atomic<bool>& stop, const RouteObserver& observer)>;

  void CommandLineRoute();
  void ShowOutputFolder();
  void Guarded(const std::function<void()>& handler);
  void QueueRoute(Route route);
  void RouteEnded(const RouteReport& report);
  void ShowError(const RouteError& error);
  void KeepChoices();

  FormServices services_;
  SettingsStore settings_store_;
  std::string command_line_argument_;
  CommandLineOutcome command_line_outcome_ = CommandLineOutcome::kNoRecipeArgument;
  bool shown_before_ = false;
  int routes_pending_ = 0;
  // The choices as the widgets hold them, for the conversion thread.
  mutable std::mutex choices_mutex_;
  RouteChoices choices_;
  // Last, so that it stops before the rest of the window goes.
  RouteWorker worker_;
};

}  // namespace m2l
