#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace m2l {

// An ordered list of byte strings (Shift-JIS text, or paths).
//
// SetText replaces the items by the lines of a text: the text is cut at every
// CR LF pair, lone CR and lone LF; a line break at the very end gives no empty
// last item; a NUL byte ends the text. Text renders every item followed by
// CR LF, the last one included; an empty list renders as "".
class StringList {
 public:
  StringList() = default;
  explicit StringList(std::string_view text) { SetText(text); }

  void SetText(std::string_view text);
  std::string Text() const;

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for a position outside 0 .. Count() - 1.
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }

  void Add(std::string item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }

  const std::vector<std::string>& Items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const StringList&, const StringList&) = default;

 private:
  std::vector<std::string> items_;
};

// True for the bytes that trimming removes: 0x00 to 0x20.
constexpr bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Removes every byte from 0x00 to 0x20 from both ends. Shift-JIS second bytes
// are never below 0x40, so a character is never cut.
std::string_view Trim(std::string_view s);

}  // namespace m2l
