#include "app/MainForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <ostream>

#include "convert/Conversion.h"
#include "convert/RecipePaths.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/Translation.h"
#include "platform/gui/DropHandling.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

constexpr int kClientWidth = 280;
constexpr int kClientHeight = 107;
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
constexpr char kLoadFailed[] = "読み込みに失敗しました。";
// The settings file keeps one value a line: a folder whose name holds a line
// break cannot be stored.
constexpr char kFolderWithLineBreak[] = "フォルダ名に改行が含まれているため、出力先にできません。";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString FromOsBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QLabel* MakeImage(QWidget* parent, const char* name, const QString& picture, QRect geometry) {
  auto* image = new QLabel(parent);
  image->setObjectName(name);
  image->setPixmap(QPixmap(picture));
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
QIcon GlyphIcon(const QString& path) {
  const QPixmap both(path);
  const int width = both.width() / 2;
  QIcon icon;
  icon.addPixmap(both.copy(0, 0, width, both.height()), QIcon::Normal);
  icon.addPixmap(both.copy(width, 0, width, both.height()), QIcon::Disabled);
  return icon;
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
  SpeedButton1->setIcon(GlyphIcon(QStringLiteral(":/icons/glyph.png")));
  SpeedButton1->setIconSize({16, 16});
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SpeedButton2 = MakeSpeedButton(this, "SpeedButton2", QStringLiteral("..."), {240, 64, 23, 22});

  Image2 = MakeImage(this, "Image2", QStringLiteral(":/icons/reader.png"), {144, 4, 32, 32});
  Image1 = MakeImage(this, "Image1", QStringLiteral(":/icons/recipe.png"), {8, 4, 32, 32});
  Image3 = MakeImage(this, "Image3", QStringLiteral(":/icons/page.png"), {40, 12, 16, 16});

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  Edit1->setGeometry(16, 64, kEdit1Width, 20);

  CheckBox1 = new QCheckBox(Text("圧縮する"), this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox1->setGeometry(16, 88, 73, 17);
  QWidget::setTabOrder(Edit1, CheckBox1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimerInterval);

  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { Guarded([this] { SpeedButton1Click(); }); });
  connect(SpeedButton2, &QToolButton::clicked, this,
          [this] { Guarded([this] { SpeedButton2Click(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
  Timer1->start();
}

TForm1::~TForm1() = default;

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
  ShowOutputFolder();
}

void TForm1::SaveSettings() { settings_store_.Save({OutputFolder, CheckBox1->isChecked()}); }

void TForm1::ShowOutputFolder() {
  Edit1->setText(FromOsBytes(ShortenPath(OutputFolder, kEdit1Width, services_.width_measure)));
}

void TForm1::CommandLineRoute() {
  if (!IsRecipeFile(command_line_argument_)) return;
  // Until the route has ended well: an error raised in it leaves this.
  command_line_outcome_ = CommandLineOutcome::kNotConverted;
  command_line_outcome_ = m2l::CommandLineRoute(command_line_argument_, CheckBox1->isChecked(),
                                                services_.clock, services_.log);
  services_.request_end();
}

void TForm1::SpeedButton1Click() {
  TRecipeManagement recipe;
  const std::optional<std::string> chosen = OpenDialog1.Execute();
  if (!chosen) return;
  if (!recipe.LoadFromFile(*chosen)) throw Exception(kLoadFailed);
  ConvertRecipe(recipe, OutputFolder + OutputFileName(*chosen),
                ProtectedFiles::OfExisting({*chosen}));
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
  TRecipeManagement recipe;
  std::vector<std::string> inputs;
  for (const std::string_view item : paths) {
    if (IsRecipeFile(item)) inputs.emplace_back(item);
  }
  // No output may replace a file of the drop, through a link or a hard link.
  const ProtectedFiles keep = ProtectedFiles::OfExisting(inputs);
  for (const std::string& path : inputs) {
    if (!recipe.LoadFromFile(path)) continue;
    ConvertRecipe(recipe, OutputFolder + OutputFileName(path), keep);
  }
}

void TForm1::ConvertRecipe(const TRecipeManagement& recipe, const std::string& output_path,
                           const ProtectedFiles& keep) {
  m2l::ConvertRecipe(recipe, output_path, CheckBox1->isChecked(), services_.clock, &keep);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  // A copy, never a move: the dragging program must not remove the files.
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
