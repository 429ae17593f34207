// Draws the window as it stands after a drop, with a typical output folder,
// EPUB chosen and the status line's summary of a drop of 12 recipe files of
// which one was skipped, into a PNG file (docs/window.png through
// scripts/screenshot):
//
//   Screenshot OUTPUT.png
//
// The window is the program's own TForm1 with its settings from a scratch
// file; the grab holds its client area, without the desktop's frame.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ErrorBox.h"
#include "platform/gui/FontTextWidth.h"

namespace {

// Where Image3 stands in the picture: a few steps along its path.
constexpr int kAnimationSteps = 5;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QTemporaryDir scratch;
  const QString settings = scratch.filePath("mirel2lekto.ini");
  QFile file(settings);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write("[Setting]\nPath=/home/me/ドキュメント/レシピ/Lekto/\nCompressed=1\n"
                 "Format=epub\n") < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(settings));
    return 1;
  }
  file.close();

  m2l::StreamErrorBox error_box(std::cerr);
  m2l::QtOpenFileDialog open_dialog("レシピ選択", "レシピファイル(*.rci)", "rci");
  m2l::QtFolderChooser folder_chooser("/home/me/");
  const m2l::FontTextWidth width(m2l::WindowFont());
  const m2l::SystemClock clock;
  m2l::TForm1 form({.error_box = error_box,
                    .open_dialog = open_dialog,
                    .folder_chooser = folder_chooser,
                    .width_measure = width,
                    .settings = {QFile::encodeName(settings).toStdString(), "/home/me/"},
                    .clock = clock,
                    .log = std::cerr,
                    .request_end = [] {}},
                   "");
  form.FormCreate();
  form.Timer1->stop();
  for (int i = 0; i < kAnimationSteps; ++i) form.Timer1Timer();
  m2l::RouteReport report;
  report.converted = 11;
  report.skipped = 1;
  form.StatusLine->setText(QString::fromStdString(m2l::StatusText(report)));
  form.show();
  QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
