#include "app/MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <ostream>

#include "convert/RecipePaths.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/Translation.h"
#include "platform/gui/DropHandling.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

constexpr int kClientWidth = 280;
// The system's 107 pixels, and below them the status line's row.
constexpr int kClientHeight = 132;
constexpr int kFontPixels = 12;

// Edit1's width, against which the output folder is shortened.
constexpr int kEdit1Width = 225;

// The animation: Image3 steps right from the right edge of Image1 to the
// left edge of Image2 and starts again.
constexpr int kTimerInterval = 200;  // ms
constexpr int kAnimationStep = 8;
constexpr int kAnimationStart = 40;
constexpr int kAnimationLastLeft = 128;

constexpr char kOutputFolderInstruction[] = "出力先";
// The settings file keeps one value a line: a folder whose name holds a line
// break cannot be stored.
constexpr char kFolderWithLineBreak[] = "フォルダ名に改行が含まれているため、出力先にできません。";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString FromOsBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The picture at its size in device-independent pixels; QIcon takes the
// twice-sized file beside it ("name@2x.png") on a screen that needs it.
QPixmap Picture(const QString& path, QSize size, qreal pixel_ratio) {
  return QIcon(path).pixmap(size, pixel_ratio);
}

QLabel* MakeImage(QWidget* parent, const char* name, const QString& picture, QRect geometry) {
  auto* image = new QLabel(parent);
  image->setObjectName(name);
  image->setPixmap(Picture(picture, geometry.size(), parent->devicePixelRatioF()));
  image->setGeometry(geometry);
  return image;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& caption,
                             QRect geometry) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(geometry);
  return button;
}

// The glyph bitmap holds the normal and the disabled picture side by side.
QIcon GlyphIcon(const QString& path, qreal pixel_ratio) {
  const QPixmap both = Picture(path, {32, 16}, pixel_ratio);
  const int width = both.width() / 2;
  QIcon icon;
  for (auto [left, mode] : {std::pair{0, QIcon::Normal}, std::pair{width, QIcon::Disabled}}) {
    QPixmap half = both.copy(left, 0, width, both.height());
    half.setDevicePixelRatio(both.devicePixelRatio());
    icon.addPixmap(half, mode);
  }
  return icon;
}

QTreeWidgetItem* ListItem(const RouteFile& file) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, FromOsBytes(file.input));
  item->setText(1,
                file.output.empty() ? QString::fromStdString(file.why) : FromOsBytes(file.output));
  return item;
}

}  // namespace

QFont WindowFont() {
  // fontconfig maps the first two names to a Latin font whose kanji come from
  // a fixed-width fallback; naming the metric-compatible Japanese Gothic
  // ourselves keeps the widths right.
  QFont font;
  font.setFamilies({Text("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), Text("IPA Pゴシック")});
  font.setPixelSize(kFontPixels);
  return font;
}

RouteList::RouteList(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setObjectName("RouteList1");
  setWindowTitle(Text("変換の結果"));
  Files = new QTreeWidget(this);
  Files->setObjectName("Files");
  Files->setColumnCount(2);
  Files->setHeaderLabels({Text("ファイル"), Text("出力または理由")});
  Files->setRootIsDecorated(false);
  Files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Files);
  resize(520, 240);
}

void RouteList::Show(const RouteReport& report) {
  Files->clear();
  // All at once: the columns are sized to their contents once, not per row.
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(report.files.size()));
  for (const RouteFile& file : report.files) items.append(ListItem(file));
  Files->addTopLevelItems(items);
}

void TBevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 1, width() - 1, 1);
}

