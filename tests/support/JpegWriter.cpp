/*
 * Builds JPEG byte strings in memory for tests, either from a caller's pixels or from a computed
 * pattern. Both ways end in Encode, which runs libjpeg's compressor once from set-up to clean-up
 * and returns the finished bytes. The With... functions work on such finished bytes instead: they
 * find the frame header and overwrite single bytes in a copy, so they can state sizes and sampling
 * ratios that the encoder itself would not produce. No state is kept between calls.
 */
#include "tests/support/JpegWriter.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace m2l::test {

namespace {

// A progressive grayscale script of `scans` scans: the DC coefficients, then
// the 63 AC coefficients in bands, the first bands sent in two passes of
// successive approximation once every coefficient has a band of its own.
std::vector<jpeg_scan_info> ScanScript(int scans) {
  // One DC scan plus at most 63 single-coefficient bands, each sent twice, gives the upper limit:
  // 1 + 2 * 63 = 127.
  if (scans < 2 || scans > 127) throw std::invalid_argument("scan count out of range");
  std::vector<jpeg_scan_info> script;
  script.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
  const int bands = std::min(scans - 1, 63);
  // For 100 scans there are 63 bands and 36 refined ones: 1 + 36 * 2 + 27 = 100.
  const int refined = scans - 1 - bands;
  for (int band = 0; band < bands; ++band) {
    // Integer division leaves no gap or overlap between bands: 10 scans make 9 bands, from 1..7 up
    // to 57..63.
    const int first = 1 + band * 63 / bands;
    const int last = (band + 1) * 63 / bands;
    if (band < refined) {
      // The first pass leaves out the lowest bit of each coefficient and the second supplies it,
      // so the order of the two matters.
      script.push_back({1, {0, 0, 0, 0}, first, last, 0, 1});
      script.push_back({1, {0, 0, 0, 0}, first, last, 1, 0});
    } else {
      script.push_back({1, {0, 0, 0, 0}, first, last, 0, 0});
    }
  }
  return script;
}

}  // namespace

std::uint8_t JpegPatternValue(int x, int y, int c) {
  // The sum wraps at 256: x 30, y 10, c 1 gives 300, stored as 44.
  return static_cast<std::uint8_t>((x * 7 + y * 3 + c * 60) & 0xFF);
}

namespace {

std::string Encode(const RawImage& image, int quality, bool progressive,
                   const std::vector<jpeg_scan_info>* script, const JpegOptions* extra = nullptr) {
  // libjpeg's standard error handler ends the program: a test helper given
  // a bad image has nothing better to do.
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&info, &out, &out_size);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = image.Components;
  info.in_color_space = image.Components == 1   ? JCS_GRAYSCALE
                        : image.Components == 4 ? JCS_CMYK
                                                : JCS_RGB;
  // This needs in_color_space and resets the other parameters, so quality, restarts, sampling and
  // scans are set after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (extra != nullptr) {
    info.restart_in_rows = extra->RestartRows;
    for (int c = 0; c < info.num_components && c < 4; ++c) {
      // H alone decides whether the default stays, so a caller who sets H must set V too.
      if (extra->Factors[c].H == 0) continue;
      info.comp_info[c].h_samp_factor = extra->Factors[c].H;
      info.comp_info[c].v_samp_factor = extra->Factors[c].V;
    }
  }
  if (script != nullptr) {
    // libjpeg keeps only the pointer, so the script must outlive the compression.
    info.scan_info = script->data();
    info.num_scans = static_cast<int>(script->size());
  } else if (progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t row_bytes = static_cast<std::size_t>(image.Width * image.Components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {
        const_cast<unsigned char*>(image.Pixels.data() + row_bytes * info.next_scanline)};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The size and buffer are final only after jpeg_finish_compress. The buffer is malloc'ed by
  // libjpeg and not released by jpeg_destroy_compress, hence the copy and the free.
  std::string bytes(reinterpret_cast<const char*>(out), out_size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

}  // namespace

std::string EncodeJpeg(const RawImage& image, int quality, bool progressive) {
  return Encode(image, quality, progressive, nullptr);
}

std::string MakeJpeg(const JpegOptions& options) {
  RawImage image;
  image.Width = options.Width;
  image.Height = options.Height;
  // The scan script names component 0 only, so asking for a scan count overrides Components.
  image.Components = options.Scans > 0 ? 1 : options.Components;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      for (int c = 0; c < image.Components; ++c) image.Pixels.push_back(JpegPatternValue(x, y, c));
  if (options.Scans > 0) {
    const std::vector<jpeg_scan_info> script = ScanScript(options.Scans);
    return Encode(image, options.Quality, true, &script, &options);
  }
  return Encode(image, options.Quality, options.Progressive, nullptr, &options);
}

std::string MakeJpeg(int width, int height, int components) {
  JpegOptions options;
  options.Width = width;
  options.Height = height;
  options.Components = components;
  return MakeJpeg(options);
}

namespace {

// The offset of the first frame header (SOF0..SOF2): FF Cn, length (2),
// precision (1), height (2), width (2), components (1), then per component
// its id (1), sampling factors (1: horizontal in the high 4 bits) and
// quantisation table (1); all big-endian.
std::size_t FrameHeader(const std::string& jpeg) {
  // Starts behind the two-byte start marker. A segment's length counts its own two bytes but not
  // the marker, hence the step of 2 + length: a segment of length 16 at 2 leads to 20.
  std::size_t at = 2;
  while (at + 10 <= jpeg.size()) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC2) return at;
    at += 2 + length;
  }
  throw std::invalid_argument("no frame header");
}

}  // namespace

std::string WithJpegSize(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  const std::size_t at = FrameHeader(jpeg);
  jpeg[at + 5] = static_cast<char>(height >> 8);
  jpeg[at + 6] = static_cast<char>(height & 0xFF);
  jpeg[at + 7] = static_cast<char>(width >> 8);
  jpeg[at + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

std::string WithJpegSampling(std::string jpeg, int component, int h, int v) {
  const std::size_t at = FrameHeader(jpeg);
  const std::size_t factors = at + 10 + 3 * static_cast<std::size_t>(component) + 1;
  // A negative component has already wrapped in the offset, but is refused here before the offset
  // is used.
  if (component < 0 || component >= static_cast<unsigned char>(jpeg[at + 9]) ||
      factors >= jpeg.size())
    throw std::invalid_argument("no such component");
  // Both factors share one byte, so each must fit in 4 bits: 2 and 1 give 0x21.
  jpeg[factors] = static_cast<char>(h << 4 | v);
  return jpeg;
}

}  // namespace m2l::test
