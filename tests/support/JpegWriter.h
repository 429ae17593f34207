#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace m2l::test {

struct JpegOptions {
  int Width = 16;
  int Height = 8;
  int Components = 3;  // 1 grayscale, 3 colour, 4 CMYK
  int Quality = 85;
  bool Progressive = false;  // libjpeg's usual progression (about ten scans)
  // A progressive grayscale image of exactly this many scans, 2 to 127, in
  // place of the usual progression; 0 for none.
  int Scans = 0;
  // A restart marker after every this many MCU rows; 0 for none.
  int RestartRows = 0;
  // Sampling factors (horizontal, vertical; 1 to 4) of each component; 0 for
  // libjpeg's default (4:2:0 colour). The largest factor must be a whole
  // multiple of each component's, or libjpeg cannot encode the image (see
  // WithJpegSampling).
  struct Sampling {
    int H = 0, V = 0;
  };
  Sampling Factors[4] = {};
};

// Raw pixels to encode: rows of Width * Components bytes, top row first.
struct RawImage {
  int Width = 0;
  int Height = 0;
  int Components = 3;  // 1 grayscale, 3 RGB, 4 CMYK
  std::vector<std::uint8_t> Pixels;
};

// Encodes the pixels with libjpeg, baseline or with libjpeg's usual
// progression.
std::string EncodeJpeg(const RawImage& image, int quality, bool progressive);

// Encodes a picture of a smooth colour pattern with libjpeg. The pixel at
// (x, y) of component c is JpegPatternValue(x, y, c) before compression.
std::string MakeJpeg(const JpegOptions& options);
std::string MakeJpeg(int width, int height, int components);
std::uint8_t JpegPatternValue(int x, int y, int c);

// The JPEG with the size in its frame header replaced; nothing else changes,
// so the image data no longer fits the header.
std::string WithJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height);

// The JPEG with the sampling factors of one component (0 the first) replaced
// in its frame header, for ratios that libjpeg cannot encode.
std::string WithJpegSampling(std::string jpeg, int component, int h, int v);

}  // namespace m2l::test
