#pragma once

#include <string>

namespace m2l::test {

// What a plain full-size decode makes of some bytes: libjpeg's default
// decoding (fancy upsampling included) into one buffer that holds the whole
// image, warnings ignored, the rows read to the last one. Error is libjpeg's
// message, or "" when the image decoded.
struct ReferenceDecode {
  std::string Error;
  int Width = 0;
  int Height = 0;
  int Components = 0;
};

ReferenceDecode DecodeJpegInFull(const std::string& jpeg);

}  // namespace m2l::test
