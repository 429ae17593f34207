/*
 * Turns one text into a PalmDoc database, in memory or straight to a file descriptor. The text has
 * its CR LF pairs reduced to LF (unless given already converted), is cut into fixed-size records,
 * and each record is optionally compressed. Both routes call PrepareHeader before any output, then
 * lay down the same front: header, record list, two zero bytes, record 0. Build writes the front
 * first with provisional offsets and patches them as records are appended, while WriteTo's route
 * for long or uncompressed texts writes the records first and the front last.
 */
#include "palmdoc/DocClass.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "palmdoc/CodedRecords.h"
#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/ByteBuffer.h"
#include "platform/DescriptorWrite.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"
#include "platform/Translation.h"

namespace m2l {

using namespace palmdoc;

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

// One clock made on the first call and shared, so the pointer kept by the default constructor
// stays valid although no TPalmDoc owns it.
const Clock& DefaultClock() {
  static const SystemClock clock;
  return clock;
}

std::size_t TextRecordsFor(std::size_t text_length) {
  // Rounds up: with 4096-byte records, 8192 bytes give 2 records, 8193 give 3, and an empty text
  // gives 0.
  return text_length / kTextRecordSize + (text_length % kTextRecordSize != 0 ? 1 : 0);
}

void WriteRecordEntry(DocStream& stream, std::size_t offset, std::uint32_t index) {
  WriteBE32(stream, static_cast<std::uint32_t>(offset));
  // The attributes fill the top byte and the unique id the 24 bits below it, so the sum of base
  // and index must stay under 2^24 or it would spill into the attributes.
  WriteBE32(stream, std::uint32_t{kRecordAttributesDirty} << 24 | (kUniqueIdBase + index));
}

}  // namespace

std::size_t DocStream::Read(std::span<std::uint8_t> out) {
  // A seek may have left the position past the end; the test keeps the unsigned subtraction from
  // wrapping to a huge count.
  const std::size_t left = position_ < bytes_.Size() ? bytes_.Size() - position_ : 0;
  const std::size_t count = std::min(out.size(), left);
  if (count == 0) return 0;
  std::memcpy(out.data(), bytes_.Data() + position_, count);
  position_ += count;
  return count;
}

void DocStream::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::size_t end = position_ + bytes.size();
  if (end > bytes_.Size()) {
    // Grown by at least half, so that many small writes copy little.
    if (end > bytes_.Capacity()) bytes_.Reserve(std::max(end, bytes_.Capacity() * 3 / 2));
    const std::size_t old_size = bytes_.Size();
    bytes_.Resize(end);
    // Zeroes just the gap, as the copy below fills the rest. With 10 bytes held, position 14 and 2
    // bytes to write, the size becomes 16 and bytes 10 to 13 are cleared.
    if (position_ > old_size) std::memset(bytes_.Data() + old_size, 0, position_ - old_size);
  }
  std::memcpy(bytes_.Data() + position_, bytes.data(), bytes.size());
  position_ = end;
}

ByteBuffer DocStream::Release() {
  ByteBuffer out = std::move(bytes_);
  position_ = 0;
  return out;
}

void WriteBE32(DocStream& stream, std::uint32_t value) {
  const std::uint8_t bytes[] = {
      static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  stream.Write(bytes);
}

void WriteBE16(DocStream& stream, std::uint16_t value) {
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value)};
  stream.Write(bytes);
}

void WriteHeader(const TDocHeader& header, DocStream& stream) {
  // Zero-filled first, so a short name is padded and one cut to kNameMaxLength still ends in a
  // zero byte.
  std::uint8_t name[kNameSize] = {};
  std::memcpy(name, header.Name.data(), std::min(header.Name.size(), kNameMaxLength));
  stream.Write(name);
  for (const std::uint32_t field :
       {header.AttributesVersion, header.CreationDate, header.ModificationDate, header.BackupDate,
        header.ModificationNumber, header.AppInfoID, header.SortInfoID, header.Type, header.Creator,
        header.UniqueIDSeed, header.NextRecordListID}) {
    WriteBE32(stream, field);
  }
  WriteBE16(stream, static_cast<std::uint16_t>(header.NumRecords));
}

void WriteDocRecord(const TDocRecord& record, DocStream& stream) {
  WriteBE16(stream, record.Version);
  WriteBE16(stream, record.Reserved);
  WriteBE32(stream, record.TextLength);
  WriteBE16(stream, record.RecordCount);
  WriteBE16(stream, record.RecordSize);
  WriteBE32(stream, record.CurrentPosition);
}

// The buffer keeps its size, so after a short read the bytes behind the returned count are still
// the old ones.
std::size_t ReadBytes(DocStream& stream, TBBuffer& buffer) { return stream.Read(buffer); }

std::size_t WriteBytes(DocStream& stream, const TBBuffer& buffer) {
  stream.Write(buffer);
  return buffer.size();
}

