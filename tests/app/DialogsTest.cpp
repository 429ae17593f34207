#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/MessageLine.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ErrorBox.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

// Answers the next modal window once its own loop runs.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // On the heap because the timer has to outlive this function, which returns before the window
  // exists.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Stopped before the answer runs, so one call answers one window even if the answer spins an
    // event loop itself. The deletion is deferred because this code is still running inside the
    // timer's own signal.
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start(10);
}

// Types a name into the dialog's file name field, as a user does.
// QFileDialog::selectFile leaves that field alone while it has the focus,
// which it gets when the dialog's window becomes active: whether that has
// happened when an answer runs depends on how fast the build is.
void TypeName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

TEST(DialogsTest, OpenDialogTakesATypedNameAddsTheSuffixAndRemembersIt) {
  test::ScratchDir dir;
  const QString folder = QString::fromStdString(dir.Path().string());
  QtOpenFileDialog dialog("レシピ選択", "レシピファイル(*.rci)", "rci");

  AnswerNextModal([&](QWidget* modal) {
    auto* file_dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(file_dialog, nullptr);
    EXPECT_EQ(file_dialog->windowTitle(), QString::fromUtf8("レシピ選択"));
    EXPECT_EQ(file_dialog->nameFilters(), QStringList{QString::fromUtf8("レシピファイル(*.rci)")});
    EXPECT_EQ(file_dialog->defaultSuffix(), "rci");
    EXPECT_EQ(file_dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(file_dialog->acceptMode(), QFileDialog::AcceptOpen);
    file_dialog->setDirectory(folder);
    TypeName(file_dialog, folder + "/missing");
    static_cast<QDialog*>(file_dialog)->accept();  // QFileDialog hides it
  });
  EXPECT_EQ(dialog.Execute(), dir.Path().string() + "/missing.rci");

  AnswerNextModal([&](QWidget* modal) {
    auto* file_dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(file_dialog, nullptr);
    EXPECT_EQ(file_dialog->selectedFiles(), QStringList{folder + "/missing.rci"});
    file_dialog->reject();
  });
  EXPECT_EQ(dialog.Execute(), std::nullopt);
}

// Qt shows a Shift-JIS name with replacement characters; the chosen path is
// still the file's own bytes. (Qt cannot open a folder of such a name at
// all: the README says so.)
TEST(DialogsTest, OpenDialogGivesTheBytesOfANameThatIsNotUtf8) {
  test::ScratchDir dir;
  const std::string sjis_name = "\x93\xf7\x82\xb6\x82\xe1\x82\xaa.rci";  // 肉じゃが
  const std::string path = dir.Write(sjis_name, "x");
  const std::string plain = dir.Write("plain.rci", "x");
  // Two names that Qt shows alike: which one was meant cannot be told, and
  // the path stays as Qt gives it (its load then fails with the open error).
  const std::string twin = "\x93\xf8\x82\xb6\x82\xe1\x82\xaa.rci";
  std::filesystem::create_directory(dir.Path() / "sub");
  const std::string ambiguous = dir.Write("sub/" + sjis_name, "x");
  dir.Write("sub/" + twin, "x");
  auto shown = [](const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
  };
  const struct {
    std::string chosen;
    std::string expected;
  } cases[] = {
      {path, path},
      {plain, plain},
      {ambiguous, QFile::encodeName(shown(ambiguous)).toStdString()},
  };
  for (const auto& c : cases) {
    QtOpenFileDialog dialog("レシピ選択", "レシピファイル(*.rci)", "rci");
    AnswerNextModal([&](QWidget* modal) {
      auto* file_dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(file_dialog, nullptr);
      TypeName(file_dialog, shown(c.chosen));  // as the dialog lists it
      static_cast<QDialog*>(file_dialog)->accept();
    });
    EXPECT_EQ(dialog.Execute(), c.expected) << EscapeForTerminal(c.chosen);
  }
}

TEST(DialogsTest, FolderChooserStartsAtItsFolderAndConfirmingNothingChangesNothing) {
  test::ScratchDir dir;
  const std::filesystem::path desktop = dir.Path() / "desktop";
  std::filesystem::create_directories(desktop / "out");
  std::filesystem::create_directories(dir.Path() / "elsewhere");
  QtFolderChooser chooser(desktop.string() + "/");
  const QString start = QString::fromStdString(desktop.string());

  // Return at once: nothing was chosen.
  AnswerNextModal([&](QWidget* modal) {
    auto* file_dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(file_dialog, nullptr);
    EXPECT_EQ(file_dialog->windowTitle(), QString::fromUtf8("出力先"));
    EXPECT_EQ(file_dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(file_dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(file_dialog->directory().absolutePath(), start);
    static_cast<QDialog*>(file_dialog)->accept();  // QFileDialog hides it
  });
  EXPECT_EQ(chooser.SelectDirectory("出力先"), std::nullopt);

  // A folder selected, and a folder gone to: each is a choice.
  AnswerNextModal([&](QWidget* modal) {
    auto* file_dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(file_dialog, nullptr);
    EXPECT_EQ(file_dialog->directory().absolutePath(), start) << "starts anew each time";
    TypeName(file_dialog, start + "/out");
    static_cast<QDialog*>(file_dialog)->accept();
  });
  EXPECT_EQ(chooser.SelectDirectory("出力先"), (desktop / "out").string());
  AnswerNextModal([&](QWidget* modal) {
    auto* file_dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(file_dialog, nullptr);
    file_dialog->setDirectory(QString::fromStdString((dir.Path() / "elsewhere").string()));
    static_cast<QDialog*>(file_dialog)->accept();
  });
  EXPECT_EQ(chooser.SelectDirectory("出力先"), (dir.Path() / "elsewhere").string());

  AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(chooser.SelectDirectory("出力先"), std::nullopt);
}

TEST(DialogsTest, MessageErrorBoxIsAnErrorWithTitleAndOk) {
  MessageErrorBox box("ミレルのレシピｔｏＬｅｋｔｏ");
  AnswerNextModal([](QWidget* modal) {
    auto* message = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->windowTitle(), QString::fromUtf8("ミレルのレシピｔｏＬｅｋｔｏ"));
    EXPECT_EQ(message->text(), QString::fromUtf8("読み込みに失敗しました。"));
    EXPECT_EQ(message->icon(), QMessageBox::Critical);
    EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
    // The click ends the modal loop, which lets Show return.
    message->button(QMessageBox::Ok)->click();
  });
  box.Show("読み込みに失敗しました。");
}

TEST(DialogsTest, GuardShowsAnEscapingErrorAsOneLine) {
  std::ostringstream out;
  StreamErrorBox box(out);
  // The carriage return and the line feed each become one space, hence the two spaces expected
  // below. The thrown int carries no message and gives the fixed text, and the callable that
  // returns normally adds no line.
  RunGuarded(box, [] { throw std::runtime_error("two\r\nlines"); });
  RunGuarded(box, [] { throw 42; });
  RunGuarded(box, [] {});
  EXPECT_EQ(out.str(), "two  lines\nunknown error\n");
}

}  // namespace
}  // namespace m2l
