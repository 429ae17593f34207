#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace m2l {

// A read or seek beyond the bytes there are. The message names the data
// and the offset: "<what>: cut short at byte 12 of 14".
class EReadPastEnd : public Exception {
 public:
  EReadPastEnd(std::string_view what, std::string_view problem, std::size_t position,
               std::size_t size)
      : Exception(std::string(what) + ": " + std::string(problem) + " at byte " +
                  std::to_string(position) + " of " + std::to_string(size)) {}
};

// Reads fields in either byte order from a byte view, checking the bytes
// left before every read. A read that does not fit raises EReadPastEnd and
// consumes nothing. The view is not owned; `what` names the data in the
// messages and must outlive the reader.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes, std::string_view what = "data")
      : bytes_(bytes), what_(what) {}

  std::size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }
  std::size_t Position() const { return position_; }

  void Seek(std::size_t position) {
    if (position > bytes_.size()) Fail("seek past the end");
    position_ = position;
  }

  std::uint8_t GetU8() {
    Need(1);
    return bytes_[position_++];
  }

  std::uint16_t GetLE16() { return static_cast<std::uint16_t>(Get(2, false)); }
  std::uint32_t GetLE32() { return Get(4, false); }
  std::int32_t GetLE32Signed() { return static_cast<std::int32_t>(GetLE32()); }
  std::uint16_t GetBE16() { return static_cast<std::uint16_t>(Get(2, true)); }
  std::uint32_t GetBE32() { return Get(4, true); }

  // The next count bytes, as a view into the same data.
  std::span<const std::uint8_t> Take(std::size_t count) {
    Need(count);
    auto taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }

 private:
  std::uint32_t Get(std::size_t count, bool big_endian) {
    Need(count);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = big_endian ? i : count - 1 - i;
      value = value << 8 | bytes_[position_ + at];
    }
    position_ += count;
    return value;
  }

  void Need(std::size_t count) const {
    if (count > Remaining()) Fail("cut short");
  }

  [[noreturn]] void Fail(std::string_view problem) const {
    throw EReadPastEnd(what_, problem, position_, bytes_.size());
  }

  std::span<const std::uint8_t> bytes_;
  std::string_view what_;
  std::size_t position_ = 0;
};

}  // namespace m2l