void TBuf::SetData(const TBBuffer& source, std::size_t count) {
  Bytes.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(count));
}

std::size_t TBuf::Compress() {
  if (Bytes.empty()) return 0;
  // CompressRecordInto gets no bounds check on its output, so the buffer must have the worst-case
  // size before the call; it is cut to the coded length afterwards.
  TBBuffer coded(MaxCompressedSize(Bytes.size()));
  coded.resize(CompressRecordInto(Bytes, coded));
  Bytes = std::move(coded);
  return Bytes.size();
}

ETextTooLong::ETextTooLong(std::size_t text_length)
    : Exception(Format(Tr("text too long for a PalmDoc database: %s bytes after line-end "
                          "conversion; at most %s records of text (%s bytes) fit"),
                       {std::to_string(text_length), std::to_string(kMaxTextRecords),
                        std::to_string(kMaxTextLength)})) {}

std::uint32_t PalmDate(std::time_t t) {
  std::tm local{};
  // If the local time can't be had, the offset is 0 and the date is that of UTC.
  const std::int64_t offset = localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
  // Unsigned arithmetic gives the wrap modulo 2^32 for dates after 2040 (and
  // before 1904) without overflow.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) +
                                    static_cast<std::uint64_t>(offset) +
                                    static_cast<std::uint64_t>(kPalmEpochOffset));
}

namespace {

// The record list and record 0 of a database whose text records have these
// sizes, behind the header: FirstTextOffset(n) bytes.
void WriteFront(const TDocHeader& header, const TDocRecord& record0,
                std::span<const std::size_t> sizes, DocStream& out) {
  const std::size_t n = sizes.size();
  WriteHeader(header, out);
  WriteRecordEntry(out, Record0Offset(n), 0);
  // Each entry holds the sum of the sizes before it: sizes 3000 and 500 put record 1 at
  // FirstTextOffset(2) and record 2 3000 bytes further. The last size affects no entry.
  std::size_t offset = FirstTextOffset(n);
  for (std::size_t k = 0; k < n; ++k) {
    WriteRecordEntry(out, offset, static_cast<std::uint32_t>(k + 1));
    offset += sizes[k];
  }
  WriteBE16(out, 0);
  WriteDocRecord(record0, out);
}

// WriteFront's bytes written at the start of the file open at fd.
void WriteFrontAt(int fd, const TDocHeader& header, const TDocRecord& record0,
                  std::span<const std::size_t> sizes) {
  DocStream front;
  // The front is exactly as long as the offset of the first text record, so writing it at 0 leaves
  // records already in the file untouched.
  front.Reserve(FirstTextOffset(sizes.size()));
  WriteFront(header, record0, sizes, front);
  if (!WriteAllAt(fd, front.Bytes(), 0)) throw EWriteError(ErrnoReason(errno));
}

}  // namespace

TPalmDoc::TPalmDoc() : clock_(&DefaultClock()) {}

TPalmDoc::TPalmDoc(const Clock& clock) : clock_(&clock) {}

void TPalmDoc::ConvertLineEnds(DocStream& stream) {
  char* const data = stream.MutableData();
  const std::size_t size = stream.Size();
  // From LF to LF: the part before each LF moves down over the bytes dropped
  // so far, less the CR that directly precedes the LF in the unconverted
  // text. The byte before the first LF of the text counts as 0.
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < size) {
    const void* found = std::memchr(data + in, kLF, size - in);
    const std::size_t lf = found != nullptr ? static_cast<const char*>(found) - data : size;
    // The test lf > in comes before the read of data[lf - 1], which for an LF at the very start
    // would lie before the buffer. For a, CR, CR, LF, b the first round keeps a and one CR, and
    // the result is a, CR, LF, b.
    const bool drop_cr =
        found != nullptr && lf > in && static_cast<std::uint8_t>(data[lf - 1]) == kCR;
    const std::size_t keep = lf - in - (drop_cr ? 1 : 0);
    // Source and destination can overlap, hence memmove. As out never passes in, no byte is
    // overwritten before it has been looked at.
    std::memmove(data + out, data + in, keep);
    out += keep;
    if (found == nullptr) break;
    data[out++] = static_cast<char>(kLF);
    in = lf + 1;
  }
  stream.Truncate(out);
  stream.Seek(0);
}

std::string TPalmDoc::BuildDatabase(ThreadPool* pool) {
  ByteBuffer converted;
  return std::string(Build(TextToStore(converted, pool)).View());
}

// The view returned points into the caller's stored bytes or into `converted`, so `converted` must
// outlive it and stay unchanged while it is used.
std::string_view TPalmDoc::TextToStore(ByteBuffer& converted, ThreadPool* pool) const {
  // Given as it is, or converted from Text in one copy.
  if (stored_) return *stored_;
  // Conversion only drops bytes, so the full text size is enough room; the second Resize cuts it
  // to the count written.
  converted.Resize(text_.size());
  converted.Resize(CopyCrLfAsLf(text_, converted.Data(), nullptr, pool));
  return converted.View();
}