TForm1::TForm1(FormServices services, std::string command_line_argument)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      OpenDialog1(services.open_dialog),
      services_(std::move(services)),
      settings_store_(services_.settings, services_.log),
      command_line_argument_(std::move(command_line_argument)) {
  setObjectName("Form1");
  setWindowTitle(Text("ミレルのレシピ　ｔｏ　Ｌｅｋｔｏ"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont());
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  // Creation order is painting order, as the table of components gives it.
  Bevel1 = new TBevel(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(8, 40, 265, 42);
  Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);

  Label1 = new QLabel(Text("出力先："), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 48, 42, 12);

  SpeedButton1 = MakeSpeedButton(this, "SpeedButton1", Text("レシピ選択"), {184, 16, 87, 22});
  SpeedButton1->setIcon(GlyphIcon(QStringLiteral(":/icons/glyph.png"), devicePixelRatioF()));
  SpeedButton1->setToolTip(Text("変換するレシピファイルを選びます"));
  SpeedButton1->setIconSize({16, 16});
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SpeedButton2 = MakeSpeedButton(this, "SpeedButton2", QStringLiteral("..."), {240, 64, 23, 22});
  SpeedButton2->setToolTip(Text("出力先のフォルダーを選びます"));

  Image2 = MakeImage(this, "Image2", QStringLiteral(":/icons/reader.png"), {144, 4, 32, 32});
  Image1 = MakeImage(this, "Image1", QStringLiteral(":/icons/recipe.png"), {8, 4, 32, 32});
  Image3 = MakeImage(this, "Image3", QStringLiteral(":/icons/page.png"), {40, 12, 16, 16});

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  // A line edit takes drops of its own, and Qt's drag then stays with it:
  // files dropped on the folder box must reach the window.
  Edit1->setAcceptDrops(false);
  Edit1->setGeometry(16, 64, kEdit1Width, 20);

  CheckBox1 = new QCheckBox(Text("圧縮する"), this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox1->setGeometry(16, 88, 73, 17);
  CheckBox1->setToolTip(Text("Lekto (.prc) の本文を圧縮します（EPUB には関係しません）"));

  Label2 = new QLabel(Text("形式："), this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(104, 90, 36, 13);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // Each entry's data is the format's name in the table of formats.
  ComboBox1->addItem(Text("Lekto (.prc)"), QStringLiteral("prc"));
  ComboBox1->addItem(Text("EPUB (.epub)"), QStringLiteral("epub"));
  ComboBox1->setGeometry(140, 86, 116, 20);
  ComboBox1->setToolTip(
      Text("書き出す電子書籍の形式を選びます。EPUB は写真入りで、スマートフォンでも読めます"));
  Label2->setBuddy(ComboBox1);
  QWidget::setTabOrder(Edit1, CheckBox1);
  QWidget::setTabOrder(CheckBox1, ComboBox1);

  StatusLine = new QLabel(Text(IdleStatusText().c_str()), this);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setGeometry(8, 110, 222, 18);
  StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusLine->setCursor(Qt::PointingHandCursor);
  StatusLine->setToolTip(Text("クリックすると、変換したファイルの一覧を表示します"));
  StatusLine->installEventFilter(this);
  SpeedButton3 = MakeSpeedButton(this, "SpeedButton3", Text("一覧"), {234, 108, 40, 22});
  SpeedButton3->setToolTip(Text("最後に変換したファイルの一覧を表示します"));
  RouteList1 = new RouteList(this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerInterval);

  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { Guarded([this] { SpeedButton1Click(); }); });
  connect(SpeedButton2, &QToolButton::clicked, this,
          [this] { Guarded([this] { SpeedButton2Click(); }); });
  connect(SpeedButton3, &QToolButton::clicked, this,
          [this] { Guarded([this] { ShowRouteList(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
  // The compression applies to PalmDoc only; its state is kept for it.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
    CheckBox1->setEnabled(ChosenFormat().takes_no_compress);
    KeepChoices();
  });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { KeepChoices(); });
  KeepChoices();
  Timer1->start();
}

// The conversion thread ends before the widgets that its results go to.
TForm1::~TForm1() { worker_.Stop(); }

void TForm1::Guarded(const std::function<void()>& handler) {
  RunGuarded(services_.error_box, handler);
}

void TForm1::FormCreate() {
  LoadSettings();
  // The command-line route's error is shown here, so that start-up still
  // registers for drops and makes DroppedFiles: the window that stays open
  // then takes dropped files like any other.
  Guarded([this] { CommandLineRoute(); });
  setAcceptDrops(true);
  DroppedFiles = std::make_unique<StringList>();
}

void TForm1::FormDestroy() {
  worker_.Stop();
  DroppedFiles.reset();
  SaveSettings();
}

int TForm1::ExitStatus() const {
  return command_line_outcome_ == CommandLineOutcome::kNotConverted ? 1 : 0;
}

void TForm1::LoadSettings() {
  const WindowSettings settings = settings_store_.Load();
  OutputFolder = settings.output_folder;
  CheckBox1->setChecked(settings.compressed);
  ComboBox1->setCurrentIndex(ComboBox1->findData(QString::fromUtf8(settings.format->name)));
  ShowOutputFolder();
  KeepChoices();
}

void TForm1::SaveSettings() {
  settings_store_.Save({OutputFolder, CheckBox1->isChecked(), &ChosenFormat()});
}

const OutputFormat& TForm1::ChosenFormat() const {
  const OutputFormat* chosen = FindOutputFormat(ComboBox1->currentData().toString().toStdString());
  return chosen ? *chosen : DefaultOutputFormat();
}

void TForm1::KeepChoices() {
  const std::lock_guard lock(choices_mutex_);
  choices_ = {OutputFolder, CheckBox1->isChecked(), &ChosenFormat()};
}

RouteChoices TForm1::CurrentChoices() const {
  const std::lock_guard lock(choices_mutex_);
  return choices_;
}

void TForm1::ShowOutputFolder() {
  Edit1->setText(FromOsBytes(ShortenPath(OutputFolder, kEdit1Width, services_.width_measure)));
}

void TForm1::CommandLineRoute() {
  if (!IsRecipeFile(command_line_argument_)) return;
  // Until the route has ended well: an error raised in it leaves this.
  command_line_outcome_ = CommandLineOutcome::kNotConverted;
  const WindowSettings settings{OutputFolder, CheckBox1->isChecked(), &ChosenFormat()};
  std::string about;
  try {
    command_line_outcome_ = m2l::CommandLineRoute(command_line_argument_, settings, services_.clock,
                                                  services_.log, &about, services_.pool);
  } catch (const std::exception& error) {
    ShowError(ErrorAbout(about, error));
    return;
  }
  services_.request_end();
}

// The dialog opens at once, also while a conversion runs; the chosen file's
// conversion waits for the routes before it.
void TForm1::SpeedButton1Click() {
  const std::optional<std::string> chosen = OpenDialog1.Execute();
  if (!chosen) return;
  QueueRoute([this, path = *chosen](const RouteChoices& choices, const std::atomic<bool>&,
                                    const RouteObserver& observer) {
    return RunChosenFileRoute(path, choices, services_.clock, observer, services_.pool);
  });
}

void TForm1::SpeedButton2Click() {
  std::optional<std::string> folder =
      services_.folder_chooser.SelectDirectory(kOutputFolderInstruction);
  if (!folder) return;
  if (folder->find_first_of("\r\n") != std::string::npos) {
    throw Exception(kFolderWithLineBreak, Tr("a folder name holding CR or LF"));
  }
  OutputFolder = WithFinalDelimiter(*folder);
  ShowOutputFolder();
  KeepChoices();
}

void TForm1::Timer1Timer() {
  Image3->hide();
  Image3->move(Image3->x() + kAnimationStep, Image3->y());
  if (Image3->x() > kAnimationLastLeft) Image3->move(kAnimationStart, Image3->y());
  Image3->show();
}

void TForm1::WMDropFiles(const std::vector<std::string>& paths) {
  DroppedFiles->Clear();
  for (const std::string& path : paths) DroppedFiles->Add(path);
  ConvertFileList(*DroppedFiles);
}

void TForm1::ConvertFileList(const StringList& paths) {
  QueueRoute([this, inputs = paths.Items()](const RouteChoices& choices,
                                            const std::atomic<bool>& stop,
                                            const RouteObserver& observer) {
    return RunDropRoute(inputs, choices, services_.clock, stop, observer, services_.pool);
  });
}

void TForm1::QueueRoute(Route route) {
  ++routes_pending_;
  worker_.Submit([this, route = std::move(route)](const std::atomic<bool>& stop) {
    // Results go to the window through its event queue; the window stops
    // this thread before it goes, and Qt drops what is left for it.
    const RouteObserver observer{
        .advanced =
            [this](std::size_t done, std::size_t total) {
              QMetaObject::invokeMethod(this, [this, done, total] {
                StatusLine->setText(Text(ProgressText(done, total).c_str()));
              });
            },
        .before_file =
            [this, &stop](const std::string& input) {
              if (services_.before_file) services_.before_file(input, stop);
            },
    };
    RouteReport report;
    try {
      report = route(CurrentChoices(), stop, observer);
    } catch (const std::exception& error) {
      report.error = RouteError{error.what(), {}, {}};
    } catch (...) {
      report.error = RouteError{Tr("unknown error"), {}, {}};
    }
    QMetaObject::invokeMethod(this, [this, report = std::move(report)] {
      Guarded([this, &report] { RouteEnded(report); });
    });
  });
}

void TForm1::RouteEnded(const RouteReport& report) {
  --routes_pending_;
  LastRoute = report;
  StatusLine->setText(Text(StatusText(report).c_str()));
  if (RouteList1->isVisible()) RouteList1->Show(LastRoute);
  if (report.error) ShowError(*report.error);
}

void TForm1::ShowError(const RouteError& error) {
  services_.error_box.Show(error.message, ErrorDetail(error));
}

void TForm1::ShowRouteList() {
  RouteList1->Show(LastRoute);
  RouteList1->show();
  RouteList1->raise();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StatusLine && event->type() == QEvent::MouseButtonRelease) {
    Guarded([this] { ShowRouteList(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  // A copy, never a move: the dragging program must not remove the files.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// Each move over the window is answered as the enter was, so that the drag's
// source sees the copy offered until the drop.
void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TForm1::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalDroppedPaths(*event->mimeData());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The conversions run in a posted event, after the dragging program has
  // finished the drag, as they do after the system's own drop message.
  QCoreApplication::postEvent(this, new DroppedFilesEvent(std::move(paths)));
}

void TForm1::customEvent(QEvent* event) {
  if (event->type() != DroppedFilesEvent::Kind()) return QWidget::customEvent(event);
  const auto& paths = static_cast<DroppedFilesEvent*>(event)->Paths();
  Guarded([this, &paths] { WMDropFiles(paths); });
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_) return;
  shown_before_ = true;
  if (const QScreen* display = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(display->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace m2l
