#include "recipeapps/ZipStream.h"

#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "epub/ZipDosTime.h"
#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"

namespace m2l {
namespace {

// zlib's usual balance of size and speed: an archive is written once.
constexpr zip_uint32_t kDeflateLevel = 6;

// The archive's bytes go to the descriptor; libzip asks for nothing else
// of a new archive (it is told there is no old one to read).
struct Sink {
  int fd;
  zip_error_t error;
  int write_errno = 0;  // why a write or seek on fd failed
};

zip_int64_t Failed(Sink& sink, int code) {
  sink.write_errno = errno;
  zip_error_set(&sink.error, code, errno);
  return -1;
}

zip_int64_t SinkCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Sink& sink = *static_cast<Sink*>(state);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      // No archive yet: libzip makes a new one.
      zip_error_set(&sink.error, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:  // the caller's writer makes the file visible
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SEEK:
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!WriteAll(sink.fd, {static_cast<const char*>(data), static_cast<std::size_t>(length)}))
        return Failed(sink, ZIP_ER_WRITE);
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &sink.error);
      if (seek == nullptr) return -1;
      if (lseek(sink.fd, seek->offset, seek->whence) < 0) return Failed(sink, ZIP_ER_SEEK);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = lseek(sink.fd, 0, SEEK_CUR);
      if (at < 0) return Failed(sink, ZIP_ER_SEEK);
      return at;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink.error, data, length);
    default:
      zip_error_set(&sink.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

[[noreturn]] void Fail(std::string_view what, const char* reason) {
  throw Exception("ZIP: " + std::string(what), reason != nullptr ? reason : "");
}

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

void WriteZipArchive(int fd, std::span<const RecipeAppEntry> entries, std::time_t time) {
  Sink sink{fd, {}};
  zip_error_init(&sink.error);
  std::unique_ptr<zip_error_t, decltype(&zip_error_fini)> sink_error(&sink.error, zip_error_fini);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(SinkCallback, &sink, &error);
  if (source == nullptr) Fail("cannot make the archive's output", zip_error_strerror(&error));
  std::unique_ptr<zip_t, ArchiveDiscard> archive(
      zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_source_free(source);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    Fail("cannot open an archive", reason.c_str());
  }
  const DosTime dos = ToDosTime(time);
  for (const RecipeAppEntry& entry : entries) {
    zip_source_t* bytes =
        zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
    if (bytes == nullptr) Fail("cannot add a file", zip_strerror(archive.get()));
    const zip_int64_t index =
        zip_file_add(archive.get(), entry.name.c_str(), bytes, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(bytes);
      Fail("cannot add a file", zip_strerror(archive.get()));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    const std::int32_t method = entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (zip_set_file_compression(archive.get(), at, method, entry.compress ? kDeflateLevel : 0) !=
            0 ||
        zip_file_set_dostime(archive.get(), at, dos.time, dos.date, 0) != 0) {
      Fail("cannot set a file's attributes", zip_strerror(archive.get()));
    }
  }
  if (zip_close(archive.get()) != 0) {
    if (sink.write_errno != 0) throw EWriteError(ErrnoReason(sink.write_errno));
    Fail("cannot write the archive", zip_strerror(archive.get()));
  }
  archive.release();  // zip_close freed it
}

}  // namespace m2l
