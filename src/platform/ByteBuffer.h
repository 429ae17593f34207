#pragma once

#include <cstddef>
#include <string_view>

namespace m2l {

// A growable byte buffer whose new bytes are left uninitialised: the long
// texts of a conversion (a loaded file, a string list, the document) are
// written in full right after they are allocated, so a zero fill would only
// cost. A copy holds the same bytes in a buffer of its own. Raises
// std::bad_alloc when memory cannot be had; contents are kept on a failed
// growth.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer& other) { Append(other.View()); }
  ByteBuffer& operator=(const ByteBuffer& other);
  ~ByteBuffer() { Release(); }

  char* Data() { return data_; }
  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  std::string_view View() const { return {data_, size_}; }

  // Capacity becomes at least `capacity`, exactly that when it grows.
  void Reserve(std::size_t capacity);
  // Size becomes `size`; bytes beyond the old size are uninitialised.
  void Resize(std::size_t size);
  // Appends, growing the capacity by at least half when it runs out.
  void Append(std::string_view bytes);
  void Append(char byte);
  // Size 0, memory kept.
  void Clear() { size_ = 0; }
  // Size and capacity 0, memory returned.
  void Release() noexcept;

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return a.View() == b.View(); }

 private:
  void Grow(std::size_t needed);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace m2l
