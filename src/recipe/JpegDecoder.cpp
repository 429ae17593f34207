// The one file of the project that calls libjpeg.
//
// libjpeg reports errors through error_exit, which must not return. Ours
// longjmps, and every setjmp sits in one of the small phase functions below:
// their frames, and the libjpeg frames between them and the callback, hold
// nothing with a destructor, so no C++ object is ever skipped by the jump.
// ReadJpeg, which owns the C++ objects, calls libjpeg only through them; the
// callback that hands libjpeg the input's pieces catches whatever the input
// raises and longjmps like an error, so no exception crosses libjpeg either.
#include "recipe/JpegDecoder.h"

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace m2l {

namespace {

// The strip the rows are decoded into: an iMCU row of the tallest sampling
// (4 x 8 rows at full size, 4 at the scale below) is the most libjpeg
// returns in one call.
constexpr int kMaxStripRows = 32;

// Hands libjpeg the pieces of a JpegInput, as jpeg_mem_src hands it one
// buffer: when they run out, an end marker of its own after a warning, as
// often as it is asked. It keeps what the end of the image needs: how many
// bytes came before the current piece, and whether that piece is the made-up
// marker. A C++ object, but only ever reached through a pointer, so a longjmp
// skips none of its frames.
class PieceReader {
 public:
  explicit PieceReader(JpegInput& input) : input_(input) {}

  // Moves on to the next piece; false when the input raised, whose error is
  // then kept for the caller of libjpeg.
  bool Next(jpeg_source_mgr& source) noexcept {
    std::span<const std::uint8_t> piece;
    try {
      piece = input_.Next();
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
    before_ += size_;
    ended_ = piece.empty();
    size_ = piece.size();
    start_ = ended_ ? kMadeUpEnd : piece.data();
    source.next_input_byte = start_;
    source.bytes_in_buffer = ended_ ? sizeof kMadeUpEnd : size_;
    return true;
  }

  // The bytes of the input up to where libjpeg's next read would start; no
  // value once the input has run out.
  std::optional<std::size_t> Taken(const jpeg_source_mgr& source) const {
    if (ended_) return std::nullopt;
    return before_ + static_cast<std::size_t>(source.next_input_byte - start_);
  }

  bool Ended() const { return ended_; }

  void RaiseInputError() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static constexpr JOCTET kMadeUpEnd[2] = {0xFF, JPEG_EOI};

  JpegInput& input_;
  std::exception_ptr error_;
  const JOCTET* start_ = nullptr;
  std::size_t before_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
};

// libjpeg's source manager with the reader it takes the pieces from.
struct PieceSource {
  jpeg_source_mgr manager;  // first: libjpeg hands callbacks its address
  PieceReader* reader;
};

struct ErrorState {
  jpeg_error_mgr manager;  // first: libjpeg hands callbacks its address
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Everything libjpeg works on; trivially destructible, so a longjmp may
// leave it behind.
struct DecoderState {
  jpeg_decompress_struct info;
  ErrorState error;
  jpeg_progress_mgr progress;
  PieceSource source;
  bool created;
};

ErrorState& ErrorOf(j_common_ptr info) { return *reinterpret_cast<ErrorState*>(info->err); }

void ExitOnError(j_common_ptr info) {
  ErrorState& error = ErrorOf(info);
  (*info->err->format_message)(info, error.message);
  std::longjmp(error.jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void NoSourceAction(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<PieceSource*>(info->src);
  if (!source->reader->Next(source->manager)) {
    ErrorState& error = ErrorOf(reinterpret_cast<j_common_ptr>(info));
    std::snprintf(error.message, sizeof error.message, "the picture's bytes cannot be read");
    std::longjmp(error.jump, 1);
  }
  if (source->reader->Ended()) WARNMS(info, JWRN_JPEG_EOF);
  return TRUE;
}

// As jpeg_mem_src skips: across pieces, and past the input's end through the
// made-up end markers.
void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  if (count <= 0) return;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInput(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// libjpeg calls this before it takes in more input; while the progressive
// scans are read (inside jpeg_start_decompress) the scan number grows.
void LimitScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->progressive_mode && info->input_scan_number > kMaxProgressiveScans) {
    ErrorState& error = ErrorOf(common);
    std::snprintf(error.message, sizeof error.message, "progressive JPEG with more than %d scans",
                  kMaxProgressiveScans);
    std::longjmp(error.jump, 1);
  }
}

// The phase functions: each returns false when libjpeg raised an error,
// whose text is then in state->error.message.

bool CreateDecoder(DecoderState* state) {
  state->info.err = jpeg_std_error(&state->error.manager);
  state->error.manager.error_exit = ExitOnError;
  state->error.manager.emit_message = IgnoreMessage;
  state->error.manager.output_message = IgnoreOutput;
  if (setjmp(state->error.jump) != 0) return false;
  // A failed creation leaves the object safe to destroy.
  state->created = true;
  jpeg_create_decompress(&state->info);
  state->progress.progress_monitor = LimitScans;
  state->info.progress = &state->progress;
  return true;
}

bool ReadHeader(DecoderState* state, PieceReader* reader) {
  if (setjmp(state->error.jump) != 0) return false;
  jpeg_source_mgr& manager = state->source.manager;
  manager.init_source = NoSourceAction;
  manager.fill_input_buffer = FillInput;
  manager.skip_input_data = SkipInput;
  manager.resync_to_restart = jpeg_resync_to_restart;
  manager.term_source = NoSourceAction;
  manager.bytes_in_buffer = 0;
  manager.next_input_byte = nullptr;
  state->source.reader = reader;
  state->info.src = &manager;
  jpeg_read_header(&state->info, TRUE);
  return true;
}

// What the decoding skips, and why that leaves the errors of a full decode
// (libjpeg's defaults, every row into a buffer of the whole image) as they
// are. libjpeg's errors come from the markers and the entropy-coded data,
// which are read the same way whatever the output, and from the set-up of
// the output stages, which the settings below leave failing exactly where
// the defaults fail:
// - 1/8 scale: every coefficient is still decoded, but each 8 x 8 block's
//   inverse transform gives one pixel (two or four for a subsampled
//   component, whose ratio libjpeg then meets by the transform instead of
//   upsampling), so the transform, the upsampling and the colour conversion
//   handle a 64th of the pixels: a sixth of a photograph's load is saved.
//   The transform raises no errors at any size. A component is upsampled by
//   (its factors x its transform size) to the largest factors; libjpeg-turbo
//   enlarges a transform only while that product still divides the largest
//   factors, so the ratio is a whole number at this scale exactly where it
//   is one at full size, and the upsampler refuses the same fractional
//   samplings. (A rule of "no larger than" instead would make the chroma of
//   a 3 x 2 luma fractional: the corpus test holds such samplings.) The
//   output has as many rows as the iMCU rows need, so every iMCU row is
//   decoded, and nothing after the last. At this scale libjpeg upsamples
//   plainly (its fancy upsampling needs larger blocks), which raises no
//   errors of its own; the merged upsampler is not chosen, as
//   do_fancy_upsampling keeps its default.
// - The colour spaces stay libjpeg's defaults, so the number of components
//   is that of a full decode, and the size kept is the image's, which a full
//   decode outputs.
// Measured and not kept, as they did not pay: the fast integer transform
// (unused at this scale), YCbCr output in place of RGB (slower: libjpeg's
// interleaving of the components is plainer code than its conversion), and
// no block smoothing of progressive images (no difference in the noise).
bool StartDecoding(DecoderState* state) {
  if (setjmp(state->error.jump) != 0) return false;
  state->info.scale_num = 1;
  state->info.scale_denom = 8;
  jpeg_start_decompress(&state->info);
  return true;
}

// The rows are what the image is: whatever follows its last row cannot fail
// a decoded image (FinishDecoding only looks for its end).
// Every row passes through the same strip: nothing reads the pixels, they
// are decoded only so that the errors of a full decode fail the load.
bool ReadRows(DecoderState* state, unsigned char* strip, std::size_t row_bytes, int strip_rows) {
  if (setjmp(state->error.jump) != 0) return false;
  JSAMPROW rows[kMaxStripRows];
  for (int r = 0; r < strip_rows; ++r) rows[r] = strip + row_bytes * static_cast<std::size_t>(r);
  while (state->info.output_scanline < state->info.output_height) {
    // The memory source never suspends; zero rows would mean it did.
    if (jpeg_read_scanlines(&state->info, rows, static_cast<JDIMENSION>(strip_rows)) == 0) {
      std::snprintf(state->error.message, sizeof state->error.message, "JPEG decoder suspended");
      return false;
    }
  }
  return true;
}

// Reads on to the image's end marker: true when libjpeg stopped there (a
// marker inside a segment that libjpeg skips whole, such as an EXIF
// thumbnail's own end marker in APP1, does not count), its source then
// standing right after it. False when libjpeg raised an error on the way:
// the image keeps every byte it was given, as it did before the end was
// looked for, and is not refused. The same when another scan follows the
// image's last row, which makes libjpeg stop there.
bool FinishDecoding(DecoderState* state) {
  if (setjmp(state->error.jump) != 0) return false;
  return jpeg_finish_decompress(&state->info) != FALSE;
}

class Decoder {
 public:
  Decoder() { std::memset(&state_, 0, sizeof state_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (state_.created) jpeg_destroy_decompress(&state_.info);
  }

  DecoderState* State() { return &state_; }
  [[noreturn]] void Fail() const { throw EJpegError(state_.error.message); }

 private:
  DecoderState state_;
};

}  // namespace

JpegImage ReadJpeg(JpegInput& input) {
  Decoder decoder;
  PieceReader reader(input);
  DecoderState* state = decoder.State();
  // An error of the input is its own, not the image's.
  const auto fail = [&] {
    reader.RaiseInputError();
    decoder.Fail();
  };
  if (!CreateDecoder(state)) fail();
  if (!ReadHeader(state, &reader)) fail();

  const std::uint64_t pixels = std::uint64_t{state->info.image_width} * state->info.image_height;
  if (pixels > kMaxPicturePixels) throw EJpegError("JPEG image too large");

  if (!StartDecoding(state)) fail();
  const std::size_t row_bytes = std::size_t{state->info.output_width} *
                                static_cast<std::size_t>(state->info.output_components);
  // One iMCU row (2 rows of a 4:2:0 photograph at this scale) per call, so
  // that libjpeg hands over all the rows it has decoded at once. The
  // library's build decides whether the scaled DCT size is named for both
  // directions.
#if JPEG_LIB_VERSION >= 70
  const int dct_rows = state->info.min_DCT_v_scaled_size;
#else
  const int dct_rows = state->info.min_DCT_scaled_size;
#endif
  const int strip_rows = std::clamp(state->info.max_v_samp_factor * dct_rows, 1, kMaxStripRows);
  // Left uninitialised, as the decoder writes every row before it is read.
  const std::unique_ptr<unsigned char[]> strip(
      new unsigned char[row_bytes * static_cast<std::size_t>(strip_rows)]);
  if (!ReadRows(state, strip.get(), row_bytes, strip_rows)) fail();
  JpegImage image;
  image.Width = static_cast<int>(state->info.image_width);
  image.Height = static_cast<int>(state->info.image_height);
  image.Components = state->info.output_components;
  // After the size is taken: damaged bytes after the image may hold another
  // frame header, which the reading on would take in.
  if (FinishDecoding(state)) {
    image.End = reader.Taken(state->source.manager);
  } else {
    reader.RaiseInputError();
  }
  return image;
}

namespace {

// All the bytes in one piece.
class WholeInput final : public JpegInput {
 public:
  explicit WholeInput(std::span<const std::uint8_t> data) : data_(data) {}
  std::span<const std::uint8_t> Next() override { return std::exchange(data_, {}); }

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace

Picture DecodeJpeg(std::span<const std::uint8_t> data) {
  if (data.empty()) throw EJpegError("empty JPEG data");
  WholeInput input(data);
  const JpegImage image = ReadJpeg(input);
  Picture picture;
  picture.Width = image.Width;
  picture.Height = image.Height;
  picture.Components = image.Components;
  auto bytes = std::make_shared<ByteBuffer>();
  bytes->Append(std::string_view(reinterpret_cast<const char*>(data.data()),
                                 image.End.value_or(data.size())));
  picture.Jpeg = bytes->View();
  picture.Storage = std::move(bytes);
  return picture;
}

}  // namespace m2l
