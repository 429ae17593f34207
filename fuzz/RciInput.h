#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ByteOrder.h"
#include "recipe/RciClassDLL.h"
#include "recipe/RciFormat.h"

namespace m2l::test {

// A recipe file whose two blocks are the fuzzer's bytes, coded with
// RciDecode, so that mutations reach the parser behind the coding. The first
// two bytes choose where block 1 ends.
inline std::string RecipeFileFromBlocks(const std::uint8_t* data, std::size_t size) {
  std::size_t split = 0;
  if (size >= 2) {
    split = (data[0] | (data[1] << 8)) % (size - 1);
    data += 2;
    size -= 2;
  }
  std::string file(rci::kSignature);
  auto put_block = [&](const std::uint8_t* bytes, std::size_t n) {
    std::string block(reinterpret_cast<const char*>(bytes), n);
    RciDecode(reinterpret_cast<std::uint8_t*>(block.data()), static_cast<std::int32_t>(n));
    AppendLE32(file, static_cast<std::uint32_t>(n));
    file += block;
  };
  if (split > size) split = size;
  put_block(data, split);
  put_block(data + split, size - split);
  return file;
}

}  // namespace m2l::test
