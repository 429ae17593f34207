#include "platform/StringList.h"

#include <algorithm>

#include "platform/Errors.h"

namespace m2l {

void StringList::SetText(std::string_view text) {
  items_.clear();
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  // A plain scan for the two line-end bytes: find_first_of calls memchr on
  // its set for every byte of the text, which made this a fifth of a whole
  // conversion.
  const auto is_line_end = [](char c) { return c == '\r' || c == '\n'; };
  std::size_t start = 0;
  while (start < text.size()) {
    const auto found =
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), is_line_end);
    if (found == text.end()) {
      items_.emplace_back(text.substr(start));
      break;
    }
    const auto end = static_cast<std::size_t>(found - text.begin());
    items_.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::string StringList::Text() const {
  std::size_t size = 0;
  for (const auto& item : items_) size += item.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& item : items_) {
    text += item;
    text += "\r\n";
  }
  return text;
}

const std::string& StringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[static_cast<std::size_t>(index)];
}

std::string_view Trim(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size() && IsTrimmedByte(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && IsTrimmedByte(s[last - 1])) --last;
  return s.substr(first, last - first);
}

}  // namespace m2l
