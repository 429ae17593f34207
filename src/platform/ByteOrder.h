#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace m2l {

// Multi-byte fields in both byte orders, for code that builds or inspects a
// file format in a std::string of bytes. A load or store at a position
// outside the bytes raises std::out_of_range; data from outside is read with
// ByteReader instead, which reports where it ends.

inline std::uint16_t LoadLE16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    static_cast<std::uint8_t>(bytes.at(at + 1)) << 8);
}

inline std::uint32_t LoadLE32(std::string_view bytes, std::size_t at) {
  return std::uint32_t{LoadLE16(bytes, at)} | std::uint32_t{LoadLE16(bytes, at + 2)} << 16;
}

inline std::uint16_t LoadBE16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) << 8 |
                                    static_cast<std::uint8_t>(bytes.at(at + 1)));
}

inline std::uint32_t LoadBE32(std::string_view bytes, std::size_t at) {
  return std::uint32_t{LoadBE16(bytes, at)} << 16 | LoadBE16(bytes, at + 2);
}

inline void StoreBE16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<char>(value >> 8);
  bytes.at(at + 1) = static_cast<char>(value);
}

inline void StoreBE32(std::string& bytes, std::size_t at, std::uint32_t value) {
  StoreBE16(bytes, at, static_cast<std::uint16_t>(value >> 16));
  StoreBE16(bytes, at + 2, static_cast<std::uint16_t>(value));
}

inline void AppendLE16(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value);
  bytes += static_cast<char>(value >> 8);
}

inline void AppendLE32(std::string& bytes, std::uint32_t value) {
  AppendLE16(bytes, static_cast<std::uint16_t>(value));
  AppendLE16(bytes, static_cast<std::uint16_t>(value >> 16));
}

inline void AppendBE16(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value >> 8);
  bytes += static_cast<char>(value);
}

inline void AppendBE32(std::string& bytes, std::uint32_t value) {
  AppendBE16(bytes, static_cast<std::uint16_t>(value >> 16));
  AppendBE16(bytes, static_cast<std::uint16_t>(value));
}

}  // namespace m2l