TDocRecord TPalmDoc::PrepareHeader(std::size_t length, std::size_t n) {
  // Checked before Header is touched, so a refused text leaves its fields as they were. The limit
  // of 32,766 text records plus record 0 makes 32,767, the largest value NumRecords can hold.
  if (n > kMaxTextRecords) throw ETextTooLong(length);
  const std::uint32_t now = PalmDate(clock_->Now());
  Header.AttributesVersion = 0;
  Header.CreationDate = now;
  Header.ModificationDate = now;
  Header.BackupDate = 0;
  Header.ModificationNumber = 0;
  Header.AppInfoID = 0;
  Header.SortInfoID = 0;
  Header.Type = kTypeText;
  Header.Creator = kCreatorReader;
  Header.UniqueIDSeed = 0;
  Header.NextRecordListID = 0;
  Header.NumRecords = static_cast<std::int16_t>(n + 1);

  TDocRecord record0;
  record0.Version = UseCompression ? kVersionCompressed : kVersionUncompressed;
  record0.TextLength = static_cast<std::uint32_t>(length);
  record0.RecordCount = static_cast<std::uint16_t>(n);
  record0.RecordSize = kTextRecordSize;
  return record0;
}

ByteBuffer TPalmDoc::Build(std::string_view text) {
  const std::size_t length = text.size();
  const std::size_t n = TextRecordsFor(length);
  const TDocRecord record0 = PrepareHeader(length, n);
  DocStream out;
  out.Reserve(FirstTextOffset(n) +
              (UseCompression ? n * MaxCompressedSize(kTextRecordSize) : length));
  // Provisional offsets, as if every text record were full; each is replaced
  // by the true one when its record is written.
  WriteFront(Header, record0, std::vector<std::size_t>(n, kTextRecordSize), out);
  TBuf buf;
  for (std::size_t k = 1; k <= n; ++k) {
    // Entry 0 belongs to record 0, so text record k has entry k. Only the entry's 4 offset bytes
    // are replaced, its attributes and id stay. Without the seek back to the end, the record's
    // data would overwrite the list.
    const std::size_t end = out.Size();
    out.Seek(kHeaderSize + kRecordEntrySize * k);
    WriteBE32(out, static_cast<std::uint32_t>(end));
    out.Seek(end);

    const std::size_t begin = kTextRecordSize * (k - 1);
    // The last record may be short: for 5000 bytes, record 2 begins at 4096 and holds 904.
    const std::string_view slice = text.substr(begin, std::min(kTextRecordSize, length - begin));
    if (!UseCompression) {
      out.Write({reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size()});
      continue;
    }
    buf.Bytes.assign(slice.begin(), slice.end());
    buf.Compress();
    WriteBytes(out, buf.Bytes);
  }
  return out.Release();
}

void TPalmDoc::WriteTo(int fd, ThreadPool* pool) {
  ByteBuffer converted;
  const std::string_view text = TextToStore(converted, pool);
  const std::size_t n = TextRecordsFor(text.size());
  // Uncompressed texts of any length skip this branch, since they need no coding and can be
  // written directly from the view.
  if (UseCompression && n < kParallelRecords) {
    // A recipe's few records are coded here and written in one piece.
    if (!WriteAll(fd, Build(text).View())) throw EWriteError(ErrnoReason(errno));
    return;
  }
  // The records go to the file as they are coded (uncompressed, they are
  // the text itself); the front, with the record list, follows once every
  // size is known.
  const TDocRecord record0 = PrepareHeader(text.size(), n);
  std::vector<std::size_t> sizes;
  if (UseCompression) {
    sizes = WriteCodedRecords(fd, FirstTextOffset(n), text, n, pool);
  } else {
    sizes.assign(n, kTextRecordSize);
    // The last record takes what the full ones leave: 5000 bytes in 2 records give 904. An empty
    // text has no last element to set, hence the test.
    if (n > 0) sizes.back() = text.size() - (n - 1) * kTextRecordSize;
    if (!WriteAllAt(fd, text, FirstTextOffset(n))) throw EWriteError(ErrnoReason(errno));
  }
  WriteFrontAt(fd, Header, record0, sizes);
}

void TPalmDoc::SaveToFile(const std::string& path, const ProtectedFiles* keep, ThreadPool* pool,
                          const OutputTarget* resolved) {
  // The lambda holds references to this call's parameters, so it must not be kept beyond the call.
  WriteFileReplacing(
      path, [&](int fd) { WriteTo(fd, pool); }, keep, resolved);
}

}  // namespace m2l
