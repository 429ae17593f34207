// Draws the window program's pictures and writes them as PNG files:
//
//   MakeIcons <app icons folder> <data icons folder>
//
// into the first folder: recipe.png and reader.png (32 x 32, the ends of the
// animation's path), page.png (16 x 16, the moving picture) and glyph.png
// (32 x 16, the recipe button's glyph and its disabled form side by side),
// each also twice the size as name@2x.png;
// into the second: hicolor/<n>x<n>/apps/mirel2lekto.png for n = 16, 32, 48,
// 128 and 256. The output is committed; run tools/icons/make-icons after a
// change here.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Draws in a square of `design` units onto a size x size picture.
QImage Render(int size, double design, const Drawing& draw) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / design, size / design);
  draw(painter);
  return image;
}

// A cooking pot with steam: the recipe.
void DrawPot(QPainter& p) {
  p.setPen(QPen(QColor(150, 150, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
  for (double x : {11.0, 16.0, 21.0}) {
    QPainterPath steam(QPointF(x, 11));
    steam.cubicTo(x - 2.5, 8.5, x + 2.5, 6, x, 2.5);
    p.drawPath(steam);
  }
  QLinearGradient body(0, 15, 0, 29);
  body.setColorAt(0, QColor(232, 84, 52));
  body.setColorAt(1, QColor(160, 36, 20));
  p.setPen(QPen(QColor(110, 24, 12), 1));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(5.5, 15.5, 21, 13), 3, 3);
  p.setBrush(QColor(80, 80, 80));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1.5, 17, 4.5, 3), 1.2, 1.2);
  p.drawRoundedRect(QRectF(26, 17, 4.5, 3), 1.2, 1.2);
  QLinearGradient lid(0, 12, 0, 16);
  lid.setColorAt(0, QColor(220, 220, 220));
  lid.setColorAt(1, QColor(140, 140, 140));
  p.setBrush(lid);
  p.setPen(QPen(QColor(90, 90, 90), 0.8));
  p.drawRoundedRect(QRectF(4, 12.5, 24, 3.5), 1.7, 1.7);
  p.setBrush(QColor(70, 70, 70));
  p.drawRoundedRect(QRectF(14, 10.5, 4, 2.5), 1, 1);
}

// A handheld reader with lines of text on its screen: the reader.
void DrawReader(QPainter& p) {
  QLinearGradient case_(0, 0, 32, 0);
  case_.setColorAt(0, QColor(70, 78, 92));
  case_.setColorAt(1, QColor(38, 42, 52));
  p.setPen(QPen(QColor(20, 22, 28), 1));
  p.setBrush(case_);
  p.drawRoundedRect(QRectF(6.5, 1.5, 19, 29), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(196, 212, 176));
  p.drawRect(QRectF(9, 4, 14, 17));
  p.setBrush(QColor(60, 72, 52));
  for (int line = 0; line < 5; ++line) {
    p.drawRect(QRectF(10.5, 6 + line * 3, line % 2 ? 8 : 11, 1.2));
  }
  p.setBrush(QColor(150, 160, 176));
  for (double x : {10.5, 14.5, 18.5}) p.drawEllipse(QRectF(x, 24, 3, 3));
}

// A page with a folded corner and lines of text: the document on its way.
void DrawPage(QPainter& p) {
  QPainterPath sheet;
  sheet.moveTo(2.5, 1.5);
  sheet.lineTo(10, 1.5);
  sheet.lineTo(13.5, 5);
  sheet.lineTo(13.5, 14.5);
  sheet.lineTo(2.5, 14.5);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(70, 90, 130), 1));
  p.setBrush(QColor(255, 255, 255));
  p.drawPath(sheet);
  p.setBrush(QColor(200, 214, 240));
  QPainterPath fold;
  fold.moveTo(10, 1.5);
  fold.lineTo(10, 5);
  fold.lineTo(13.5, 5);
  fold.closeSubpath();
  p.drawPath(fold);
  p.setPen(QPen(QColor(220, 80, 50), 1));
  p.drawLine(QPointF(4.5, 7.5), QPointF(11.5, 7.5));
  p.setPen(QPen(QColor(120, 130, 150), 1));
  p.drawLine(QPointF(4.5, 10), QPointF(11.5, 10));
  p.drawLine(QPointF(4.5, 12.5), QPointF(9.5, 12.5));
}

