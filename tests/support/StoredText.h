#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m2l::test {

// The text as a PalmDoc database stores it: every CR that precedes an LF
// dropped.
inline std::string WithoutCrBeforeLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    out += text[k];
  }
  return out;
}

}  // namespace m2l::test
