#pragma once

#include <cstdint>
#include <vector>

#include "recipe/PixelAllocator.h"

namespace m2l {

// A decoded raster image, or nothing. Pixels are rows of Width * Components
// bytes, top row first; nothing in the system reads them beyond the loader's
// tests.
struct Picture {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> Pixels;

  bool Empty() const { return Width == 0 || Height == 0; }
  void Clear() { *this = Picture{}; }
};

}  // namespace m2l
