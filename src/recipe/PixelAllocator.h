#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

namespace m2l {

// The allocator of a picture's pixels. The decoder writes every byte, so
// elements are not zero-filled; and a large picture is mapped on its own
// with transparent huge pages asked for. A 12-megapixel photograph (36 MB)
// otherwise costs some 8,800 page faults and a zero fill before decoding
// starts: about a fifth of its decoding time on this machine.
template <class T>
class PixelAllocator {
 public:
  using value_type = T;

  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) return std::allocator<T>().allocate(n);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    (void)::madvise(p, bytes, MADV_HUGEPAGE);  // a hint; refused where huge pages are off
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) return std::allocator<T>().deallocate(p, n);
    ::munmap(p, bytes);
  }

  // Default-initialisation: no zero fill.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }

 private:
  static constexpr std::size_t kMappedBytes = 2 * 1024 * 1024;
};

}  // namespace m2l
