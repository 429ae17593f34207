#include "platform/StringList.h"

#include "platform/Errors.h"

namespace m2l {

void StringList::SetText(std::string_view text) {
  items_.clear();
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      items_.emplace_back(text.substr(start));
      break;
    }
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
