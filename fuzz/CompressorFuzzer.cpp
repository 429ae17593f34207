// The record compressor: the same bytes as the plain reference scan, within
// the worst-case size, and decoded back to the record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"
#include "tests/palmdoc/ReferenceCompressor.h"  // tests/palmdoc

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view record(reinterpret_cast<const char*>(data), size);
  if (record.size() > m2l::palmdoc::kTextRecordSize) return 0;
  const std::string coded = m2l::CompressRecord(record);
  if (coded.size() > m2l::palmdoc::MaxCompressedSize(record.size())) __builtin_trap();
  if (m2l::DecompressRecord(coded) != record) __builtin_trap();
  if (coded != m2l::ReferenceCompress(record)) __builtin_trap();
  return 0;
}
