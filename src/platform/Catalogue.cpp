#include "platform/Catalogue.h"

#include <cstdint>
#include <cstring>

namespace m2l {
namespace {

// The .mo header: magic, revision, string count, the offsets of the two
// tables of (length, offset) pairs; 32-bit words in the writer's byte order
// (msgfmt writes the build machine's; its magic tells).
constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::size_t kWord = 4;
constexpr std::size_t kCountAt = 2 * kWord;
constexpr std::size_t kOriginalsAt = 3 * kWord;
constexpr std::size_t kTranslationsAt = 4 * kWord;
constexpr std::size_t kHeaderSize = 5 * kWord;
constexpr std::size_t kPairSize = 2 * kWord;

std::uint32_t Word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, kWord);  // the writer's byte order, as checked
  return value;
}

}  // namespace

Catalogue::Catalogue(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || Word(bytes, 0) != kMagic) return;
  const std::size_t count = Word(bytes, kCountAt);
  const std::size_t originals = Word(bytes, kOriginalsAt);
  const std::size_t translations = Word(bytes, kTranslationsAt);
  const std::size_t tables = count * kPairSize;
  if (originals > bytes.size() || bytes.size() - originals < tables ||
      translations > bytes.size() || bytes.size() - translations < tables) {
    return;
  }
  bytes_ = bytes;
  count_ = count;
  originals_ = originals;
  translations_ = translations;
  for (std::size_t i = 0; i < count_; ++i) {
    if (Entry(originals_, i).data() == nullptr || Entry(translations_, i).data() == nullptr) {
      count_ = 0;
      return;
    }
  }
}

std::string_view Catalogue::Entry(std::size_t table, std::size_t index) const {
  const std::size_t pair = table + index * kPairSize;
  const std::size_t length = Word(bytes_, pair);
  const std::size_t at = Word(bytes_, pair + kWord);
  // Each string is followed by its NUL.
  if (at > bytes_.size() || bytes_.size() - at <= length || bytes_[at + length] != '\0') return {};
  return bytes_.substr(at, length);
}

const char* Catalogue::Find(const char* message) const {
  // The originals are sorted by their bytes.
  const std::string_view wanted(message);
  std::size_t low = 0;
  std::size_t high = count_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const std::string_view original = Entry(originals_, middle);
    const int order = original.compare(wanted);
    if (order == 0) {
      const std::string_view translation = Entry(translations_, middle);
      return translation.empty() ? message : translation.data();
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return message;
}

}  // namespace m2l
