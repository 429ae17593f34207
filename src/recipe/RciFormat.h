#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The recipe file format (docs/rci-format.md). All integers are little-endian.
//
//   offset 0           26 bytes  signature "Mirel's Recipe Recipe File"
//   offset 26           4 bytes  L1, signed: length of block 1
//   offset 30          L1 bytes  block 1, coded (RciDecode)
//   offset 30 + L1      4 bytes  L2, signed: length of block 2
//   offset 34 + L1     L2 bytes  block 2, coded
//   then                         ignored
//
// Inside a decoded block fields follow each other without gaps:
//   byte    1 byte
//   word    2 bytes, unsigned
//   length  4 bytes, signed
//   string  a byte n, then n bytes of Shift-JIS
//   text    a length T, then T bytes of Shift-JIS, cut into lines
//   picture a length P, then P bytes of one JPEG image
namespace m2l::rci {

inline constexpr std::string_view kSignature = "Mirel's Recipe Recipe File";
inline constexpr std::size_t kSignatureSize = 26;
static_assert(kSignature.size() == kSignatureSize);

inline constexpr std::size_t kByteSize = 1;
inline constexpr std::size_t kWordSize = 2;
inline constexpr std::size_t kLengthSize = 4;

inline constexpr std::size_t kBlock1LengthOffset = kSignatureSize;
inline constexpr std::size_t kBlock1Offset = kBlock1LengthOffset + kLengthSize;
static_assert(kBlock1Offset == 30);

// The largest string: its length is one byte.
inline constexpr std::size_t kMaxStringBytes = 255;

// Cost, cooking-time and calorie flags: 1 means the value is absent. The
// cost follows for every other flag; the cooking time and the calories only
// for kValueFollows.
inline constexpr std::uint8_t kValueFollows = 0;
inline constexpr std::uint8_t kValueAbsent = 1;

// Kinds of a material entry.
inline constexpr std::uint8_t kKindMaterial = 1;        // name, amount (strings)
inline constexpr std::uint8_t kKindCondimentGroup = 2;  // title (string), names, amounts (texts)

}  // namespace m2l::rci
