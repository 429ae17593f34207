// Our PalmDoc decoder on any bytes: a database or a record that does not
// decode raises EPalmDocFormat and nothing else; what does decode stays within
// the bounds the format sets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "palmdoc/PalmDocFormat.h"
#include "palmdoc/PalmDocReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    m2l::ReadPalmDocText(bytes);
  } catch (const m2l::EPalmDocFormat&) {
  }
  try {
    if (m2l::ReadPalmDocName(bytes).size() > m2l::palmdoc::kNameSize) __builtin_trap();
  } catch (const m2l::EPalmDocFormat&) {
  }
  if (size <= m2l::palmdoc::MaxCompressedSize(m2l::palmdoc::kTextRecordSize)) {
    try {
      // Each code yields at most kMaxMatch bytes.
      const std::string record = m2l::DecompressRecord(bytes);
      if (record.size() > size * m2l::palmdoc::kMaxMatch) __builtin_trap();
    } catch (const m2l::EPalmDocFormat&) {
    }
  }
  return 0;
}
