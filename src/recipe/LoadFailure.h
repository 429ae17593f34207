#pragma once

#include <string>

namespace m2l {

// What a load that returned false met. kNotRecipeFile is a file whose
// signature does not match; every kind after it is a damaged file, one whose
// contents after the signature cannot be loaded.
enum class LoadFailureKind {
  kNone,
  kNotRecipeFile,
  kEndsBefore,       // a block ends before a field that its flags promise
  kEndsInNumber,     // ... inside a number
  kEndsInLength,     // ... inside the length in front of a field
  kEndsInSpan,       // ... inside the bytes that a length frames
  kNegativeLength,   // a length below 0 where bytes follow
  kFewerAmounts,     // a condiment group with fewer amounts than names
  kEmptyPhotograph,  // a photograph of no bytes
  kInvalidJpeg,      // a photograph that does not decode
  kReadError,        // the file cannot be read to its end
  kOutOfMemory,
  kStopped,  // any other error raised during the load (a change handler's)
};

// Why a load returned false.
struct LoadFailure {
  LoadFailureKind kind = LoadFailureKind::kNone;
  // For a damaged file: what is broken and where, in English, for example
  // "block 2 ends inside the text of step 3 (byte 1234: 80 bytes declared,
  // 12 left)". Byte offsets count from the start of the file (for a stream,
  // from the position the load started at), entries and steps from 1. Empty
  // for kNone and kNotRecipeFile.
  std::string detail;

  bool Damaged() const {
    return kind != LoadFailureKind::kNone && kind != LoadFailureKind::kNotRecipeFile;
  }
};

}  // namespace m2l
