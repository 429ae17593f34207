/*
 * Wraps Nettle's SHA-256 and Base64 routines so that they take a string_view of raw bytes and give
 * text.
 */
#include "recipeapps/Digests.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <cstdint>

namespace m2l {

std::string Sha256Hex(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (std::uint8_t byte : digest) {
    // High half first, so the byte 0xA5 becomes "a5".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

void AppendBase64(std::string& out, std::string_view bytes) {
  const std::size_t at = out.size();
  // Grows out by the exact encoded length, padding included (4 bytes take 8 characters), and
  // encodes straight into the new space; what out already held stays in front.
  out.resize(at + BASE64_ENCODE_RAW_LENGTH(bytes.size()));
  base64_encode_raw(out.data() + at, bytes.size(),
                    reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string Base64(std::string_view bytes) {
  std::string text;
  AppendBase64(text, bytes);
  return text;
}

}  // namespace m2l
