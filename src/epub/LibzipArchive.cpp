#include "epub/LibzipArchive.h"

#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"

namespace m2l {
namespace {

// zlib's usual balance of size and speed: an archive is written once.
constexpr zip_uint32_t kDeflateLevel = 6;

// libzip keeps an entry's time as a time_t and writes its fields through
// localtime_r, so the entries are given the time that shows the DOS fields
// in the local zone: made once per archive here, as libzip's own
// zip_file_set_dostime would make it with mktime for every entry.
std::time_t LocalTimeShowing(DosTime dos) {
  std::tm local{};
  local.tm_isdst = -1;  // as the zone has it on that day
  local.tm_year = (dos.date >> 9) + kDosFirstYear - 1900;
  local.tm_mon = (dos.date >> 5 & 0xF) - 1;
  local.tm_mday = dos.date & 0x1F;
  local.tm_hour = dos.time >> 11;
  local.tm_min = dos.time >> 5 & 0x3F;
  local.tm_sec = (dos.time & 0x1F) * 2;
  return std::mktime(&local);
}

// Where an archive goes: the descriptor of a new file, written as libzip
// writes. libzip asks for nothing else of it: it is told there is no old
// archive to read.
struct FileSink {
  int fd = -1;
  zip_error_t error;
  int write_errno = 0;  // why a write or a seek on fd failed
};

zip_int64_t Failed(FileSink& sink, int code) {
  sink.write_errno = errno;
  zip_error_set(&sink.error, code, errno);
  return -1;
}

zip_int64_t FileSinkCommand(void* state, void* data, zip_uint64_t length,
                            zip_source_cmd_t command) {
  FileSink& sink = *static_cast<FileSink*>(state);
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
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:  // the caller's writer makes the file visible
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!WriteAll(sink.fd, {static_cast<const char*>(data), static_cast<std::size_t>(length)}))
        return Failed(sink, ZIP_ER_WRITE);
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &sink.error);
      if (seek == nullptr) return -1;
      if (::lseek(sink.fd, seek->offset, seek->whence) < 0) return Failed(sink, ZIP_ER_SEEK);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = ::lseek(sink.fd, 0, SEEK_CUR);
      if (at < 0) return Failed(sink, ZIP_ER_TELL);
      return at;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink.error, data, length);
    default:
      zip_error_set(&sink.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

struct LibzipArchive::State {
  std::string format;
  std::time_t time;
  FileSink sink;
  // The archive's target, kept beyond the archive: a buffer's bytes are
  // read back after the archive is closed.
  std::unique_ptr<zip_source_t, SourceFree> target;
  std::unique_ptr<zip_t, ArchiveDiscard> archive;

  State(std::string_view format, DosTime time) : format(format), time(LocalTimeShowing(time)) {
    zip_error_init(&sink.error);
  }
  ~State() {
    archive.reset();
    target.reset();
    zip_error_fini(&sink.error);
  }

  [[noreturn]] void Fail(std::string_view what, const char* reason) const {
    throw Exception(format + ": " + std::string(what), reason != nullptr ? reason : "");
  }
  // For an error of our own, which then must be released.
  [[noreturn]] void Fail(std::string_view what, zip_error_t* error) const {
    const std::string reason = zip_error_strerror(error);
    zip_error_fini(error);
    Fail(what, reason.c_str());
  }

  void Open() {
    zip_source_keep(target.get());
    zip_error_t error;
    zip_error_init(&error);
    archive.reset(zip_open_from_source(target.get(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
      zip_source_free(target.get());  // the reference the failed open did not take
      Fail("cannot open an archive", &error);
    }
  }
};

LibzipArchive::LibzipArchive(std::string_view format, DosTime time)
    : state_(std::make_unique<State>(format, time)) {
  zip_error_t error;
  zip_error_init(&error);
  state_->target.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!state_->target) state_->Fail("cannot make a buffer", &error);
  state_->Open();
}

LibzipArchive::LibzipArchive(std::string_view format, DosTime time, int fd)
    : state_(std::make_unique<State>(format, time)) {
  state_->sink.fd = fd;
  zip_error_t error;
  zip_error_init(&error);
  state_->target.reset(zip_source_function_create(FileSinkCommand, &state_->sink, &error));
  if (!state_->target) state_->Fail("cannot make the archive's output", &error);
  state_->Open();
}

LibzipArchive::~LibzipArchive() = default;

void LibzipArchive::Add(std::string_view name, std::string_view bytes, bool deflate) {
  zip_t* archive = state_->archive.get();
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr) state_->Fail("cannot add a file", zip_strerror(archive));
  const zip_int64_t index =
      zip_file_add(archive, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    state_->Fail("cannot add a file", zip_strerror(archive));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  const std::int32_t method = deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  if (zip_set_file_compression(archive, entry, method, deflate ? kDeflateLevel : 0) != 0 ||
      zip_file_set_mtime(archive, entry, state_->time, 0) != 0) {
    state_->Fail("cannot set a file's attributes", zip_strerror(archive));
  }
}

void LibzipArchive::Close() {
  if (zip_close(state_->archive.get()) != 0) {
    if (state_->sink.write_errno != 0) throw EWriteError(ErrnoReason(state_->sink.write_errno));
    state_->Fail("cannot write the archive", zip_strerror(state_->archive.get()));
  }
  state_->archive.release();  // zip_close freed it
}

std::string LibzipArchive::Finish() {
  Close();
  zip_source_t* source = state_->target.get();
  const auto fail = [&] {
    state_->Fail("cannot read the archive", zip_error_strerror(zip_source_error(source)));
  };
  if (zip_source_open(source) != 0) fail();
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    zip_source_close(source);
    fail();
  }
  std::string bytes(stat.size, '\0');
  const zip_int64_t got = zip_source_read(source, bytes.data(), stat.size);
  zip_source_close(source);
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) fail();
  return bytes;
}

}  // namespace m2l
