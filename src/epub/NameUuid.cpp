#include "epub/NameUuid.h"

#include "epub/Sha1Library.h"

namespace m2l {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";

}  // namespace

struct NameUuid::Hash {
  const Sha1Library& sha1 = Sha1();
  sha1_ctx context;
};

NameUuid::NameUuid(const Uuid& name_space) : hash_(new Hash) {
  hash_->sha1.init(&hash_->context);
  hash_->sha1.update(&hash_->context, name_space.size(), name_space.data());
}

NameUuid::~NameUuid() = default;

void NameUuid::Add(std::string_view bytes) {
  hash_->sha1.update(&hash_->context, bytes.size(),
                     reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string NameUuid::Urn() {
  std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
  hash_->sha1.digest(&hash_->context, digest.size(), digest.data());
  return UrnOf(UuidFromSha1(digest));
}

std::string NameUuid::UrnOf(const Uuid& uuid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string urn(kUrnPrefix);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // 8-4-4-4-12 hexadecimal digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) urn += '-';
    urn += kHex[uuid[i] >> 4];
    urn += kHex[uuid[i] & 0x0F];
  }
  return urn;
}

}  // namespace m2l
