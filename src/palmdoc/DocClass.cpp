#include "palmdoc/DocClass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/ByteBuffer.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"
#include "platform/TextPieces.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"

namespace m2l {

using namespace palmdoc;

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

const Clock& DefaultClock() {
  static const SystemClock clock;
  return clock;
}

std::size_t TextRecordsFor(std::size_t text_length) {
  return text_length / kTextRecordSize + (text_length % kTextRecordSize != 0 ? 1 : 0);
}

void WriteRecordEntry(DocStream& stream, std::size_t offset, std::uint32_t index) {
  WriteBE32(stream, static_cast<std::uint32_t>(offset));
  WriteBE32(stream, std::uint32_t{kRecordAttributesDirty} << 24 | (kUniqueIdBase + index));
}

}  // namespace

std::size_t DocStream::Read(std::span<std::uint8_t> out) {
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
  const std::int64_t offset = localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
  // Unsigned arithmetic gives the wrap modulo 2^32 for dates after 2040 (and
  // before 1904) without overflow.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t) +
                                    static_cast<std::uint64_t>(offset) +
                                    static_cast<std::uint64_t>(kPalmEpochOffset));
}

namespace {

// Below this many records a text is compressed on the calling thread: a
// recipe's document is a few records, and handing them out would only cost.
// 10 MB of Japanese text (2,500 records) compresses in about 0.2 s on one
// thread of this machine and in about a tenth of that on 15.
constexpr std::size_t kParallelRecords = 64;

// The coded records of a long text, packed in the order they were coded.
struct CodedRecords {
  struct Place {
    std::size_t offset;
    std::size_t size;
  };
  ByteBuffer bytes;
  std::vector<Place> places;  // by record
  std::atomic<std::size_t> used{0};

  std::span<const std::uint8_t> Record(std::size_t k) const {
    return {reinterpret_cast<const std::uint8_t*>(bytes.Data()) + places[k].offset, places[k].size};
  }
  std::size_t Size() const { return used.load(); }
};

// Each record is compressed by itself, so whichever thread codes it, the
// bytes are those of the serial loop. The records go to the idle threads of
// the pool this conversion runs in (a batch's), and the calling thread codes
// records too, so they are all coded even when no thread is idle or none
// could be started. Outside any pool (the window) a long text has a pool of
// its own. An error on a thread (memory running out) is raised on the
// calling one.
std::unique_ptr<CodedRecords> CompressRecordsAhead(std::string_view text, std::size_t n) {
  constexpr std::size_t kMaxCoded = MaxCompressedSize(kTextRecordSize);
  // One buffer for all records, allocated here: threads that allocated each
  // record's bytes themselves grew their own heaps and queued on the
  // process's memory map, which took a third of a 10 MB document's time. It
  // has room for every record at its worst, but a record takes only its
  // coded size, right behind the last one taken: only the pages the coded
  // text needs are ever touched (about half, for prose).
  auto coded = std::make_unique<CodedRecords>();
  coded->bytes.Resize(n * kMaxCoded);
  coded->places.resize(n);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::function<void(std::size_t)> code = [&](std::size_t k) {
    const std::size_t begin = k * kTextRecordSize;
    const std::size_t size = std::min(kTextRecordSize, text.size() - begin);
    std::array<std::uint8_t, kMaxCoded> record;
    const std::size_t coded_size = CompressRecordInto({bytes + begin, size}, record);
    const std::size_t offset = coded->used.fetch_add(coded_size);
    std::memcpy(coded->bytes.Data() + offset, record.data(), coded_size);
    coded->places[k] = {offset, coded_size};
  };
  if (ThreadPool* pool = ThreadPool::Current()) {
    pool->ForEach(n, code);
  } else {
    ThreadPool own(UsableProcessors() - 1);
    own.ForEach(n, code);
  }
  return coded;
}

// Puts the coded records behind record 0, each directly behind the one
// before, and their offsets into the record list. The records are copied on
// the pool's threads, in runs of records.
void WriteCodedRecords(const CodedRecords& coded, DocStream& out) {
  const std::size_t n = coded.places.size();
  std::vector<std::size_t> offsets(n);
  std::size_t end = out.Size();
  for (std::size_t k = 0; k < n; ++k) {
    offsets[k] = end;
    out.Seek(kHeaderSize + kRecordEntrySize * (k + 1));
    WriteBE32(out, static_cast<std::uint32_t>(end));
    end += coded.places[k].size;
  }
  const std::size_t first = out.Size();
  char* const records = out.Extend(end - first) - first;
  constexpr std::size_t kRecordsPerRun = 256;
  ForEachPiece((n + kRecordsPerRun - 1) / kRecordsPerRun, [&](std::size_t run) {
    for (std::size_t k = run * kRecordsPerRun; k < std::min(n, (run + 1) * kRecordsPerRun); ++k) {
      const std::span<const std::uint8_t> record = coded.Record(k);
      std::memcpy(records + offsets[k], record.data(), record.size());
    }
  });
  out.Seek(end);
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
    const bool drop_cr =
        found != nullptr && lf > in && static_cast<std::uint8_t>(data[lf - 1]) == kCR;
    const std::size_t keep = lf - in - (drop_cr ? 1 : 0);
    std::memmove(data + out, data + in, keep);
    out += keep;
    if (found == nullptr) break;
    data[out++] = static_cast<char>(kLF);
    in = lf + 1;
  }
  stream.Truncate(out);
  stream.Seek(0);
}

