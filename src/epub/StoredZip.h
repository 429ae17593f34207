#pragma once

#include <span>
#include <string>
#include <string_view>

#include "epub/ZipDosTime.h"

namespace m2l {

// One file of a stored archive; the bytes are not owned.
struct StoredZipEntry {
  std::string_view name;
  std::string_view bytes;
};

// A ZIP archive of stored entries, in their order, every one timed at
// `time`, names that are not ASCII marked UTF-8 (general purpose bit 11):
// byte for byte what LibzipArchive writes for the same stored entries.
// Without ZIP64: an archive of 4 GiB or more, or of 65,535 entries or more,
// raises Exception.
//
// WriteStoredZip writes it to fd (empty, from offset 0) in one call, the
// entries' bytes straight from where they are; raises EWriteError with the
// system's reason when the write fails. StoredZipBytes gives the same bytes.
void WriteStoredZip(int fd, std::span<const StoredZipEntry> entries, DosTime time);
std::string StoredZipBytes(std::span<const StoredZipEntry> entries, DosTime time);

}  // namespace m2l
