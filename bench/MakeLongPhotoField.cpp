// The recipes of bench/photo-field: a dish photograph whose field declares
// far more bytes than its JPEG holds.
//
//   make_long_photo_field FILE JPEG DECLARED
//       one recipe, without an author, whose dish photograph field holds the
//       bytes of the file JPEG and declares DECLARED bytes (at least the
//       JPEG's size, below 2 GB), block 2 ending with the field. The file
//       holds the JPEG and is then extended to the size it declares without
//       being written (a hole), so that it takes about the JPEG's size on
//       disk; the bytes of the hole are zeros, which the loader never reads.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/TextEncoding.h"
#include "tests/support/RciWriter.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_long_photo_field FILE JPEG DECLARED\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::uint64_t declared = std::stoull(argv[3]);
  if (jpeg.empty() || declared < jpeg.size() || declared > 0x7FFF0000u) {
    std::cerr << "make_long_photo_field: DECLARED must be at least the JPEG's size, below 2 GB\n";
    return 2;
  }
  m2l::test::RciRecipe r;
  r.DishName = m2l::Sjis("長い写真欄");
  r.Steps.push_back({m2l::Sjis("盛りつける。"), {}});
  r.DishPhotoFlag = 1;
  r.DishPhoto = {jpeg, static_cast<std::int32_t>(declared)};
  const std::uint64_t hole = declared - jpeg.size();
  r.Block2Length = static_cast<std::int32_t>(m2l::test::BuildBlock2(r).size() + hole);
  const std::string bytes = m2l::test::BuildRciFile(r);
  {
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) return 1;
  }
  std::error_code error;
  std::filesystem::resize_file(argv[1], bytes.size() + hole, error);
  if (error) {
    std::cerr << "make_long_photo_field: " << argv[1] << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