std::string TPalmDoc::BuildDatabase() { return std::string(Build().View()); }

ByteBuffer TPalmDoc::Build() {
  // The stored text: given as it is, or converted from Text in one copy.
  ByteBuffer converted;
  std::string_view text;
  if (stored_) {
    text = *stored_;
  } else {
    converted.Resize(text_.size());
    converted.Resize(CopyCrLfAsLf(text_, converted.Data()));
    text = converted.View();
  }
  const std::size_t length = text.size();
  const std::size_t n = TextRecordsFor(length);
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

  // A long text has its records compressed ahead, on several threads; the
  // loop below then writes them in order, into an output allocated once.
  std::unique_ptr<CodedRecords> ahead;
  if (UseCompression && n >= kParallelRecords) ahead = CompressRecordsAhead(text, n);
  std::size_t records_size = 0;
  if (ahead) {
    records_size = ahead->Size();
  } else {
    records_size = UseCompression ? n * MaxCompressedSize(kTextRecordSize) : length;
  }

  DocStream out;
  out.Reserve(FirstTextOffset(n) + records_size);
  WriteHeader(Header, out);
  WriteRecordEntry(out, Record0Offset(n), 0);
  // Provisional offsets, as if every text record were full; each is replaced
  // by the true one when its record is written.
  for (std::size_t k = 1; k <= n; ++k) {
    WriteRecordEntry(out, FirstTextOffset(n) + kTextRecordSize * (k - 1),
                     static_cast<std::uint32_t>(k));
  }
  WriteBE16(out, 0);

  TDocRecord record0;
  record0.Version = UseCompression ? kVersionCompressed : kVersionUncompressed;
  record0.TextLength = static_cast<std::uint32_t>(length);
  record0.RecordCount = static_cast<std::uint16_t>(n);
  record0.RecordSize = kTextRecordSize;
  WriteDocRecord(record0, out);

  if (ahead) {
    WriteCodedRecords(*ahead, out);
    return out.Release();
  }
  TBuf buf;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t end = out.Size();
    out.Seek(kHeaderSize + kRecordEntrySize * k);
    WriteBE32(out, static_cast<std::uint32_t>(end));
    out.Seek(end);

    const std::size_t begin = kTextRecordSize * (k - 1);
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

void TPalmDoc::SaveToFile(const std::string& path, const ProtectedFiles* keep) {
  WriteFileReplacing(path, Build().View(), keep);
}

}  // namespace m2l
