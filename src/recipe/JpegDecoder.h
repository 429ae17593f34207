#pragma once

#include <cstdint>
#include <memory>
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

// Decodes one JPEG image, every coefficient of it, through a strip of rows
// that is reused, and returns its size (grayscale gives one component per
// pixel, colour three, CMYK four) with its bytes: those of data up to and
// including where libjpeg stopped reading the image at its end marker (all
// of data when it has none), as a copy, or, when `owner` holds data and
// those bytes are at least half of it, a share of owner. Nothing reads
// the pixels, so they are made at 1/8 scale; the image is refused exactly
// where a full-size decode with libjpeg's defaults refuses it. Raises
// EJpegError when the bytes are not a JPEG image, when the decoder meets an
// error, or when a guard above refuses the image. Warnings, such as data that
// ends early, are ignored: the image is then what was decoded. Memory: the
// strip, and for a progressive image the coefficients libjpeg holds for the
// whole of it (about 2 bytes a sample, which kMaxPicturePixels bounds).
Picture DecodeJpeg(std::span<const std::uint8_t> data,
                   std::shared_ptr<const ByteBuffer> owner = nullptr);

}  // namespace m2l
