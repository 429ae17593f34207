#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "epub/ZipDosTime.h"

namespace m2l {

// A ZIP archive that libzip writes, either straight into the file open at
// a descriptor (new, empty and seekable: libzip goes back to complete each
// entry's local header) or into memory. Every entry is timed at one DOS
// time, converted for libzip once per archive; names that are not ASCII are
// marked UTF-8 (general purpose bit 11); deflated entries use zlib's level
// 6. The same entries and time give the same bytes in any time zone.
// Messages of its exceptions begin with `format` ("EPUB", "ZIP").
class LibzipArchive {
 public:
  // Into memory: Finish returns the bytes.
  LibzipArchive(std::string_view format, DosTime time);
  // Into the file open at fd: Close writes it there.
  LibzipArchive(std::string_view format, DosTime time, int fd);
  ~LibzipArchive();
  LibzipArchive(const LibzipArchive&) = delete;
  LibzipArchive& operator=(const LibzipArchive&) = delete;

  // Adds an entry after the others; its bytes must stay alive until Close
  // or Finish. Raises Exception when libzip refuses it.
  void Add(std::string_view name, std::string_view bytes, bool deflate);

  // Writes the archive to the descriptor. Raises EWriteError with the
  // system's reason when a write or a seek fails, Exception when libzip
  // fails otherwise.
  void Close();
  // Writes the archive into memory and returns its bytes.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace m2l
