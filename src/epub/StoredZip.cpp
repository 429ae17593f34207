/*
 * Builds a ZIP archive of uncompressed entries, either written to a descriptor or returned as a
 * string. LayOut checks the size limits and makes all the headers in one buffer, and Pieces then
 * interleaves slices of that buffer with the entries' own bytes. Both outputs go through these two
 * steps, so they hold the same archive. The pieces only point at the headers and entries, which
 * must stay alive and unchanged until the pieces are used.
 */
#include "epub/StoredZip.h"

#include <sys/uio.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

#include "epub/ZipFormat.h"
#include "platform/ByteOrder.h"
#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"

namespace m2l {
namespace {

using namespace zip;

constexpr std::uint16_t kUtf8NameFlag = 1 << 11;

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The fields the local and the central header share, from version needed
// to extra length.
void AppendCommonFields(std::string& out, const StoredZipEntry& entry, DosTime time) {
  AppendLE16(out, kVersionStored);
  AppendLE16(out, IsAscii(entry.name) ? 0 : kUtf8NameFlag);
  AppendLE16(out, kMethodStored);
  AppendLE16(out, time.time);
  AppendLE16(out, time.date);
  const auto crc =
      crc32_z(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), entry.bytes.size());
  AppendLE32(out, static_cast<std::uint32_t>(crc));
  AppendLE32(out, static_cast<std::uint32_t>(entry.bytes.size()));  // compressed: stored
  AppendLE32(out, static_cast<std::uint32_t>(entry.bytes.size()));
  AppendLE16(out, static_cast<std::uint16_t>(entry.name.size()));
  AppendLE16(out, 0);  // no extra field
}

[[noreturn]] void TooLarge() {
  throw Exception("ZIP: an archive of 4 GiB or 65,535 files needs ZIP64, which is not written");
}

// Every header of the archive in one buffer: the local headers, each
// ending where its entry's bytes go (local_ends), then the central
// directory and its end.
struct Headers {
  std::string bytes;
  std::vector<std::size_t> local_ends;
};

// offset is the next local header's place in the archive; it runs ahead of headers.bytes, which
// holds no entry bytes. A first entry named a.txt with 10 bytes has size 30 + 5 + 10 = 45, so its
// local end is 35 and the next header's offset is 45.
Headers LayOut(std::span<const StoredZipEntry> entries, DosTime time) {
  if (entries.size() > kMostEntries) TooLarge();
  Headers headers;
  std::string central;
  std::uint64_t offset = 0;
  for (const StoredZipEntry& entry : entries) {
    const std::uint64_t size = kLocalHeaderSize + entry.name.size() + entry.bytes.size();
    // offset never exceeds kLargestOffset, so the subtraction cannot wrap. Passing this check is
    // what lets AppendCommonFields narrow the sizes to 32 bits and the name's length to 16.
    if (entry.name.size() > UINT16_MAX || size > kLargestOffset - offset) TooLarge();
    std::string& local = headers.bytes;
    const std::size_t shared_from = local.size() + kSignatureSize;
    AppendLE32(local, kLocalHeaderSignature);
    AppendCommonFields(local, entry, time);
    local += entry.name;
    headers.local_ends.push_back(local.size());

    AppendLE32(central, kCentralHeaderSignature);
    AppendLE16(central, kVersionMadeBy);
    // Copies the 26 bytes between the signature and the name, so the two headers agree and the CRC
    // is computed once per entry.
    central.append(local, shared_from, kLocalHeaderSize - kSignatureSize);
    AppendLE16(central, 0);  // no comment
    AppendLE16(central, 0);  // disk
    AppendLE16(central, 0);  // internal attributes
    AppendLE32(central, kExternalAttributes);
    AppendLE32(central, static_cast<std::uint32_t>(offset));
    central += entry.name;
    offset += size;
  }
  // The end record counts too, so the whole archive stays within the limit.
  if (central.size() + kEndSize > kLargestOffset - offset) TooLarge();
  const auto count = static_cast<std::uint16_t>(entries.size());
  const auto central_size = static_cast<std::uint32_t>(central.size());
  AppendLE32(central, kEndSignature);
  AppendLE16(central, 0);  // disk
  AppendLE16(central, 0);  // the central directory's disk
  AppendLE16(central, count);
  AppendLE16(central, count);
  AppendLE32(central, central_size);
  AppendLE32(central, static_cast<std::uint32_t>(offset));
  AppendLE16(central, 0);  // no comment
  headers.bytes += central;
  return headers;
}

// The archive in order: each local header with its entry's bytes, then the
// central directory.
std::vector<iovec> Pieces(const Headers& headers, std::span<const StoredZipEntry> entries) {
  std::vector<iovec> pieces;
  pieces.reserve(2 * entries.size() + 1);
  // iov_base is a plain void*, hence the casts from const here and below.
  char* at = const_cast<char*>(headers.bytes.data());
  std::size_t from = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    pieces.push_back({at + from, headers.local_ends[i] - from});
    pieces.push_back({const_cast<char*>(entries[i].bytes.data()), entries[i].bytes.size()});
    from = headers.local_ends[i];
  }
  pieces.push_back({at + from, headers.bytes.size() - from});
  return pieces;
}

}  // namespace

void WriteStoredZip(int fd, std::span<const StoredZipEntry> entries, DosTime time) {
  const Headers headers = LayOut(entries, time);
  std::vector<iovec> pieces = Pieces(headers, entries);
  std::uint64_t offset = 0;
  for (std::span<iovec> left(pieces); !left.empty();) {
    // The system takes at most IOV_MAX pieces in one vectored write. With a limit of 1024, 600
    // entries make 1201 pieces, written as 1024 and then 177.
    const std::span<iovec> now = left.first(std::min<std::size_t>(left.size(), IOV_MAX));
    std::uint64_t length = 0;
    for (const iovec& piece : now) length += piece.iov_len;
    if (!WriteAllAt(fd, now, offset)) throw EWriteError(ErrnoReason(errno));
    offset += length;
    left = left.subspan(now.size());
  }
}

std::string StoredZipBytes(std::span<const StoredZipEntry> entries, DosTime time) {
  const Headers headers = LayOut(entries, time);
  std::string bytes;
  for (const iovec& piece : Pieces(headers, entries))
    bytes.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
  return bytes;
}

}  // namespace m2l
