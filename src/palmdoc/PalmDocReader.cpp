/*
 * Turns the bytes of a PalmDoc database back into its text, and separately reads the name from its
 * header. The text path checks the type, creator and record count, then the whole record list,
 * then record 0, and only then decodes the text records in order and joins them. Nothing is kept
 * between calls. A read past the end surfaces as EReadPastEnd, which the function try blocks turn
 * into EPalmDocFormat, so callers see one error type for malformed data.
 */
#include "palmdoc/PalmDocReader.h"

#include <cstdint>
#include <span>
#include <vector>

#include "palmdoc/PalmDocFormat.h"
#include "platform/ByteReader.h"

namespace m2l {

using namespace palmdoc;

namespace {

// The result views the caller's memory without copying it, so it is valid only as long as those
// bytes are.
std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string_view AsChars(std::span<const std::uint8_t> s) {
  return {reinterpret_cast<const char*>(s.data()), s.size()};
}

std::string Hex(std::uint32_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xF];
  return out;
}

}  // namespace

// The readers below report data cut short (EReadPastEnd) as a format error.
std::string DecompressRecord(std::string_view record) try {
  ByteReader in(AsBytes(record), "PalmDoc record");
  std::string out;
  // Only a first estimate: a two-byte back-reference can yield ten bytes, so the string may still
  // grow.
  out.reserve(record.size() * 2);
  while (in.Remaining() > 0) {
    const std::size_t code_at = in.Position();
    const std::uint8_t c = in.GetU8();
    // The c bytes of a run are taken unread, even where they look like codes. A zero byte is no
    // run and falls to the plain branch below.
    if (c >= kLiteralRunMin && c <= kLiteralRunMax) {
      out += AsChars(in.Take(c));
    } else if (c < kBackReferenceMin) {
      out += static_cast<char>(c);
    } else if (c < kSpaceCharMin) {
      // For 0x80 0x1B, v is 0x801B: without the tag 27 is left, so the distance is 27 >> 3 = 3 and
      // the length (27 & 7) + 3 = 6. After "abc" this appends "abcabc".
      const std::uint16_t v = static_cast<std::uint16_t>(c << 8 | in.GetU8());
      const std::size_t distance = (v & ~kBackReferenceTag) >> kLengthBits;
      const std::size_t length = (v & ((1u << kLengthBits) - 1)) + kMinMatch;
      // Distances count within this record's own output, which starts empty, so a record decodes
      // without the ones before it. Distance 0 would name the byte not yet written, and a larger
      // one than out.size() would wrap the index below.
      if (distance == 0 || distance > out.size()) {
        throw EPalmDocFormat("PalmDoc record: back-reference at byte " + std::to_string(code_at) +
                             " reaches " + std::to_string(distance) + " bytes back, " +
                             std::to_string(out.size()) + " decoded");
      }
      // Byte by byte: the copy may overlap the bytes it produces.
      for (std::size_t k = 0; k < length; ++k) out += out[out.size() - distance];
    } else {
      out += static_cast<char>(kSpace);
      // 0xC1 gives a space and 0x41, "A".
      out += static_cast<char>(c ^ kSpaceCharXor);
    }
  }
  return out;
} catch (const EReadPastEnd& e) {
  throw EPalmDocFormat(e.what());
}

std::string ReadPalmDocName(std::string_view database_bytes) try {
  ByteReader in(AsBytes(database_bytes), "PalmDoc database header");
  const std::string_view name = AsChars(in.Take(kNameSize));
  // Without a zero byte find returns npos, and the name is all 32 bytes.
  return std::string(name.substr(0, name.find('\0')));
} catch (const EReadPastEnd& e) {
  throw EPalmDocFormat(e.what());
}

std::string ReadPalmDocText(std::string_view database_bytes) try {
  const auto bytes = AsBytes(database_bytes);
  ByteReader header(bytes, "PalmDoc database header");
  header.Seek(kTypeOffset);
  const std::uint32_t type = header.GetBE32();
  const std::uint32_t creator = header.GetBE32();
  header.Seek(kNumRecordsOffset);
  // The count is signed: 0xFFFF becomes -1 and is refused below.
  const auto num_records = static_cast<std::int16_t>(header.GetBE16());
  if (type != kTypeText || creator != kCreatorReader) {
    throw EPalmDocFormat("PalmDoc database header: type " + Hex(type) + " and creator " +
                         Hex(creator) + " are not a PalmDoc text");
  }
  if (num_records < 1) {
    throw EPalmDocFormat("PalmDoc database header: " + std::to_string(num_records) + " records");
  }

  // Record k spans from its offset to the next record's offset, the last one
  // to the end of the data.
  ByteReader list(bytes, "PalmDoc record list");
  list.Seek(kHeaderSize);
  std::vector<std::size_t> starts;
  for (int k = 0; k < num_records; ++k) {
    starts.push_back(list.GetBE32());
    list.Take(kRecordEntrySize - 4);
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
    // The list reader now stands at the list's end, 78 + 8 * 2 = 94 for two records, and no record
    // may start before it. Offsets may be equal, which makes an empty record, but never descend;
    // the subtraction in the lambda below relies on that.
    if (starts[k] < list.Position() || starts[k] > bytes.size() || starts[k] > next) {
      throw EPalmDocFormat("PalmDoc record list: record " + std::to_string(k) + " at offset " +
                           std::to_string(starts[k]) + " lies outside its place in " +
                           std::to_string(bytes.size()) + " bytes");
    }
  }
  auto record = [&](std::size_t k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
    return bytes.subspan(starts[k], end - starts[k]);
  };

  ByteReader record0(record(0), "PalmDoc record 0");
  const std::uint16_t version = record0.GetBE16();
  record0.GetBE16();
  const std::uint32_t text_length = record0.GetBE32();
  const std::uint16_t record_count = record0.GetBE16();
  // The record size and the reading position are not needed for the text;
  // they are read so that a record 0 cut short is refused.
  record0.GetBE16();
  record0.GetBE32();
  if (version != kVersionUncompressed && version != kVersionCompressed) {
    throw EPalmDocFormat("PalmDoc record 0: unknown version " + std::to_string(version));
  }
  // The count is at least 1 here, so the subtraction cannot wrap. Fewer text records than the list
  // holds are accepted, and the rest are ignored.
  if (record_count > static_cast<std::size_t>(num_records) - 1) {
    throw EPalmDocFormat("PalmDoc record 0: " + std::to_string(record_count) +
                         " text records, but the database holds " +
                         std::to_string(num_records - 1));
  }

  std::string text;
  for (std::size_t k = 1; k <= record_count; ++k) {
    const std::string_view stored = AsChars(record(k));
    try {
      text += version == kVersionCompressed ? DecompressRecord(stored) : std::string(stored);
    } catch (const EPalmDocFormat& e) {
      throw EPalmDocFormat("text record " + std::to_string(k) + ": " + e.what());
    }
  }
  // The stated length is only compared with the decoded total, never used to size anything.
  if (text.size() != text_length) {
    throw EPalmDocFormat("PalmDoc record 0: text length " + std::to_string(text_length) +
                         ", but the records hold " + std::to_string(text.size()) + " bytes");
  }
  return text;
} catch (const EReadPastEnd& e) {
  throw EPalmDocFormat(e.what());
}

}  // namespace m2l
