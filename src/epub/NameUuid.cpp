#include "epub/NameUuid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "epub/Sha1Library.h"
#include "platform/Errors.h"
#include "platform/OwnedHandles.h"

namespace m2l {
namespace {

constexpr std::size_t kUuidSize = 16;
// RFC 4122, 4.3: the version in the high nibble of byte 6, the variant in
// the two high bits of byte 8.
constexpr std::size_t kVersionByte = 6;
constexpr std::uint8_t kVersion5 = 0x50;
constexpr std::size_t kVariantByte = 8;
constexpr std::uint8_t kVariantRfc4122 = 0x80;
constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kReadChunk = 1 << 16;

}  // namespace

struct NameUuid::Hash {
  const Sha1Library& sha1 = Sha1();
  sha1_ctx context;
};

NameUuid::NameUuid(const std::array<std::uint8_t, 16>& name_space) : hash_(new Hash) {
  hash_->sha1.init(&hash_->context);
  hash_->sha1.update(&hash_->context, name_space.size(), name_space.data());
}

NameUuid::~NameUuid() = default;

void NameUuid::Add(std::string_view bytes) {
  hash_->sha1.update(&hash_->context, bytes.size(),
                     reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

void NameUuid::AddFile(const std::string& path) {
  // O_NONBLOCK: a FIFO put in the input's place must not stop the run.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) throw EFOpenError(path, ErrnoReason(errno));
  std::vector<std::uint8_t> buffer(kReadChunk);
  for (;;) {
    ssize_t got = read(file.Get(), buffer.data(), buffer.size());
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EFOpenError(path, ErrnoReason(errno));
    }
    hash_->sha1.update(&hash_->context, static_cast<std::size_t>(got), buffer.data());
  }
}

std::string NameUuid::Urn() {
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  hash_->sha1.digest(&hash_->context, sizeof digest, digest);
  static_assert(SHA1_DIGEST_SIZE >= kUuidSize);
  digest[kVersionByte] = static_cast<std::uint8_t>((digest[kVersionByte] & 0x0F) | kVersion5);
  digest[kVariantByte] = static_cast<std::uint8_t>((digest[kVariantByte] & 0x3F) | kVariantRfc4122);

  static constexpr char kHex[] = "0123456789abcdef";
  std::string urn(kUrnPrefix);
  for (std::size_t i = 0; i < kUuidSize; ++i) {
    // 8-4-4-4-12 hexadecimal digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) urn += '-';
    urn += kHex[digest[i] >> 4];
    urn += kHex[digest[i] & 0x0F];
  }
  return urn;
}

}  // namespace m2l
