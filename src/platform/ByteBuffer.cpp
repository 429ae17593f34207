#include "platform/ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace m2l {
namespace {

char* Allocate(std::size_t capacity) {
  void* p = std::malloc(capacity);
  if (p == nullptr && capacity != 0) throw std::bad_alloc();
  return static_cast<char*>(p);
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
  char* data = Allocate(capacity);
  if (size_ > 0) std::memcpy(data, data_, size_);
  std::free(data_);
  data_ = data;
  capacity_ = capacity;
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
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace m2l
