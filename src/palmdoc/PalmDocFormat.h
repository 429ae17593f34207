#pragma once

// The numbers of the PalmDoc database format, as this program writes and
// reads it (docs/palmdoc-format.md describes the format in words). Every
// number in the file is big-endian.
//
// File layout, n text records:
//
//   offset                 size           contents
//   0                      kHeaderSize    database header
//   kHeaderSize            8 * (n + 1)    record list: record 0, then text records 1..n
//   RecordListEnd(n)       kGapSize       two zero bytes
//   Record0Offset(n)       kRecord0Size   record 0: what the text records hold
//   FirstTextOffset(n)     rest           text records, each directly behind the one before
//
// Database header (kHeaderSize bytes):
//
//   0   32  name, zero-padded; at most kNameMaxLength bytes, so a zero byte ends it
//   32  2   attributes               34  2   version
//   36  4   creation date            40  4   modification date
//   44  4   last backup date         48  4   modification number
//   52  4   application info offset  56  4   sort info offset
//   60  4   type "TEXt"              64  4   creator "REAd"
//   68  4   unique ID seed           72  4   next record list
//   76  2   number of records, record 0 included (signed)
//
// Record list entry (kRecordEntrySize bytes):
//
//   0   4   offset of the record from the start of the file
//   4   1   record attributes
//   5   3   unique ID
//
// Record 0 (kRecord0Size bytes):
//
//   0   2   version: 1 uncompressed, 2 compressed
//   2   2   reserved
//   4   4   text length in bytes
//   8   2   number of text records
//   10  2   text record size
//   12  4   current reading position
//
// Compressed text record: a sequence of codes, told apart by their first byte:
//
//   0x00, 0x09..0x7F   1 byte       that byte
//   0x01..0x08 (k)     1 + k bytes  the k bytes that follow, unchanged
//   0x80..0xBF         2 bytes      back-reference: the big-endian 16 bits hold
//                                   0b10 ddddddddddd lll; distance d (1..2047),
//                                   length lll + 3 (3..10), copied byte by byte so
//                                   that a copy may overlap its own output
//   0xC0..0xFF         1 byte       a space followed by the byte XOR 0x80

#include <cstddef>
#include <cstdint>

namespace m2l::palmdoc {

// Database header.
inline constexpr std::size_t kNameSize = 32;
inline constexpr std::size_t kNameMaxLength = kNameSize - 1;
inline constexpr std::size_t kHeaderSize = kNameSize + 2 + 2 + 10 * 4 + 2;
static_assert(kHeaderSize == 78);
inline constexpr std::size_t kCreationDateOffset = 36;
inline constexpr std::size_t kModificationDateOffset = 40;
inline constexpr std::size_t kTypeOffset = 60;
inline constexpr std::size_t kCreatorOffset = 64;
inline constexpr std::size_t kNumRecordsOffset = 76;
static_assert(kNumRecordsOffset + 2 == kHeaderSize);

// Four characters, the first in the most significant byte.
inline constexpr std::uint32_t kTypeText = 0x54455874;       // "TEXt"
inline constexpr std::uint32_t kCreatorReader = 0x52454164;  // "REAd"

// Record list.
inline constexpr std::size_t kRecordEntrySize = 4 + 1 + 3;
inline constexpr std::uint8_t kRecordAttributesDirty = 0x40;
inline constexpr std::uint32_t kUniqueIdBase = 0x6F8000;
inline constexpr std::size_t kGapSize = 2;

// Record 0.
inline constexpr std::size_t kRecord0Size = 2 + 2 + 4 + 2 + 2 + 4;
static_assert(kRecord0Size == 16);
// Field offsets inside record 0.
inline constexpr std::size_t kRecord0VersionOffset = 0;
inline constexpr std::size_t kRecord0TextLengthOffset = 4;
inline constexpr std::size_t kRecord0RecordCountOffset = 8;
inline constexpr std::size_t kRecord0RecordSizeOffset = 10;
inline constexpr std::size_t kRecord0PositionOffset = 12;
static_assert(kRecord0PositionOffset + 4 == kRecord0Size);
inline constexpr std::uint16_t kVersionUncompressed = 1;
inline constexpr std::uint16_t kVersionCompressed = 2;

// Text records.
inline constexpr std::size_t kTextRecordSize = 4096;
// The record count is a signed 16-bit number and includes record 0.
inline constexpr std::size_t kMaxRecords = 32767;
inline constexpr std::size_t kMaxTextRecords = kMaxRecords - 1;
inline constexpr std::size_t kMaxTextLength = kMaxTextRecords * kTextRecordSize;
static_assert(kMaxTextLength == 134209536);

constexpr std::size_t RecordListEnd(std::size_t text_records) {
  return kHeaderSize + kRecordEntrySize * (text_records + 1);
}
constexpr std::size_t Record0Offset(std::size_t text_records) {
  return RecordListEnd(text_records) + kGapSize;
}
constexpr std::size_t FirstTextOffset(std::size_t text_records) {
  return Record0Offset(text_records) + kRecord0Size;
}
static_assert(Record0Offset(0) == 88 && FirstTextOffset(0) == 104);

// Dates: seconds since 1904-01-01 00:00:00, held in 32 bits (they wrap after
// 2040-02-06 06:28:15). kPalmEpochOffset is 1970 less 1904 in seconds.
inline constexpr std::int64_t kPalmEpochOffset = 2082844800;

// Compression codes.
inline constexpr std::uint8_t kLiteralRunMin = 0x01;
inline constexpr std::uint8_t kLiteralRunMax = 0x08;
inline constexpr std::size_t kMaxLiteralRun = kLiteralRunMax;
inline constexpr std::uint8_t kBackReferenceMin = 0x80;
inline constexpr std::uint8_t kBackReferenceMax = 0xBF;
inline constexpr std::uint8_t kSpaceCharMin = 0xC0;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kSpaceCharXor = 0x80;
// The bytes that may follow a space inside one space-and-character code.
inline constexpr std::uint8_t kSpaceFollowerMin = 0x40;
inline constexpr std::uint8_t kSpaceFollowerMax = 0x7F;
static_assert((kSpaceFollowerMin ^ kSpaceCharXor) == kSpaceCharMin);

// Back-references.
inline constexpr std::size_t kMinMatch = 3;
inline constexpr std::size_t kMaxMatch = 10;
inline constexpr std::size_t kMaxDistance = 2047;
inline constexpr unsigned kLengthBits = 3;
inline constexpr std::uint16_t kBackReferenceTag = 0x8000;
static_assert(kMaxMatch - kMinMatch == (1u << kLengthBits) - 1);
static_assert((kMaxDistance << kLengthBits | (kMaxMatch - kMinMatch)) == 0x3FFF);

// The most bytes a compressed record of n bytes can take: one and a half per
// byte, reached when bytes needing escape alternate with plain ones (each
// escaped byte then costs a count byte of its own).
constexpr std::size_t MaxCompressedSize(std::size_t n) { return n + (n + 1) / 2; }
static_assert(MaxCompressedSize(kTextRecordSize) == 6144);

// A byte that a plain literal code cannot hold and that needs a literal run.
constexpr bool NeedsEscape(std::uint8_t c) {
  return (c >= kLiteralRunMin && c <= kLiteralRunMax) || c >= kBackReferenceMin;
}

}  // namespace m2l::palmdoc
