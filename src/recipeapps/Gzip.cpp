#include "recipeapps/Gzip.h"

#include <zlib.h>

#include <memory>

#include "platform/Errors.h"

namespace m2l {
namespace {

// zlib's window of 2^15 bytes, plus 16: a gzip header and trailer in place
// of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;  // zlib's default
// zlib's usual balance of size and speed; a recipe's JSON is some kilobytes
// of text beside its base64 photograph, which barely shrinks at any level.
constexpr int kLevel = 6;

[[noreturn]] void Fail(const char* message) {
  throw Exception("gzip: cannot compress", message != nullptr ? message : "");
}

struct DeflateEnd {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};

}  // namespace

std::string GzipMember(std::string_view bytes, std::uint32_t mtime) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    Fail(stream.msg);
  }
  std::unique_ptr<z_stream, DeflateEnd> end(&stream);
  gz_header header{};
  header.time = mtime;
  header.os = kGzipOsUnix;
  if (deflateSetHeader(&stream, &header) != Z_OK) Fail(stream.msg);

  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (bytes.size() != stream.avail_in) Fail("the text is too large");
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) Fail(stream.msg);
  out.resize(stream.total_out);
  // The member is kept until its archive is written: without the room of
  // deflate's bound, which for a photograph's base64 is a third more.
  out.shrink_to_fit();
  return out;
}

}  // namespace m2l
