#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace m2l {

// PalmDoc compression of one text record, chosen so that the output is fixed
// to the byte:
//  - at each position the longest back-reference of 3 to 10 bytes that ends
//    before the record's last byte, taken from the nearest earlier occurrence
//    no more than 2047 bytes back (it may overlap the bytes it stands for);
//  - otherwise a literal; a space is held back and folded into a following
//    byte 0x40..0x7F, else written plainly (before a back-reference too, and
//    at the end of the record); a held space never holds the next space;
//  - bytes 0x01..0x08 and 0x80..0xFF go into literal runs of up to eight,
//    runs of directly consecutive such literals being merged.
// Works on bytes; a Shift-JIS character may be split between codes.

// Codes `record` into the front of `out`, which must hold at least
// MaxCompressedSize(record.size()) bytes, and returns the coded length.
std::size_t CompressRecordInto(std::span<const std::uint8_t> record, std::span<std::uint8_t> out);

// The coded form of `record`.
std::string CompressRecord(std::string_view record);

}  // namespace m2l