// An opening folder with a recipe page in it: the recipe button.
void DrawOpenRecipe(QPainter& p) {
  p.setPen(QPen(QColor(150, 110, 30), 1));
  p.setBrush(QColor(236, 196, 96));
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6, 3.5);
  back.lineTo(7.5, 5);
  back.lineTo(13.5, 5);
  back.lineTo(13.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 1.5, 8, 8));
  p.setPen(QPen(QColor(220, 80, 50), 1));
  p.drawLine(QPointF(6, 4), QPointF(11, 4));
  p.setPen(QPen(QColor(150, 110, 30), 1));
  p.setBrush(QColor(250, 218, 120));
  QPainterPath front;
  front.moveTo(1.5, 13.5);
  front.lineTo(3.5, 7.5);
  front.lineTo(15.5, 7.5);
  front.lineTo(13.5, 13.5);
  front.closeSubpath();
  p.drawPath(front);
}

// The disabled form in the manner of the classic desktop: the shape in the
// button shadow colour over a white copy moved one pixel down and right.
QImage Disabled(const QImage& glyph) {
  QImage result(glyph.size(), QImage::Format_ARGB32);
  result.fill(Qt::transparent);
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      if (qAlpha(glyph.pixel(x, y)) < 96) continue;
      if (x + 1 < glyph.width() && y + 1 < glyph.height()) {
        result.setPixel(x + 1, y + 1, qRgba(255, 255, 255, 255));
      }
    }
  }
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      if (qAlpha(glyph.pixel(x, y)) >= 96) result.setPixel(x, y, qRgba(128, 128, 128, 255));
    }
  }
  return result;
}

// The application icon: the reader, with the pot in front of it.
void DrawAppIcon(QPainter& p) {
  p.save();
  p.translate(14, 0);
  p.scale(34 / 32.0, 46 / 32.0);
  DrawReader(p);
  p.restore();
  p.save();
  p.translate(0, 18);
  p.scale(30 / 32.0, 30 / 32.0);
  DrawPot(p);
  p.restore();
}

bool Save(const QImage& image, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s APP-ICONS-FOLDER DATA-ICONS-FOLDER\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString app_icons = QString::fromLocal8Bit(argv[1]);
  const QString data_icons = QString::fromLocal8Bit(argv[2]);

  // Each picture of the window at its size and twice it ("name@2x.png"),
  // which Qt takes on a screen with a device pixel ratio of 2.
  bool ok = true;
  for (int scale : {1, 2}) {
    const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
    ok = Save(Render(32 * scale, 32, DrawPot), app_icons + "/recipe" + suffix) && ok;
    ok = Save(Render(32 * scale, 32, DrawReader), app_icons + "/reader" + suffix) && ok;
    ok = Save(Render(16 * scale, 16, DrawPage), app_icons + "/page" + suffix) && ok;

    const int glyph_size = 16 * scale;
    const QImage glyph = Render(glyph_size, 16, DrawOpenRecipe);
    QImage both(2 * glyph_size, glyph_size, QImage::Format_ARGB32);
    both.fill(Qt::transparent);
    {
      QPainter p(&both);
      p.drawImage(0, 0, glyph);
      p.drawImage(glyph_size, 0, Disabled(glyph));
    }
    ok = Save(both, app_icons + "/glyph" + suffix) && ok;
  }

  for (int size : {16, 32, 48, 128, 256}) {
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(data_icons).arg(size);
    ok = Save(Render(size, 48, DrawAppIcon), dir + "/mirel2lekto.png") && ok;
  }
  return ok ? 0 : 1;
}
