// The recipes of bench/book-memory: COUNT recipes, each with a dish
// photograph of about MEGABYTES MB, a small image whose JPEG carries its
// size in APP15 segments of filler (so that loading them stays quick).
//
//   make_photo_book FOLDER COUNT MEGABYTES
//       writes FOLDER/r0001.rci ... (FOLDER must exist)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/TextEncoding.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/RciWriter.h"

namespace {

constexpr std::size_t kSegmentData = 65533;  // the largest an APPn segment holds

// The JPEG with APP15 segments of filler after its start marker, to about
// `size` bytes; `seed` makes the filler of each photograph its own.
std::string Padded(const std::string& jpeg, std::size_t size, unsigned seed) {
  std::string padded = jpeg.substr(0, 2);
  for (std::size_t filler = 0; padded.size() + jpeg.size() < size; ++filler) {
    const std::size_t length = kSegmentData + 2;
    padded += "\xFF\xEF";
    padded += static_cast<char>(length >> 8);
    padded += static_cast<char>(length & 0xFF);
    padded += std::string(kSegmentData, static_cast<char>('a' + (seed + filler) % 26));
  }
  return padded + jpeg.substr(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_photo_book FOLDER COUNT MEGABYTES\n";
    return 2;
  }
  const int count = std::atoi(argv[2]);
  const std::size_t size = std::strtoull(argv[3], nullptr, 10) << 20;
  const std::string jpeg = m2l::test::MakeJpeg(64, 48, 3);
  for (int i = 1; i <= count; ++i) {
    m2l::test::RciRecipe r;
    r.DishName = m2l::Sjis("写真の料理") + std::to_string(i);
    r.Steps.push_back({m2l::Sjis("盛りつける。"), {}});
    r.DishPhotoFlag = 1;
    r.DishPhoto.Bytes = Padded(jpeg, size, static_cast<unsigned>(i));
    char name[32];
    std::snprintf(name, sizeof name, "/r%04d.rci", i);
    std::ofstream out(std::string(argv[1]) + name, std::ios::binary);
    const std::string bytes = m2l::test::BuildRciFile(r);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) return 1;
  }
  return 0;
}
