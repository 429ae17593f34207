// The recipes of bench/photo's memory figures: pictures whose header asks for
// the largest image the loader takes, in a file of a few kilobytes.
//
//   make_large_pictures FILE
//       one recipe whose dish photograph and author photograph are each a
//       progressive CMYK JPEG that declares 7071 x 7071 pixels (just under
//       the 50-megapixel cap) and holds the data of a small image: libjpeg
//       takes the missing data as ending early (a warning), so the image is
//       accepted and decoded in full, and for a progressive image it first
//       keeps the coefficients of the whole image.

#include <fstream>
#include <iostream>
#include <string>

#include "platform/TextEncoding.h"
#include "support/JpegWriter.h"
#include "support/RciWriter.h"

namespace {

constexpr std::uint16_t kSide = 7071;  // 7071 * 7071 = 49,999,041 pixels

std::string LargePicture() {
  m2l::test::JpegOptions options;
  options.Width = 64;
  options.Height = 64;
  options.Components = 4;
  options.Progressive = true;
  return m2l::test::WithJpegSize(m2l::test::MakeJpeg(options), kSide, kSide);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_large_pictures FILE\n";
    return 2;
  }
  m2l::test::RciRecipe r;
  r.DishName = m2l::Sjis("大きな写真");
  r.AuthorFlag = 1;
  r.AuthorName = m2l::Sjis("作者");
  r.Steps.push_back({m2l::Sjis("盛りつける。"), {}});
  r.DishPhotoFlag = 1;
  r.DishPhoto.Bytes = LargePicture();
  r.AuthorPhotoFlag = 1;
  r.AuthorPhoto.Bytes = LargePicture();
  std::ofstream out(argv[1], std::ios::binary);
  const std::string bytes = m2l::test::BuildRciFile(r);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good() ? 0 : 1;
}
