#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recipe/JpegDecoder.h"
#include "tests/support/JpegReference.h"
#include "tests/support/JpegWriter.h"

namespace m2l::test {
namespace {

using namespace std::string_view_literals;

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

int CountScans(const std::string& jpeg) {
  // Entropy-coded data stuffs a 0 after every FF, so FF DA is always a marker.
  int scans = 0;
  for (std::size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2))
    ++scans;
  return scans;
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

TEST(JpegDecoder, KeepsTheSizeAndTheBytesOfTheImage) {
  JpegOptions cmyk = Options(24, 16, 4);
  cmyk.Progressive = true;
  const DecodeCase cases[] = {
      {"grayscale", Options(8, 8, 1), 1},
      {"colour of odd size", Options(33, 17, 3), 3},
      {"progressive colour", Options(40, 24, 3, true), 3},
      {"progressive CMYK", cmyk, 4},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = MakeJpeg(c.options);
    const Picture p = DecodeJpeg(Bytes(jpeg));
    EXPECT_EQ(p.Width, c.options.Width);
    EXPECT_EQ(p.Height, c.options.Height);
    EXPECT_EQ(p.Components, c.components);
    EXPECT_EQ(p.Jpeg, jpeg);
  }
}

TEST(JpegDecoder, RefusesWhatIsNoJpegImage) {
  const std::string jpeg = MakeJpeg(Options(16, 16, 3));
  for (const std::string& bytes : {std::string(), std::string("GIF89a..."), jpeg.substr(0, 2),
                                   jpeg.substr(0, jpeg.size() / 8)}) {
    EXPECT_THROW(DecodeJpeg(Bytes(bytes)), EJpegError) << bytes.size();
  }
}

// An APP1 segment as a camera writes it, holding a whole JPEG of its own (a
// thumbnail with its own end marker), put after the start marker.
std::string WithExifThumbnail(const std::string& jpeg, const std::string& thumbnail) {
  const std::string payload = std::string("Exif\0\0", 6) + thumbnail;
  const std::size_t length = payload.size() + 2;
  std::string app1 = "\xFF\xE1";
  app1 += static_cast<char>(length >> 8);
  app1 += static_cast<char>(length & 0xFF);
  return jpeg.substr(0, 2) + app1 + payload + jpeg.substr(2);
}

// A picture keeps its bytes up to and including the end marker where libjpeg
// stopped reading the image; with no end marker, all it was given.
TEST(JpegDecoder, KeepsTheBytesUpToTheImagesEndMarker) {
  const std::string jpeg = MakeJpeg(Options(64, 64, 3));
  const std::string progressive = MakeJpeg(Options(40, 24, 3, true));
  const std::string with_thumbnail = WithExifThumbnail(jpeg, MakeJpeg(Options(8, 8, 3)));
  const struct {
    const char* name;
    std::string given;
    std::string kept;
  } cases[] = {
      {"the image alone", jpeg, jpeg},
      {"cut before its end", jpeg.substr(0, jpeg.size() * 2 / 3),
       jpeg.substr(0, jpeg.size() * 2 / 3)},
      {"no end marker", jpeg.substr(0, jpeg.size() - 2), jpeg.substr(0, jpeg.size() - 2)},
      {"trailing bytes", jpeg + "trailing bytes", jpeg},
      {"trailing bytes of zeros", jpeg + std::string(5000, '\0'), jpeg},
      {"a second image after it", jpeg + progressive, jpeg},
      {"progressive, trailing bytes", progressive + "\xFF\xD9\xFF", progressive},
      {"a thumbnail's end marker inside", with_thumbnail + "tail", with_thumbnail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = DecodeJpeg(Bytes(c.given));
    EXPECT_EQ(p.Width, c.name[0] == 'p' ? 40 : 64);
    EXPECT_EQ(p.Jpeg, c.kept);
  }
}

// The images the corpus below damages: every kind of image the decoder has
// a path for (baseline and progressive, each colour space, restart markers,
// every sampling libjpeg supports, and some it refuses).
std::vector<std::pair<std::string, std::string>> CorpusImages() {
  std::vector<std::pair<std::string, std::string>> images;
  auto add = [&](std::string name, JpegOptions options) {
    images.emplace_back(std::move(name), MakeJpeg(options));
  };
  add("baseline colour 4:2:0", Options(40, 24, 3));
  add("baseline grayscale", Options(33, 17, 1));
  add("progressive colour", Options(40, 32, 3, true));
  add("progressive grayscale of 12 scans", Options(24, 24, 1, true, 12));
  add("baseline CMYK", Options(24, 16, 4));
  add("progressive CMYK", Options(24, 16, 4, true));
  JpegOptions restarts = Options(48, 40, 3);
  restarts.RestartRows = 1;
  add("restart after every MCU row", restarts);
  restarts.Progressive = true;
  add("progressive with restarts", restarts);
  struct Sampling {
    const char* name;
    int h, v;
  };
  for (const Sampling s : {Sampling{"4:4:4", 1, 1}, Sampling{"4:2:2", 2, 1},
                           Sampling{"4:4:0", 1, 2}, Sampling{"4:1:1", 4, 1}, Sampling{"3x1", 3, 1},
                           Sampling{"1x4", 1, 4}, Sampling{"4x2", 4, 2}, Sampling{"2x4", 2, 4},
                           Sampling{"3x2", 3, 2}, Sampling{"2x3", 2, 3}}) {
    JpegOptions options = Options(40, 36, 3);
    options.Factors[0] = {s.h, s.v};
    options.Factors[1] = options.Factors[2] = {1, 1};
    add(std::string("sampling ") + s.name, options);
  }
  // The two chroma components sampled differently: at a reduced scale
  // libjpeg enlarges the transform of one of them and not of the other.
  JpegOptions mixed = Options(40, 36, 3);
  mixed.Factors[0] = {2, 2};
  mixed.Factors[1] = {2, 1};
  mixed.Factors[2] = {1, 1};
  add("sampling 2x2 : 2x1 : 1x1", mixed);
  // Ratios that are not whole numbers, which libjpeg cannot upsample.
  JpegOptions flat = Options(40, 36, 3);
  flat.Factors[0] = flat.Factors[1] = flat.Factors[2] = {1, 1};
  const std::string full = MakeJpeg(flat);
  images.emplace_back("fractional sampling 3x1 : 2x1",
                      WithJpegSampling(WithJpegSampling(full, 0, 3, 1), 1, 2, 1));
  images.emplace_back(
      "fractional sampling 2x2 : 1x1 : 2x1",
      WithJpegSampling(WithJpegSampling(MakeJpeg(Options(40, 36, 3)), 2, 2, 1), 0, 2, 2));
  return images;
}

// Each image cut short, with bytes flipped, and with markers put in at
// places spread over it.
std::vector<std::pair<std::string, std::string>> Damaged(const std::string& jpeg) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::size_t n = jpeg.size();
  constexpr std::size_t kPlaces = 24;
  for (std::size_t k = 0; k < kPlaces; ++k) {
    const std::size_t at = 2 + (n - 2) * k / kPlaces;
    out.emplace_back("cut at " + std::to_string(at), jpeg.substr(0, at));
    for (const unsigned char mask : {0xFF, 0x01, 0x80}) {
      std::string flipped = jpeg;
      flipped[at] = static_cast<char>(flipped[at] ^ mask);
      out.emplace_back("byte " + std::to_string(at) + " ^ " + std::to_string(mask), flipped);
    }
    // End of image, a restart, a second start of image, a scan header, an
    // empty table, a restart interval, and a lone FF.
    for (const std::string_view marker :
         {"\xFF\xD9"sv, "\xFF\xD0"sv, "\xFF\xD8"sv, "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"sv,
          "\xFF\xC4\x00\x03\x00"sv, "\xFF\xDD\x00\x04\x00\x01"sv, "\xFF"sv}) {
      std::string inserted = jpeg;
      inserted.insert(at, marker);
      out.emplace_back("marker " + std::to_string(static_cast<unsigned char>(marker.back())) +
                           " at " + std::to_string(at),
                       inserted);
    }
  }
  for (const std::size_t cut : {n - 1, n - 2})
    out.emplace_back("cut at " + std::to_string(cut), jpeg.substr(0, cut));
  return out;
}

// The decoder's result in the reference decode's terms: its error text,
// empty when the image is accepted, and the size it keeps.
ReferenceDecode DecodeAsTheLoaderDoes(const std::string& bytes) {
  ReferenceDecode result;
  try {
    const Picture picture = DecodeJpeg(Bytes(bytes));
    result.Width = picture.Width;
    result.Height = picture.Height;
    result.Components = picture.Components;
  } catch (const EJpegError& e) {
    result.Error = e.what();
  }
  return result;
}

void ExpectTheSame(const ReferenceDecode& got, const ReferenceDecode& expected) {
  EXPECT_EQ(got.Error, expected.Error);
  EXPECT_EQ(got.Width, expected.Width);
  EXPECT_EQ(got.Height, expected.Height);
  EXPECT_EQ(got.Components, expected.Components);
}

// The loader keeps no pixels, and decodes through a strip at 1/8 scale; it
// must still accept and refuse exactly what a full-size decode with
// libjpeg's defaults accepts and refuses, with the same size.
TEST(JpegDecoder, RefusesWhatAFullDecodeRefusesOverADamagedCorpus) {
  int refused = 0;
  int total = 0;
  for (const auto& [image, jpeg] : CorpusImages()) {
    std::vector<std::pair<std::string, std::string>> variants = Damaged(jpeg);
    variants.emplace_back("intact", jpeg);
    for (const auto& [damage, bytes] : variants) {
      SCOPED_TRACE(image + ", " + damage);
      const ReferenceDecode expected = DecodeJpegInFull(bytes);
      ExpectTheSame(DecodeAsTheLoaderDoes(bytes), expected);
      refused += expected.Error.empty() ? 0 : 1;
      ++total;
    }
  }
  // The corpus is worth its name only if it holds both outcomes in number.
  EXPECT_GT(refused, total / 10);
  EXPECT_LT(refused, total * 9 / 10);
}

// Bytes given in pieces of a fixed size, the calls counted; it raises at the
// call numbered `fail_at` when one is given.
class PieceInput final : public JpegInput {
 public:
  PieceInput(std::string_view bytes, std::size_t piece, std::size_t fail_at = 0)
      : bytes_(bytes), piece_(piece), fail_at_(fail_at) {}
  std::span<const std::uint8_t> Next() override {
    if (++calls == fail_at_) throw std::runtime_error("the disk failed");
    const std::string_view next = bytes_.substr(0, piece_);
    bytes_.remove_prefix(next.size());
    return {reinterpret_cast<const std::uint8_t*>(next.data()), next.size()};
  }
  std::size_t calls = 0;

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t fail_at_;
};

struct Outcome {
  std::string error;
  int width = 0, height = 0, components = 0;
  std::optional<std::size_t> end;
  bool operator==(const Outcome&) const = default;
};

Outcome ReadInPieces(const std::string& bytes, std::size_t piece) {
  PieceInput input(bytes, piece);
  Outcome outcome;
  try {
    const JpegImage image = ReadJpeg(input);
    outcome = {"", image.Width, image.Height, image.Components, image.End};
  } catch (const EJpegError& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// The loader hands the decoder a picture in pieces as it reads them from the
// file: whatever the pieces' size, every image of the corpus, damaged or
// not, is accepted or refused as in one piece, with the same size and end
// (the pieces' edges fall inside markers, segments that libjpeg skips, and
// entropy-coded data).
TEST(JpegDecoder, ReadsInPiecesAsInOne) {
  for (const auto& [image, jpeg] : CorpusImages()) {
    std::vector<std::pair<std::string, std::string>> variants = Damaged(jpeg);
    variants.emplace_back("intact", jpeg);
    variants.emplace_back("trailing bytes", jpeg + std::string(300, 'x'));
    variants.emplace_back("a thumbnail", WithExifThumbnail(jpeg, jpeg) + "tail");
    for (const auto& [damage, bytes] : variants) {
      SCOPED_TRACE(image + ", " + damage);
      const Outcome whole = ReadInPieces(bytes, bytes.size());
      for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100}})
        ASSERT_EQ(ReadInPieces(bytes, piece), whole) << piece;
    }
  }
}

// A picture's field may declare gigabytes after its image: the decoder asks
// for no more than the piece that holds the end marker, and an error of the
// input is the input's own, not a damaged image.
TEST(JpegDecoder, ReadsNoPieceAfterTheEndAndPassesTheInputsErrorOn) {
  const std::string jpeg = MakeJpeg(Options(64, 64, 3));
  const std::string field = jpeg + std::string(100 * 64, '\0');
  for (const std::size_t piece : {std::size_t{64}, std::size_t{1000}, jpeg.size()}) {
    PieceInput input(field, piece);
    const JpegImage image = ReadJpeg(input);
    EXPECT_EQ(image.End, jpeg.size());
    EXPECT_EQ(input.calls, (jpeg.size() + piece - 1) / piece) << piece;
  }
  for (const std::size_t fail_at : {std::size_t{1}, std::size_t{3}}) {
    PieceInput input(jpeg, 64, fail_at);
    EXPECT_THROW(ReadJpeg(input), std::runtime_error) << fail_at;
  }
}

// Damage of several places at once, bytes cut out among them, which the
// corpus above does not make: drawn from a fixed seed, so that a failure
// repeats. Images that the pixel guard refuses before decoding are left out:
// a full decode has no such guard.
TEST(JpegDecoder, RefusesWhatAFullDecodeRefusesAfterMixedDamage) {
  std::vector<std::string> images;
  for (const auto& [name, jpeg] : CorpusImages()) images.push_back(jpeg);
  JpegOptions larger = Options(203, 117, 4, true);
  larger.RestartRows = 1;
  images.push_back(MakeJpeg(larger));
  images.push_back(MakeJpeg(Options(203, 117, 3)));
  std::uint64_t state = 12345;
  const auto draw = [&state](std::uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((state >> 33) % below);
  };
  int compared = 0;
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = images[draw(images.size())];
    for (std::size_t edits = 1 + draw(4); edits > 0 && bytes.size() > 4; --edits) {
      const std::size_t at = 2 + draw(bytes.size() - 2);
      switch (draw(4)) {
        case 0:
          bytes[at] = static_cast<char>(draw(256));
          break;
        case 1:
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << draw(8)));
          break;
        case 2:
          bytes.insert(at, {'\xFF', static_cast<char>(draw(256))});
          break;
        default:
          bytes.erase(at, 1 + draw(16));
          break;
      }
    }
    const ReferenceDecode got = DecodeAsTheLoaderDoes(bytes);
    if (got.Error == "JPEG image too large") continue;
    SCOPED_TRACE("round " + std::to_string(round));
    const ReferenceDecode expected = DecodeJpegInFull(bytes);
    ExpectTheSame(got, expected);
    refused += expected.Error.empty() ? 0 : 1;
    ++compared;
  }
  EXPECT_GT(refused, compared / 10);
  EXPECT_LT(refused, compared * 9 / 10);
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
    EXPECT_EQ(DecodeAsTheLoaderDoes(WithJpegSize(small, size.width, size.height)).Error,
              "JPEG image too large");
  }
}

TEST(JpegDecoder, RefusesProgressiveImagesOfTooManyScans) {
  const std::string at_limit = MakeJpeg(Options(24, 16, 1, true, kMaxProgressiveScans));
  ASSERT_EQ(CountScans(at_limit), kMaxProgressiveScans);
  EXPECT_EQ(DecodeAsTheLoaderDoes(at_limit).Error, "");
  for (const int scans : {kMaxProgressiveScans + 1, 127}) {
    const std::string jpeg = MakeJpeg(Options(24, 16, 1, true, scans));
    ASSERT_EQ(CountScans(jpeg), scans);
    EXPECT_EQ(DecodeAsTheLoaderDoes(jpeg).Error, "progressive JPEG with more than 100 scans");
  }
}

}  // namespace
}  // namespace m2l::test
