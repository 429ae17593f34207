/*
 * Feeds one running SHA-1 with the namespace, the pieces' total length and the pieces, then cuts
 * the digest to 16 bytes and stamps the version and variant bits over it.
 */
#include "recipe/LoadedBytesUuid.h"

#include <nettle/sha1.h>

#include <algorithm>
#include <string>

#include "platform/ByteOrder.h"

namespace m2l {
namespace {

// RFC 4122, 4.3: the version in the high nibble of byte 6, the variant in
// the two high bits of byte 8.
constexpr std::size_t kVersionByte = 6;
constexpr std::uint8_t kVersion5 = 0x50;
constexpr std::size_t kVariantByte = 8;
constexpr std::uint8_t kVariantRfc4122 = 0x80;

static_assert(SHA1_DIGEST_SIZE == 20);

}  // namespace

Uuid UuidFromSha1(std::span<const std::uint8_t, 20> digest) {
  Uuid uuid{};
  std::copy_n(digest.begin(), uuid.size(), uuid.begin());
  // The mask keeps the digest's low nibble: 0xA7 becomes 0x57.
  uuid[kVersionByte] = static_cast<std::uint8_t>((uuid[kVersionByte] & 0x0F) | kVersion5);
  // Six digest bits survive here: 0xFF becomes 0xBF.
  uuid[kVariantByte] = static_cast<std::uint8_t>((uuid[kVariantByte] & 0x3F) | kVariantRfc4122);
  return uuid;
}

Uuid LoadedBytesUuid(std::span<const std::span<const std::uint8_t>> pieces) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, kRecipeNamespace.size(), kRecipeNamespace.data());
  std::uint64_t total = 0;
  // Summed in a pass of its own, as the length is hashed ahead of the first piece.
  for (const auto& piece : pieces) total += piece.size();
  std::string length;
  // High half first: a total of 258 gives 00 00 00 00 00 00 01 02.
  AppendBE32(length, static_cast<std::uint32_t>(total >> 32));
  AppendBE32(length, static_cast<std::uint32_t>(total));
  sha1_update(&context, length.size(), reinterpret_cast<const std::uint8_t*>(length.data()));
  for (const auto& piece : pieces) sha1_update(&context, piece.size(), piece.data());
  std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
  sha1_digest(&context, digest.size(), digest.data());
  return UuidFromSha1(digest);
}

}  // namespace m2l
