/*
 * Paints small pictures pixel by pixel into a raw image in memory and returns them encoded as JPEG
 * bytes in a string. Each picture function builds its own canvas, lays down a background, adds
 * shapes from back to front and encodes the result last. A later shape overwrites the pixels under
 * it without blending, so the order of the calls decides what stays visible. The functions share
 * no state and can run in any order.
 */
#include "ExamplePictures.h"

#include <algorithm>
#include <cstdint>

#include "tests/support/JpegWriter.h"

namespace m2l::examples {

namespace {

using test::RawImage;

struct Colour {
  std::uint8_t r, g, b;
};

class Canvas {
 public:
  // Pixels lie row by row with their components side by side, and start at zero, which is black.
  Canvas(int width, int height, int components) {
    image_.Width = width;
    image_.Height = height;
    image_.Components = components;
    image_.Pixels.assign(static_cast<std::size_t>(width * height * components), 0);
  }

  void Set(int x, int y, Colour c) {
    // Shapes may run over the edge, so pixels outside are dropped here, before a negative index
    // could be cast to an unsigned one.
    if (x < 0 || y < 0 || x >= image_.Width || y >= image_.Height) return;
    auto* p = &image_.Pixels[static_cast<std::size_t>((y * image_.Width + x) * image_.Components)];
    if (image_.Components == 1) {
      // The weights add up to 100, so a grey input keeps its value: 210 gives 21000 / 100 = 210.
      p[0] = static_cast<std::uint8_t>((c.r * 30 + c.g * 59 + c.b * 11) / 100);
    } else {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }

  // Fills the ellipse of centre (cx, cy) and radii (rx, ry) where keep(x, y) holds.
  template <typename Keep>
  void Ellipse(int cx, int cy, int rx, int ry, Colour c, Keep keep) {
    // Both ends are included, so a radius of 6 spans 13 pixels. Radii must be at least 1, as they
    // are divisors below.
    for (int y = cy - ry; y <= cy + ry; ++y)
      for (int x = cx - rx; x <= cx + rx; ++x) {
        const double dx = static_cast<double>(x - cx) / rx;
        const double dy = static_cast<double>(y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0 && keep(x, y)) Set(x, y, c);
      }
  }
  void Ellipse(int cx, int cy, int rx, int ry, Colour c) {
    Ellipse(cx, cy, rx, ry, c, [](int, int) { return true; });
  }

  void Rect(int x0, int y0, int w, int h, Colour c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
  }

  int Width() const { return image_.Width; }
  int Height() const { return image_.Height; }
  const RawImage& Image() const { return image_; }

 private:
  RawImage image_;
};

// A wooden table: warm stripes that drift a little from row to row.
void WoodTable(Canvas& canvas) {
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      // Stripes are six pixels wide in three tones (0, 9, 18) and shift left one pixel every three
      // rows; the second term adds a speckle of 0 to 4. At (10, 6) that is 18 + 3 = 21. The
      // maximum of 22 keeps every channel within a byte.
      const int grain = ((x + y / 3) / 6 % 3) * 9 + (x * 7 + y * 13) % 5;
      canvas.Set(x, y,
                 {static_cast<std::uint8_t>(150 + grain), static_cast<std::uint8_t>(100 + grain),
                  static_cast<std::uint8_t>(60 + grain / 2)});
    }
}

}  // namespace

std::string CurryPhoto() {
  Canvas c(120, 90, 3);
  WoodTable(c);
  c.Ellipse(60, 47, 52, 38, {245, 245, 240});                                     // plate
  c.Ellipse(60, 47, 44, 31, {232, 232, 226});                                     // its well
  // Rice and sauce are one ellipse split at x = 58, so they meet without a gap or overlap.
  c.Ellipse(60, 47, 40, 27, {250, 246, 228}, [](int x, int) { return x < 58; });  // rice
  c.Ellipse(60, 47, 40, 27, {176, 104, 32}, [](int x, int) { return x >= 58; });  // sauce
  const struct {
    int x, y, r;
    Colour colour;
  } pieces[] = {{72, 38, 6, {120, 70, 30}},   {86, 50, 7, {128, 76, 34}},
                {74, 60, 5, {230, 120, 40}},  {92, 38, 4, {232, 124, 44}},
                {66, 50, 5, {236, 214, 150}}, {84, 64, 4, {120, 70, 30}}};
  for (const auto& p : pieces) c.Ellipse(p.x, p.y, p.r, p.r, p.colour);
  c.Ellipse(48, 44, 3, 2, {200, 40, 50});  // pickles on the rice
  c.Ellipse(52, 41, 3, 2, {200, 40, 50});
  return test::EncodeJpeg(c.Image(), 85, false);
}

std::string NikujagaPhoto() {
  Canvas c(120, 90, 3);
  c.Rect(0, 0, 120, 90, {222, 214, 196});    // linen
  c.Ellipse(60, 46, 48, 36, {38, 46, 74});   // indigo bowl
  // Centred two pixels above the bowl, which leaves a thicker rim at the front (9 pixels) than at
  // the back (5).
  c.Ellipse(60, 44, 41, 29, {150, 96, 46});  // simmering liquid
  const struct {
    int x, y, rx, ry;
    Colour colour;
  } pieces[] = {{44, 38, 10, 8, {228, 196, 118}}, {66, 34, 11, 9, {226, 192, 112}},
                {54, 54, 10, 8, {224, 190, 110}}, {78, 52, 9, 7, {230, 198, 120}},
                {40, 54, 6, 4, {120, 64, 40}},    {74, 42, 7, 4, {116, 60, 38}},
                {60, 44, 5, 4, {230, 110, 40}},   {86, 38, 5, 4, {232, 114, 42}},
                {50, 28, 8, 2, {70, 140, 60}},    {70, 62, 8, 2, {72, 142, 62}}};
  for (const auto& p : pieces) c.Ellipse(p.x, p.y, p.rx, p.ry, p.colour);
  return test::EncodeJpeg(c.Image(), 85, false);
}

std::string WarabimochiPhoto() {
  Canvas c(120, 90, 3);
  WoodTable(c);
  c.Rect(16, 14, 88, 62, {60, 92, 70});  // green lacquer tray
  c.Rect(20, 18, 80, 54, {72, 108, 82});
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) {
      // A step of 24 leaves 6 pixels between pieces 18 wide: they start at 28, 52 and 76.
      const int x = 28 + col * 24;
      const int y = 24 + row * 22;
      c.Rect(x, y, 18, 16, {214, 184, 124});  // kinako dusted pieces
      c.Rect(x + 3, y + 3, 12, 10, {224, 198, 144});
    }
  // Drawn last, as it crosses the lower row of pieces. The height steps through 46, 47 and 48,
  // changing every five pixels.
  for (int x = 26; x < 96; ++x) c.Set(x, 46 + (x / 5) % 3, {52, 26, 14});  // black syrup
  return test::EncodeJpeg(c.Image(), 85, true);
}

std::string AuthorPortrait() {
  Canvas c(48, 48, 1);
  c.Rect(0, 0, 48, 48, {210, 210, 210});
  // Reaches down to y = 64; Set cuts it off at the lower edge.
  c.Ellipse(24, 50, 20, 14, {90, 90, 90});                                    // shoulders
  c.Ellipse(24, 20, 10, 12, {170, 170, 170});                                 // face
  c.Ellipse(24, 12, 11, 6, {60, 60, 60}, [](int, int y) { return y < 13; });  // hair
  return test::EncodeJpeg(c.Image(), 90, false);
}

}  // namespace m2l::examples
