#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteBuffer.h"

namespace m2l {

class ThreadPool;

// The line break that StringList::Text puts after every line, and that the
// document text uses throughout.
inline constexpr std::string_view kLineBreak = "\r\n";

// An allocator that leaves the elements a vector's resize makes unwritten
// (default-initialised). SetText writes every line end it makes room for,
// a long text's on the pool's threads, which then share the first touch of
// the offsets' pages too instead of the calling thread zeroing them first.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The lines of a text as StringList::SetText cuts them: at every CR LF pair,
// lone CR and lone LF; a line break at the very end gives no empty last
// line; a NUL byte ends the text. The text is not owned.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text);

  // The part of text before its first NUL byte: the text the lines are of.
  static std::string_view BeforeNul(std::string_view text);

  // The next line, or false when the text has none left.
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// An ordered list of byte strings (Shift-JIS text, or paths).
//
// SetText replaces the items by the lines of a text (LineCursor). Text
// renders every item followed by CR LF, the last one included; an empty list
// renders as "".
//
// The items live in one buffer that holds exactly that rendering, beside
// the offset at which each item ends: a list costs its bytes plus 6 bytes an
// item (its CR LF and a 32-bit offset), and Text() costs nothing. Views that
// Strings, operator[] and the iterators return stay valid until the list
// next changes.
class StringList {
 public:
  StringList() = default;
  explicit StringList(std::string_view text) { SetText(text); }

  // A long text is cut on the pool, when one is given.
  void SetText(std::string_view text, ThreadPool* pool = nullptr);
  std::string_view Text() const { return text_.View(); }

  int Count() const { return static_cast<int>(ends_.size()); }
  // Raises EListError for a position outside 0 .. Count() - 1.
  std::string_view Strings(int index) const;
  std::string_view operator[](int index) const { return Strings(index); }

  void Add(std::string_view item);
  void Clear();
  // True when no item holds a CR, an LF or a NUL byte (as every list that
  // SetText fills): the lines of Text() are then the items.
  bool Plain() const { return plain_; }

  // Copies of the items, for callers that keep them.
  std::vector<std::string> Items() const;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const StringList* list, std::size_t index) : list_(list), index_(index) {}
    std::string_view operator*() const { return list_->Item(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++index_;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    const StringList* list_ = nullptr;
    std::size_t index_ = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, ends_.size()}; }

  friend bool operator==(const StringList& a, const StringList& b) {
    return a.ends_ == b.ends_ && a.text_ == b.text_;
  }

 private:
  std::string_view Item(std::size_t index) const;

  ByteBuffer text_;  // every item followed by CR LF
  // Where each item's bytes end in text_.
  std::vector<std::uint32_t, UnwrittenAllocator<std::uint32_t>> ends_;
  bool plain_ = true;  // no item holds a CR, an LF or a NUL byte
};

// True for the bytes that trimming removes: 0x00 to 0x20.
constexpr bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Removes every byte from 0x00 to 0x20 from both ends. Shift-JIS second bytes
// are never below 0x40, so a character is never cut.
std::string_view Trim(std::string_view s);

// The position of the first CR or LF in s at or after `from`, or s.size().
std::size_t FindLineBreak(std::string_view s, std::size_t from);

// Copies text to out (room for text.size() bytes) with every CR that
// directly precedes an LF left out, so each CR LF pair becomes one LF and
// every other byte stays; returns the bytes written. Counts the pairs into
// *pairs when it is given. Text that follows an LF (or nothing) can be
// converted piece by piece with the same result as in one piece.
// A long text is converted in pieces on the pool, when one is given.
// CountCrLfPairs gives what CopyCrLfAsLf would count, without copying.
std::size_t CopyCrLfAsLf(std::string_view text, char* out, std::size_t* pairs = nullptr,
                         ThreadPool* pool = nullptr);
std::size_t CountCrLfPairs(std::string_view text);

}  // namespace m2l
