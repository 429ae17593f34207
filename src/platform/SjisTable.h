#pragma once

#include <cstdint>

// The Shift-JIS (code page 932) mapping as glibc's iconv has it, generated
// at build time by make_sjis_table (MakeSjisTable.cpp). Immutable; read it
// through Sjis() and SjisToUtf8() (TextEncoding.h).
namespace m2l::sjis_table {

// No character, or no code.
inline constexpr std::uint16_t kNone = 0xFFFF;

// The character of each single byte, or kNone (a lead byte, or no code).
extern const std::uint16_t kSingle[256];
// For a lead byte its row in kRows, else kNone; a row holds the character
// of each trail byte 0x00 .. 0xFF, or kNone.
extern const std::uint16_t kLeadRow[256];
extern const std::uint16_t kRows[];
// Each BMP character's code: kBlocks[kBlockOf[c >> 8] * 256 + (c & 0xFF)]
// is one byte (below 0x100), lead << 8 | trail, or kNone.
extern const std::uint16_t kBlockOf[256];
extern const std::uint16_t kBlocks[];

}  // namespace m2l::sjis_table
