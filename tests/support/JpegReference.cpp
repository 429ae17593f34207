// A second, independent use of libjpeg's decompression API, kept as simple as
// it can be: the loader's decoder must refuse exactly the images this one
// refuses. The error callback longjmps into the phase functions, whose frames
// hold nothing with a destructor.
#include "tests/support/JpegReference.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace m2l::test {

namespace {

struct Reference {
  jpeg_error_mgr error;  // first: libjpeg hands callbacks its address
  jpeg_decompress_struct info;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

Reference& Of(j_common_ptr info) { return *reinterpret_cast<Reference*>(info->err); }

void Exit(j_common_ptr info) {
  Reference& r = Of(info);
  (*info->err->format_message)(info, r.message);
  std::longjmp(r.jump, 1);
}
void Quiet(j_common_ptr, int) {}
void Silent(j_common_ptr) {}

bool Start(Reference* r, const unsigned char* data, unsigned long size) {
  if (setjmp(r->jump) != 0) return false;
  jpeg_mem_src(&r->info, data, size);
  jpeg_read_header(&r->info, TRUE);
  jpeg_start_decompress(&r->info);
  return true;
}

bool ReadAll(Reference* r, unsigned char* pixels, std::size_t row_bytes) {
  if (setjmp(r->jump) != 0) return false;
  while (r->info.output_scanline < r->info.output_height) {
    JSAMPROW row = pixels + row_bytes * r->info.output_scanline;
    if (jpeg_read_scanlines(&r->info, &row, 1) == 0) {
      std::snprintf(r->message, sizeof r->message, "JPEG decoder suspended");
      return false;
    }
  }
  return true;
}

}  // namespace

ReferenceDecode DecodeJpegInFull(const std::string& jpeg) {
  ReferenceDecode result;
  if (jpeg.empty()) {
    result.Error = "empty JPEG data";
    return result;
  }
  Reference r;
  std::memset(&r, 0, sizeof r);
  r.info.err = jpeg_std_error(&r.error);
  r.error.error_exit = Exit;
  r.error.emit_message = Quiet;
  r.error.output_message = Silent;
  jpeg_create_decompress(&r.info);
  std::vector<unsigned char> pixels;
  if (Start(&r, reinterpret_cast<const unsigned char*>(jpeg.data()),
            static_cast<unsigned long>(jpeg.size()))) {
    const std::size_t row_bytes =
        std::size_t{r.info.output_width} * static_cast<std::size_t>(r.info.output_components);
    pixels.resize(row_bytes * r.info.output_height);
    if (ReadAll(&r, pixels.data(), row_bytes)) {
      result.Width = static_cast<int>(r.info.output_width);
      result.Height = static_cast<int>(r.info.output_height);
      result.Components = r.info.output_components;
    } else {
      result.Error = r.message;
    }
  } else {
    result.Error = r.message;
  }
  jpeg_destroy_decompress(&r.info);
  return result;
}

}  // namespace m2l::test
