#pragma once

#include <memory>
#include <string_view>

#include "platform/ByteBuffer.h"

namespace m2l {

// A picture of the recipe, or nothing: the JPEG bytes as the file holds them,
// which the loader decoded in full before it kept them, and the image's size.
// Nothing in the system reads the pixels, so none are kept; an output that
// shows the picture writes Jpeg as it stands.
struct Picture {
  int Width = 0;
  int Height = 0;
  int Components = 0;  // of the decoded image: 1 grayscale, 3 colour, 4 CMYK
  // Lies in Storage, which copies of the picture share and nothing changes:
  // the loader reads a photograph's bytes into a buffer of its own, so no
  // copy of them is made (4.6 MB for a 12-megapixel one).
  std::string_view Jpeg;
  std::shared_ptr<const ByteBuffer> Storage;

  bool Empty() const { return Width == 0 || Height == 0; }
  void Clear() { *this = Picture{}; }
};

}  // namespace m2l
