/*
 * Feeds a namespace and then a name's bytes to one running SHA-1, and spells the UUID made from
 * the digest as a URN.
 */
#include "epub/NameUuid.h"

#include <nettle/sha1.h>

namespace m2l {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

}  // namespace

struct NameUuid::Hash {
  sha1_ctx context;
};

NameUuid::NameUuid(const Uuid& name_space) : hash_(new Hash) {
  sha1_init(&hash_->context);
  sha1_update(&hash_->context, name_space.size(), name_space.data());
}

// Defaulted here because unique_ptr can delete Hash only where it is complete.
NameUuid::~NameUuid() = default;

void NameUuid::Add(std::string_view bytes) {
  // Pieces join without a separator: "ab" then "c" hashes as "abc".
  sha1_update(&hash_->context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string NameUuid::Urn() {
  std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
  // nettle also resets the context here, dropping the namespace with the name.
  sha1_digest(&hash_->context, digest.size(), digest.data());
  return UrnOf(UuidFromSha1(digest));
}

std::string NameUuid::UrnOf(const Uuid& uuid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string urn(kUrnPrefix);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // 8-4-4-4-12 hexadecimal digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) urn += '-';
    // High half first: 0x1e gives "1e".
    urn += kHex[uuid[i] >> 4];
    urn += kHex[uuid[i] & 0x0F];
  }
  return urn;
}

}  // namespace m2l
