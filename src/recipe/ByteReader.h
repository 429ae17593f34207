#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/Errors.h"

namespace m2l {

// A read that needs more bytes than are left.
class EReadPastEnd : public Exception {
 public:
  EReadPastEnd() : Exception("read past the end of the data") {}
};

// Reads little-endian fields from a byte view, checking the bytes left
// before every read. A read that does not fit raises EReadPastEnd and
// consumes nothing. The view is not owned.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }
  std::size_t Position() const { return position_; }

  std::uint8_t GetU8() {
    Need(1);
    return bytes_[position_++];
  }

  std::uint16_t GetLE16() {
    Need(2);
    const auto value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }

  std::uint32_t GetLE32() {
    Need(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[position_ + i];
    position_ += 4;
    return value;
  }

  std::int32_t GetLE32Signed() { return static_cast<std::int32_t>(GetLE32()); }

  // The next count bytes, as a view into the same data.
  std::span<const std::uint8_t> Take(std::size_t count) {
    Need(count);
    auto taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }

 private:
  void Need(std::size_t count) const {
    if (count > Remaining()) throw EReadPastEnd();
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace m2l
