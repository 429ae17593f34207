#pragma once

#include <string_view>

namespace m2l {

// What each recipe becomes: a PalmDoc e-book, or an EPUB 3 publication.
enum class OutputFormat { kPrc, kEpub };

// The extension that the output-name rule puts in place of the input's.
constexpr std::string_view OutputExtension(OutputFormat format) {
  return format == OutputFormat::kEpub ? ".epub" : ".prc";
}

}  // namespace m2l
