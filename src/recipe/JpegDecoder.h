#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/Errors.h"
#include "recipe/Picture.h"

namespace m2l {

// A JPEG image that cannot be decoded, or that the guards below refuse.
class EJpegError : public Exception {
 public:
  using Exception::Exception;
};

// Larger images are refused after their header is read, before any decoding:
// a few hundred bytes could otherwise ask for gigabytes.
inline constexpr std::uint64_t kMaxPicturePixels = 50'000'000;
// Progressive images with more scans are refused: each scan walks the whole
// image, so a small file of many scans could take minutes. Photographs have
// about ten.
inline constexpr int kMaxProgressiveScans = 100;

// Where the bytes of one JPEG image come from when they are read piece by
// piece: each call gives the next piece, and an empty one at their end. A
// piece stays valid until the next call. Whatever it raises leaves
// ReadJpeg as it is.
class JpegInput {
 public:
  virtual std::span<const std::uint8_t> Next() = 0;

 protected:
  ~JpegInput() = default;
};

// What decoding one image found: its size (grayscale gives one component per
// pixel, colour three, CMYK four), and where it ends.
struct JpegImage {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  // How many of the input's bytes the image holds: up to and including
  // where libjpeg stopped reading it at its end marker (an EXIF thumbnail's
  // own end marker inside it does not count). No value when the input ran
  // out first, when another scan follows the last row, or when libjpeg met
  // an error after the rows: the image then holds every byte of its input.
  std::optional<std::size_t> End;
};

// Decodes one JPEG image, every coefficient of it, through a strip of rows
// that is reused, taking its bytes from input as libjpeg asks for them and
// never more than one piece beyond its end. Nothing reads the pixels, so
// they are made at 1/8 scale; the image is refused exactly where a
// full-size decode with libjpeg's defaults, given all the bytes at once,
// refuses it. Raises EJpegError when the bytes are not a JPEG image, when
// the decoder meets an error, or when a guard above refuses the image.
// Warnings, such as data that ends early, are ignored: the image is then
// what was decoded. Memory: the strip, and for a progressive image the
// coefficients libjpeg holds for the whole of it (about 2 bytes a sample,
// which kMaxPicturePixels bounds).
JpegImage ReadJpeg(JpegInput& input);

// ReadJpeg over bytes that are all in memory: the picture keeps a copy of
// them up to the image's end (all of them when it has none).
Picture DecodeJpeg(std::span<const std::uint8_t> data);

}  // namespace m2l
