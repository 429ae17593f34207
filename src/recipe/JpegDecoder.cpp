// The one file of the project that calls libjpeg.
//
// libjpeg reports errors through error_exit, which must not return. Ours
// longjmps, and every setjmp sits in one of the small phase functions below:
// their frames, and the libjpeg frames between them and the callback, hold
// nothing with a destructor, so no C++ object is ever skipped by the jump.
// DecodeJpeg, which owns the C++ objects, calls libjpeg only through them.
#include "recipe/JpegDecoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace m2l {

namespace {

// The strip the rows are decoded into: an iMCU row of the tallest sampling
// (4 x 8 rows at full size, 4 at the scale below) is the most libjpeg
// returns in one call.
constexpr int kMaxStripRows = 32;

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

bool ReadHeader(DecoderState* state, const unsigned char* data, unsigned long size) {
  if (setjmp(state->error.jump) != 0) return false;
  jpeg_mem_src(&state->info, data, size);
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

// Reads on to the image's end marker and returns how many of the size bytes
// libjpeg took up to and including it: where it stopped reading the image.
// A marker inside a segment that libjpeg skips whole (an EXIF thumbnail's
// own end marker in APP1) does not count. Returns size when libjpeg raised
// an error on the way, or met the end of the bytes first (its source then
// makes up an end marker of its own): the image keeps every byte it was
// given, as it did before the end was looked for, and is not refused. The
// same when another scan follows the image's last row.
std::size_t FinishDecoding(DecoderState* state, const unsigned char* data, std::size_t size) {
  if (setjmp(state->error.jump) != 0) return size;
  // A further scan after the last row makes libjpeg stop there (false): the
  // end marker was not reached.
  if (jpeg_finish_decompress(&state->info) == FALSE) return size;
  const unsigned char* next = state->info.src->next_input_byte;
  if (next < data || next > data + size) return size;
  return static_cast<std::size_t>(next - data);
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

Picture DecodeJpeg(std::span<const std::uint8_t> data, std::shared_ptr<const ByteBuffer> owner) {
  if (data.empty()) throw EJpegError("empty JPEG data");
  Decoder decoder;
  DecoderState* state = decoder.State();
  if (!CreateDecoder(state)) decoder.Fail();
  if (!ReadHeader(state, data.data(), static_cast<unsigned long>(data.size()))) decoder.Fail();

  const std::uint64_t pixels = std::uint64_t{state->info.image_width} * state->info.image_height;
  if (pixels > kMaxPicturePixels) throw EJpegError("JPEG image too large");

  if (!StartDecoding(state)) decoder.Fail();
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
  if (!ReadRows(state, strip.get(), row_bytes, strip_rows)) decoder.Fail();
  Picture picture;
  picture.Width = static_cast<int>(state->info.image_width);
  picture.Height = static_cast<int>(state->info.image_height);
  picture.Components = state->info.output_components;
  // After the size is taken: damaged bytes after the image may hold another
  // frame header, which the reading on would take in.
  const std::size_t end = FinishDecoding(state, data.data(), data.size());
  const auto* bytes = reinterpret_cast<const char*>(data.data());
  const bool inside =
      owner != nullptr && bytes >= owner->Data() && bytes + end <= owner->Data() + owner->Size();
  if (!inside || end < owner->Size() / 2) {
    auto copy = std::make_shared<ByteBuffer>();
    copy->Append(std::string_view(bytes, end));
    owner = std::move(copy);
    bytes = owner->Data();
  }
  picture.Jpeg = std::string_view(bytes, end);
  picture.Storage = std::move(owner);
  return picture;
}

}  // namespace m2l
