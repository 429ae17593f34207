#include "palmdoc/PalmDocReader.h"

#include <cstdint>
#include <span>
#include <vector>

#include "palmdoc/PalmDocFormat.h"

namespace m2l {

using namespace palmdoc;

namespace {

// Reads big-endian fields from a byte view, checking the bytes left before
// every read.
class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> bytes, const char* what) : bytes_(bytes), what_(what) {}

  std::size_t Position() const { return position_; }
  std::size_t Left() const { return bytes_.size() - position_; }

  void Seek(std::size_t position) {
    if (position > bytes_.size()) Fail("seek past the end");
    position_ = position;
  }
  std::uint8_t GetU8() {
    Need(1);
    return bytes_[position_++];
  }
  std::uint16_t GetBE16() {
    Need(2);
    const std::uint16_t v =
        static_cast<std::uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
    position_ += 2;
    return v;
  }
  std::uint32_t GetBE32() {
    Need(4);
    const std::uint32_t v = std::uint32_t{bytes_[position_]} << 24 |
                            std::uint32_t{bytes_[position_ + 1]} << 16 |
                            std::uint32_t{bytes_[position_ + 2]} << 8 | bytes_[position_ + 3];
    position_ += 4;
    return v;
  }
  std::span<const std::uint8_t> GetBytes(std::size_t count) {
    Need(count);
    const auto out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

 private:
  void Need(std::size_t count) const {
    if (count > Left()) Fail("cut short");
  }
  [[noreturn]] void Fail(const char* problem) const {
    throw EPalmDocFormat(std::string("PalmDoc ") + what_ + ": " + problem + " at byte " +
                         std::to_string(position_) + " of " + std::to_string(bytes_.size()));
  }

  std::span<const std::uint8_t> bytes_;
  const char* what_;
  std::size_t position_ = 0;
};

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

std::string DecompressRecord(std::string_view record) {
  ByteReader in(AsBytes(record), "record");
  std::string out;
  out.reserve(record.size() * 2);
  while (in.Left() > 0) {
    const std::size_t code_at = in.Position();
    const std::uint8_t c = in.GetU8();
    if (c >= kLiteralRunMin && c <= kLiteralRunMax) {
      out += AsChars(in.GetBytes(c));
    } else if (c < kBackReferenceMin) {
      out += static_cast<char>(c);
    } else if (c < kSpaceCharMin) {
      const std::uint16_t v = static_cast<std::uint16_t>(c << 8 | in.GetU8());
      const std::size_t distance = (v & ~kBackReferenceTag) >> kLengthBits;
      const std::size_t length = (v & ((1u << kLengthBits) - 1)) + kMinMatch;
      if (distance == 0 || distance > out.size()) {
        throw EPalmDocFormat("PalmDoc record: back-reference at byte " + std::to_string(code_at) +
                             " reaches " + std::to_string(distance) + " bytes back, " +
                             std::to_string(out.size()) + " decoded");
      }
      // Byte by byte: the copy may overlap the bytes it produces.
      for (std::size_t k = 0; k < length; ++k) out += out[out.size() - distance];
    } else {
      out += static_cast<char>(kSpace);
      out += static_cast<char>(c ^ kSpaceCharXor);
    }
  }
  return out;
}

std::string ReadPalmDocName(std::string_view database_bytes) {
  ByteReader in(AsBytes(database_bytes), "database header");
  const std::string_view name = AsChars(in.GetBytes(kNameSize));
  return std::string(name.substr(0, name.find('\0')));
}

std::string ReadPalmDocText(std::string_view database_bytes) {
  const auto bytes = AsBytes(database_bytes);
  ByteReader header(bytes, "database header");
  header.Seek(kTypeOffset);
  const std::uint32_t type = header.GetBE32();
  const std::uint32_t creator = header.GetBE32();
  header.Seek(kNumRecordsOffset);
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
  ByteReader list(bytes, "record list");
  list.Seek(kHeaderSize);
  std::vector<std::size_t> starts;
  for (int k = 0; k < num_records; ++k) {
    starts.push_back(list.GetBE32());
    list.GetBytes(kRecordEntrySize - 4);
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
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

  ByteReader record0(record(0), "record 0");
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
  if (text.size() != text_length) {
    throw EPalmDocFormat("PalmDoc record 0: text length " + std::to_string(text_length) +
                         ", but the records hold " + std::to_string(text.size()) + " bytes");
  }
  return text;
}

}  // namespace m2l
