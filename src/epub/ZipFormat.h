#pragma once

#include <cstddef>
#include <cstdint>

namespace m2l::zip {

// The fields of a ZIP archive as libzip writes a new one, little-endian,
// without ZIP64, extra fields or comments:
//
//   local header     signature 4, version needed 2, flags 2, method 2,
//                    DOS time 2, DOS date 2, CRC-32 4, compressed size 4,
//                    size 4, name length 2, extra length 2; then the name
//                    and the entry's bytes
//   central header   signature 4, version made by 2, then the local
//                    header's fields from version needed to extra length,
//                    comment length 2, disk 2, internal attributes 2,
//                    external attributes 4, local header's offset 4; the name
//   end of the central directory
//                    signature 4, disk 2, central directory's disk 2,
//                    entries on this disk 2, entries 2, central directory's
//                    size 4 and offset 4, comment length 2
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::size_t kLocalHeaderSize =
    kSignatureSize + 2 + 2 + 2 + 2 + 2 + 4 + 4 + 4 + 2 + 2;
inline constexpr std::size_t kCentralHeaderSize =
    kSignatureSize + 2 + (kLocalHeaderSize - kSignatureSize) + 2 + 2 + 2 + 4 + 4;
inline constexpr std::size_t kEndSize = kSignatureSize + 2 + 2 + 2 + 2 + 4 + 4 + 2;
static_assert(kLocalHeaderSize == 30 && kCentralHeaderSize == 46 && kEndSize == 22);

// Made by libzip 6.3 on Unix; a stored entry needs version 1.0.
inline constexpr std::uint16_t kVersionMadeBy = 3 << 8 | 63;
inline constexpr std::uint16_t kVersionStored = 10;
inline constexpr std::uint16_t kMethodStored = 0;
// A regular file, rw-rw-rw-, in the high half (Unix mode).
inline constexpr std::uint32_t kExternalAttributes = 0100666u << 16;

// Beyond these a field needs ZIP64.
inline constexpr std::uint64_t kLargestOffset = 0xFFFFFFFE;
inline constexpr std::size_t kMostEntries = 0xFFFE;

}  // namespace m2l::zip
