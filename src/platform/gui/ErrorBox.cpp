#include "platform/gui/ErrorBox.h"

#include <QMessageBox>
#include <QString>
#include <exception>
#include <ostream>

#include "platform/Translation.h"

namespace m2l {

void MessageErrorBox::ShowBox(const std::string& message, const std::string& detail) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                  QString::fromStdString(message), QMessageBox::Ok);
  // Plain text: a file name is never taken for markup.
  box.setTextFormat(Qt::PlainText);
  if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
  box.exec();
}

void StreamErrorBox::ShowBox(const std::string& message, const std::string& detail) {
  std::string line = detail.empty() ? message : message + "  " + detail;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  out_ << ToLocaleCharset(line) << '\n' << std::flush;
}

void RunGuarded(ErrorBox& box, const std::function<void()>& handler) noexcept {
  try {
    try {
      handler();
    } catch (const std::exception& error) {
      box.Show(error.what());
    } catch (...) {
      box.Show(Tr("unknown error"));
    }
  } catch (...) {
    // The box itself failed (out of memory, a closed stream): there is no one
    // left to tell, and the event loop must go on.
  }
}

}  // namespace m2l
