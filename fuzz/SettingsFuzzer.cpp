// The settings file reader and writer: reading never fails, an unchanged
// file is written back byte for byte, and written values read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  m2l::ProfileFile profile = m2l::ProfileFile::FromText(text);
  profile.ReadString("Setting", "Path", "");
  profile.ReadInteger("Setting", "Compressed", 1);
  if (profile.Text() != text) __builtin_trap();

  profile.WriteString("Setting", "Path", "/home/me/out/");
  profile.WriteString("Setting", "Compressed", "0");
  const m2l::ProfileFile reread = m2l::ProfileFile::FromText(profile.Text());
  if (reread.ReadString("Setting", "Path", "") != "/home/me/out/") __builtin_trap();
  if (reread.ReadInteger("Setting", "Compressed", 1) != 0) __builtin_trap();
  return 0;
}
