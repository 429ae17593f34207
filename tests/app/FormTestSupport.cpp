/*
 * Scripts the dialogs and drives a real window for the form tests. Make builds the window from the
 * fixture's services and Start also runs its FormCreate, so settings_path must be set before
 * either and the settings file written before Start. Drop sends the drag and drop events, which
 * leave an event posted; DeliverDrops hands that event over, and WaitForRoutes runs the event loop
 * until the window reports no pending route.
 */
#include "FormTestSupport.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "convert/Conversion.h"
#include "platform/TextEncoding.h"
#include "platform/gui/DropHandling.h"
#include "recipe/RciClass.h"
#include "recipe/RciFormat.h"

namespace m2l::test {

namespace fs = std::filesystem;

std::optional<std::string> ScriptedOpenDialog::Execute() {
  ++shown;
  // A queue run dry answers like a queued nullopt, so a dialog that the test did not script counts
  // as cancelled.
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedFolderChooser::SelectDirectory(const std::string& instruction) {
  instructions.push_back(instruction);
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char c : path) {
    // std::isalnum is defined only for unsigned char values, and a negative char would also shift
    // to a wrong kHex index. Byte 0xE8 gives kHex[14] and kHex[8], so "%E8".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/-._~", c)) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

std::optional<std::string> FileBytes(const fs::path& path) {
  // A FIFO, a device or a folder gives nullopt instead of being read: a FIFO could block and
  // /dev/zero has no end.
  if (!fs::is_regular_file(path)) return std::nullopt;
  return ReadFileBytes(path.string());
}

FormFixture::FormFixture() = default;

FormFixture::~FormFixture() = default;

TForm1& FormFixture::Make(const std::string& argument) {
  // The new window is built before the old one is deleted; references from an earlier Make or
  // Start dangle afterwards.
  form = std::make_unique<TForm1>(
      FormServices{
          .error_box = box,
          .open_dialog = open_dialog,
          .folder_chooser = folder_chooser,
          .width_measure = width,
          .settings = {SettingsPath(), DefaultFolder()},
          .clock = clock,
          .log = log,
          .request_end = [this] { ++end_requests; },
          .before_file =
              [this](const std::string& input, const std::atomic<bool>& stop) {
                if (before_file) before_file(input, stop);
              },
      },
      argument);
  return *form;
}

TForm1& FormFixture::Start(const std::string& argument) {
  Make(argument);
  RunGuarded(box, [this] { form->FormCreate(); });
  return *form;
}

void FormFixture::Destroy() {
  RunGuarded(box, [this] { form->FormDestroy(); });
}

void FormFixture::Drop(const std::vector<std::string>& paths,
                       const std::vector<std::string>& urls) {
  QMimeData data;
  std::string list;
  for (const std::string& path : paths) list += FileUrl(path) + "\r\n";
  for (const std::string& url : urls) list += url + "\r\n";
  data.setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
  const QPoint where(140, 50);
  QDragEnterEvent enter(where, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &enter);
  if (!enter.isAccepted()) return;
  QDropEvent drop(where, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &drop);
}

void FormFixture::DeliverDrops() {
  // Only this kind of event is sent, so results posted by the conversion thread stay queued until
  // the loop runs.
  QCoreApplication::sendPostedEvents(form.get(), DroppedFilesEvent::Kind());
}

void FormFixture::HandlePostedDrops() {
  DeliverDrops();
  WaitForRoutes();
}

void FormFixture::WaitForRoutes() {
  // The conversion thread's results arrive as posted calls, which wake the
  // loop; Timer1's events wake it too.
  while (form->RoutesPending() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void FormFixture::WriteSettings(const std::string& text) const { Put("mirel2lekto.ini", text); }

std::string FormFixture::Put(const std::string& relative, const std::string& bytes) const {
  const fs::path path = Dir() / relative;
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

}  // namespace m2l::test
