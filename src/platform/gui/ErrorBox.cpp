#include "platform/gui/ErrorBox.h"

#include <QMessageBox>
#include <QString>
#include <exception>
#include <ostream>

#include "platform/Translation.h"

namespace m2l {

void MessageErrorBox::Show(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_),
                  QString::fromStdString(message), QMessageBox::Ok);
  box.exec();
}

void StreamErrorBox::Show(const std::string& message) {
  std::string line = message;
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
