#include "platform/ByteBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace m2l {
namespace {

constexpr std::size_t kLargeUnit = ByteBuffer::kLargeBytes;

std::size_t RoundUpToLargeUnits(std::size_t bytes) {
  return (bytes + kLargeUnit - 1) / kLargeUnit * kLargeUnit;
}

// A large buffer is a mapping of its own, with the system's small pages:
// each is zero-filled where it is first touched, by the thread that
// touches it, and the text path writes its large buffers in pieces on the
// pool, so that cost is shared out. Transparent huge pages were asked for
// here once; on the machine of docs/performance.md a fresh huge page cost
// 0.1 ms at one touch and 7 ms at another (the host backs the guest's
// memory as it is first used), one thread stalled for it while the others
// waited on the same page, and a 10 MB conversion took 36 ms against 30 ms
// with small pages (medians of 25 alternating runs).
char* MapLarge(std::size_t capacity) {
  void* mapped =
      ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(mapped);
}

// Large mappings that were freed, kept for the next large buffers: a
// conversion of a long text makes several buffers of about its size one
// after the other (the file, the lists, the document, the database), and a
// fresh mapping costs the kernel's zero fill of every page, which took a
// third of such a conversion without compression. At most kCachedBytes are
// kept, in at most kCachedMappings mappings of at most kLargestCached bytes
// each: a larger one is returned at once, so that the memory of a huge input
// is not held while its document is made.
class MappingCache {
 public:
  // A kept mapping of at least `capacity` bytes and at most twice that, or
  // nullptr; *mapped is its size.
  char* Take(std::size_t capacity, std::size_t* mapped) {
    std::lock_guard lock(mutex_);
    std::size_t best = kCachedMappings;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t size = kept_[i].size;
      if (size >= capacity && size / 2 <= capacity &&
          (best == kCachedMappings || size < kept_[best].size))
        best = i;
    }
    if (best == kCachedMappings) return nullptr;
    char* data = kept_[best].data;
    *mapped = kept_[best].size;
    bytes_ -= kept_[best].size;
    kept_[best] = kept_[--count_];
    return data;
  }

  // True when the mapping is kept.
  bool Keep(char* data, std::size_t size) noexcept {
    std::lock_guard lock(mutex_);
    if (size > kLargestCached || count_ == kCachedMappings || bytes_ + size > kCachedBytes)
      return false;
    kept_[count_++] = {data, size};
    bytes_ += size;
    return true;
  }

 private:
  static constexpr std::size_t kCachedMappings = 8;
  static constexpr std::size_t kCachedBytes = std::size_t{64} << 20;
  static constexpr std::size_t kLargestCached = std::size_t{32} << 20;
  struct Mapping {
    char* data;
    std::size_t size;
  };
  std::mutex mutex_;
  std::array<Mapping, kCachedMappings> kept_{};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

MappingCache& Cache() {
  static MappingCache* const cache = new MappingCache;  // never destroyed: used at exit too
  return *cache;
}

// The allocation for a buffer of `capacity` bytes; *allocated is what it
// really holds.
char* Allocate(std::size_t capacity, std::size_t* allocated) {
  if (capacity >= kLargeUnit) {
    if (char* kept = Cache().Take(capacity, allocated); kept != nullptr) return kept;
    *allocated = capacity;
    return MapLarge(capacity);
  }
  void* p = std::malloc(capacity);
  if (p == nullptr) throw std::bad_alloc();
  *allocated = capacity;
  return static_cast<char*>(p);
}

void Free(char* data, std::size_t capacity) noexcept {
  if (data == nullptr) return;
  if (capacity >= kLargeUnit) {
    if (!Cache().Keep(data, capacity)) ::munmap(data, capacity);
  } else {
    std::free(data);
  }
}

// Large capacities are whole 2 MB units, so that a freed mapping fits the
// next buffers of about its size.
std::size_t CapacityFor(std::size_t bytes) {
  return bytes >= kLargeUnit ? RoundUpToLargeUnits(bytes) : bytes;
}

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) {
    Clear();
    Append(other.View());
  }
  return *this;
}

void ByteBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  std::size_t allocated = 0;
  char* data = Allocate(CapacityFor(capacity), &allocated);
  if (size_ > 0) std::memcpy(data, data_, size_);
  Free(data_, capacity_);
  data_ = data;
  capacity_ = allocated;
}

void ByteBuffer::Resize(std::size_t size) {
  Reserve(size);
  size_ = size;
}

void ByteBuffer::Grow(std::size_t needed) {
  Reserve(std::max(needed, capacity_ + capacity_ / 2 + 16));
}

void ByteBuffer::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (size_ + bytes.size() > capacity_) Grow(size_ + bytes.size());
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ByteBuffer::Append(char byte) {
  if (size_ == capacity_) Grow(size_ + 1);
  data_[size_++] = byte;
}

void ByteBuffer::Release() noexcept {
  Free(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace m2l
