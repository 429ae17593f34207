#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>

#include "recipe/JpegDecoder.h"
#include "support/JpegWriter.h"

namespace m2l::test {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Mean distance of the decoded pixels from the pattern they were made of.
double MeanError(const Picture& p) {
  double sum = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      for (int c = 0; c < p.Components; ++c) {
        const int got = p.Pixels[static_cast<std::size_t>((y * p.Width + x) * p.Components + c)];
        sum += std::abs(got - JpegPatternValue(x, y, c));
      }
  return sum / static_cast<double>(p.Pixels.size());
}

int CountScans(const std::string& jpeg) {
  // Entropy-coded data stuffs a 0 after every FF, so FF DA is always a marker.
  int scans = 0;
  for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2))
    ++scans;
  return scans;
}

// The message of the EJpegError that decoding raises, or "" when none.
std::string DecodeError(const std::string& jpeg) {
  try {
    DecodeJpeg(Bytes(jpeg));
  } catch (const EJpegError& e) {
    return e.what();
  }
  return "";
}

struct DecodeCase {
  const char* name;
  JpegOptions options;
  int components;
};

JpegOptions Options(int width, int height, int components, bool progressive = false,
                    int scans = 0) {
  JpegOptions options;
  options.Width = width;
  options.Height = height;
  options.Components = components;
  options.Quality = 100;
  options.Progressive = progressive;
  options.Scans = scans;
  return options;
}

TEST(JpegDecoder, DecodesTheWholeImageAtFullSize) {
  const DecodeCase cases[] = {
      {"grayscale", Options(8, 8, 1), 1},
      {"colour of odd size", Options(33, 17, 3), 3},
      {"progressive colour", Options(40, 24, 3, true), 3},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = DecodeJpeg(Bytes(MakeJpeg(c.options)));
    EXPECT_EQ(p.Width, c.options.Width);
    EXPECT_EQ(p.Height, c.options.Height);
    EXPECT_EQ(p.Components, c.components);
    ASSERT_EQ(p.Pixels.size(), static_cast<std::size_t>(p.Width * p.Height * p.Components));
    EXPECT_LT(MeanError(p), 8.0);
  }
}

TEST(JpegDecoder, RefusesWhatIsNoJpegImage) {
  const std::string jpeg = MakeJpeg(Options(16, 16, 3));
  for (const std::string& bytes : {std::string(), std::string("GIF89a..."), jpeg.substr(0, 2),
                                   jpeg.substr(0, jpeg.size() / 8)}) {
    EXPECT_THROW(DecodeJpeg(Bytes(bytes)), EJpegError) << bytes.size();
  }
}

TEST(JpegDecoder, DataThatEndsEarlyKeepsWhatWasDecoded) {
  const std::string jpeg = MakeJpeg(Options(64, 64, 3));
  const Picture p = DecodeJpeg(Bytes(jpeg.substr(0, jpeg.size() * 2 / 3)));
  EXPECT_EQ(p.Width, 64);
  EXPECT_EQ(p.Height, 64);
  // The first rows arrived whole.
  EXPECT_NEAR(p.Pixels[0], JpegPatternValue(0, 0, 0), 8);
  // Bytes after the image are not read.
  EXPECT_NO_THROW(DecodeJpeg(Bytes(jpeg + "trailing bytes")));
}

TEST(JpegDecoder, RefusesImagesAboveThePixelLimitBeforeDecoding) {
  const std::string small = MakeJpeg(Options(8, 8, 1));
  struct Size {
    std::uint16_t width, height;
  };
  // 10000 x 5001 is just above the limit; 65500 x 65500 overflows 32 bits.
  for (const Size size : {Size{10000, 5001}, Size{65500, 65500}, Size{50001, 1000}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_GT(std::uint64_t{size.width} * size.height, kMaxPicturePixels);
    EXPECT_EQ(DecodeError(WithJpegSize(small, size.width, size.height)), "JPEG image too large");
  }
}

TEST(JpegDecoder, RefusesProgressiveImagesOfTooManyScans) {
  const std::string at_limit = MakeJpeg(Options(24, 16, 1, true, kMaxProgressiveScans));
  ASSERT_EQ(CountScans(at_limit), kMaxProgressiveScans);
  EXPECT_EQ(DecodeError(at_limit), "");
  for (const int scans : {kMaxProgressiveScans + 1, 127}) {
    const std::string jpeg = MakeJpeg(Options(24, 16, 1, true, scans));
    ASSERT_EQ(CountScans(jpeg), scans);
    EXPECT_EQ(DecodeError(jpeg), "progressive JPEG with more than 100 scans");
  }
}

}  // namespace
}  // namespace m2l::test
