#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"

namespace m2l {

class ThreadPool;

// A growable array of bytes that knows its length; growing it fills the new
// bytes with zeros.
using TBBuffer = std::vector<std::uint8_t>;

// The seekable in-memory byte stream the database is assembled in. A read
// near the end returns fewer bytes; a write at or past the end grows the
// stream (a gap left by seeking past the end is filled with zeros).
class DocStream {
 public:
  DocStream() = default;
  explicit DocStream(std::string_view bytes) { bytes_.Append(bytes); }

  std::size_t Read(std::span<std::uint8_t> out);
  void Write(std::span<const std::uint8_t> bytes);
  void Seek(std::size_t position) { position_ = position; }
  std::size_t Position() const { return position_; }
  std::size_t Size() const { return bytes_.Size(); }
  // Room for `size` bytes, allocated at once (a large stream in a mapping
  // of its own, ByteBuffer).
  void Reserve(std::size_t size) { bytes_.Reserve(size); }
  // Cuts the stream to `size` bytes (size <= Size()); the position stays.
  void Truncate(std::size_t size) { bytes_.Resize(std::min(size, bytes_.Size())); }

  std::string_view Bytes() const { return bytes_.View(); }
  char* MutableData() { return bytes_.Data(); }
  // Hands the bytes over and leaves the stream empty.
  ByteBuffer Release();

 private:
  ByteBuffer bytes_;
  std::size_t position_ = 0;
};

// The database header values, in file order. All 0 and an empty name after
// construction; TPalmDoc sets every field but Name when it builds a database.
struct TDocHeader {
  std::string Name;                     // cut to 31 bytes only when written
  std::uint32_t AttributesVersion = 0;  // attributes in the high 16 bits, version in the low
  std::uint32_t CreationDate = 0;       // seconds since 1904-01-01 00:00:00, local time
  std::uint32_t ModificationDate = 0;
  std::uint32_t BackupDate = 0;
  std::uint32_t ModificationNumber = 0;
  std::uint32_t AppInfoID = 0;
  std::uint32_t SortInfoID = 0;
  std::uint32_t Type = 0;  // four characters, the first in the most significant byte
  std::uint32_t Creator = 0;
  std::uint32_t UniqueIDSeed = 0;
  std::uint32_t NextRecordListID = 0;
  std::int16_t NumRecords = 0;  // record 0 included
};

// The values of record 0.
struct TDocRecord {
  std::uint16_t Version = 0;  // 1 uncompressed, 2 compressed
  std::uint16_t Reserved = 0;
  std::uint32_t TextLength = 0;  // after line-end conversion
  std::uint16_t RecordCount = 0;
  std::uint16_t RecordSize = 0;
  std::uint32_t CurrentPosition = 0;
};

// Write 4 or 2 bytes at the stream's position, most significant first.
void WriteBE32(DocStream& stream, std::uint32_t value);
void WriteBE16(DocStream& stream, std::uint16_t value);
// Writes the 78-byte database header at the stream's position.
void WriteHeader(const TDocHeader& header, DocStream& stream);
// Writes the six fields of record 0: 16 bytes.
void WriteDocRecord(const TDocRecord& record, DocStream& stream);
// Reads min(buffer size, bytes left) bytes into the front of the buffer and
// returns that count.
std::size_t ReadBytes(DocStream& stream, TBBuffer& buffer);
// Writes every byte of the buffer and returns their count.
std::size_t WriteBytes(DocStream& stream, const TBBuffer& buffer);

// The bytes of one text record.
class TBuf {
 public:
  explicit TBuf(std::size_t size = 0) : Bytes(size) {}

  // Bytes becomes a copy of the first `count` bytes of `source`
  // (count <= source.size()).
  void SetData(const TBBuffer& source, std::size_t count);
  std::size_t Size() const { return Bytes.size(); }
  // Replaces Bytes by their PalmDoc-compressed form (at most
  // MaxCompressedSize(Size()) bytes) and returns its length; an empty record
  // stays empty.
  std::size_t Compress();

  TBBuffer Bytes;
};

// A text that needs more text records than a database can hold.
class ETextTooLong : public Exception {
 public:
  explicit ETextTooLong(std::size_t text_length);
};

// The date the database header holds for a time: the local civil time at t
// (t plus the UTC offset in force at t) in whole seconds since
// 1904-01-01 00:00:00, modulo 2^32.
std::uint32_t PalmDate(std::time_t t);

// One document text as a PalmDoc e-book: type "TEXt", creator "REAd", the
// text (after CR LF -> LF) in 4096-byte records, compressed unless
// UseCompression is off.
class TPalmDoc {
 public:
  // The dates come from the system clock.
  TPalmDoc();
  // The dates come from `clock`, read once per build; it must outlive this.
  explicit TPalmDoc(const Clock& clock);

  void SetText(std::string text) {
    text_ = std::move(text);
    stored_ = std::nullopt;
  }
  const std::string& Text() const { return text_; }
  // Gives the text in its stored form instead, its line ends already
  // converted (ConvertLineEnds applied): the build then takes the bytes as
  // they are. They are not copied and must stay valid until the next
  // SetText or SetStoredText, or the end of this object. Text() is left
  // empty.
  void SetStoredText(std::string_view stored) {
    text_.clear();
    stored_ = stored;
  }

  // The whole database for Text, Header.Name and UseCompression, built in
  // memory; sets the other fields of Header as it writes them. Raises
  // ETextTooLong (before any compression) when the converted text needs
  // more than 32,766 records. Touches no file. A long text's line ends are
  // converted on the pool when one is given.
  std::string BuildDatabase(ThreadPool* pool = nullptr);
  // The same bytes written to the file open at fd (empty, at offset 0): a
  // long text's records as they are coded, on the pool when one is given,
  // and the front behind them once every size is known. Raises
  // ETextTooLong as BuildDatabase, EWriteError when a write fails.
  void WriteTo(int fd, ThreadPool* pool = nullptr);
  // WriteTo's bytes replace the file at `path` as WriteFileReplacing does
  // (EFCreateError, EWriteError; a failed save leaves an existing file as it
  // was). A target that is one of `keep` is refused. With `resolved`, the
  // file is the one resolved beforehand for path.
  void SaveToFile(const std::string& path, const ProtectedFiles* keep = nullptr,
                  ThreadPool* pool = nullptr, const OutputTarget* resolved = nullptr);

  // Drops every CR that directly precedes an LF, judged on the unconverted
  // bytes (so CR CR LF becomes CR LF). Leaves the position at 0.
  static void ConvertLineEnds(DocStream& stream);

  TDocHeader Header;
  bool UseCompression = true;

 private:
  // The text as it is stored: the stored text given, or Text converted into
  // `converted`.
  std::string_view TextToStore(ByteBuffer& converted, ThreadPool* pool) const;
  // Sets the fields of Header for a text of `length` bytes in n records and
  // returns record 0; raises ETextTooLong when n is too many.
  TDocRecord PrepareHeader(std::size_t length, std::size_t n);
  // BuildDatabase's bytes for the stored text, in a buffer of their own.
  ByteBuffer Build(std::string_view text);

  const Clock* clock_;
  std::string text_;
  std::optional<std::string_view> stored_;
};

}  // namespace m2l
