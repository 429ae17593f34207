#include "platform/StringList.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/Errors.h"

namespace m2l {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Eight bytes at a time: a word holds a CR or an LF when one of its bytes,
// XORed with that byte, is zero. Lines of Japanese prose are some 30 to 60
// bytes long, and this scan made cutting a 10 MB text into lines about four
// times faster than a loop over single bytes.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

}  // namespace

std::size_t FindLineBreak(std::string_view s, std::size_t from) {
  const char* const data = s.data();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + sizeof(std::uint64_t) <= s.size(); i += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      // The lowest flagged byte is a true match: a false flag can only
      // follow a true one.
      const std::uint64_t found = ZeroBytes(word ^ (kOnes * kCR)) | ZeroBytes(word ^ (kOnes * kLF));
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; i < s.size(); ++i) {
    if (data[i] == kCR || data[i] == kLF) return i;
  }
  return s.size();
}

std::size_t CopyCrLfAsLf(std::string_view text, char* out, std::size_t* pairs) {
  const char* const data = text.data();
  std::size_t in = 0;
  std::size_t written = 0;
  std::size_t dropped = 0;
  while (in < text.size()) {
    const void* found = std::memchr(data + in, kLF, text.size() - in);
    const std::size_t lf = found != nullptr
                               ? static_cast<std::size_t>(static_cast<const char*>(found) - data)
                               : text.size();
    // An LF right after the previous one (or at the start) has no CR before.
    const bool drop_cr = found != nullptr && lf > in && data[lf - 1] == kCR;
    const std::size_t keep = lf - in - (drop_cr ? 1 : 0);
    std::memcpy(out + written, data + in, keep);
    written += keep;
    if (found == nullptr) break;
    if (drop_cr) ++dropped;
    out[written++] = kLF;
    in = lf + 1;
  }
  if (pairs != nullptr) *pairs = dropped;
  return written;
}

LineCursor::LineCursor(std::string_view text) : text_(text) {
  if (text.empty()) return;
  if (const void* nul = std::memchr(text.data(), '\0', text.size()); nul != nullptr)
    text_ = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

bool LineCursor::Next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  const std::size_t end = FindLineBreak(text_, position_);
  line = text_.substr(position_, end - position_);
  position_ = end + 1;
  if (end < text_.size() && text_[end] == kCR && position_ < text_.size() &&
      text_[position_] == kLF)
    ++position_;
  return true;
}

void StringList::SetText(std::string_view text) {
  Clear();
  // Counted first, so that the buffer and the offsets are allocated once at
  // their final sizes.
  std::size_t count = 0;
  std::size_t bytes = 0;
  std::string_view line;
  for (LineCursor lines(text); lines.Next(line);) {
    ++count;
    bytes += line.size() + kLineBreak.size();
  }
  text_.Reserve(bytes);
  ends_.reserve(count);
  for (LineCursor lines(text); lines.Next(line);) {
    text_.Append(line);
    EndItem();
  }
}

std::string_view StringList::Item(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1] + kLineBreak.size();
  return {text_.Data() + begin, ends_[index] - begin};
}

std::string_view StringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return Item(static_cast<std::size_t>(index));
}

void StringList::EndItem() {
  // The offsets are 32 bits wide: no text of a recipe file (at most 2^31 - 1
  // bytes, each line break at most doubled) comes near that.
  if (text_.Size() > std::numeric_limits<std::uint32_t>::max() - kLineBreak.size())
    throw std::length_error("string list longer than 4 GB");
  ends_.push_back(static_cast<std::uint32_t>(text_.Size()));
  text_.Append(kLineBreak);
}

void StringList::Add(std::string_view item) {
  text_.Append(item);
  EndItem();
}

void StringList::Clear() {
  text_.Release();
  ends_.clear();
  ends_.shrink_to_fit();
}

std::vector<std::string> StringList::Items() const {
  std::vector<std::string> items;
  items.reserve(ends_.size());
  for (const std::string_view item : *this) items.emplace_back(item);
  return items;
}

StringListWriter::StringListWriter(StringList& list) : list_(list) { list_.Clear(); }

void StringListWriter::Append(std::string_view piece) {
  if (ended_ || piece.empty()) return;
  if (const void* nul = std::memchr(piece.data(), '\0', piece.size()); nul != nullptr) {
    Append(piece.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data())));
    Finish();
    return;
  }
  std::size_t at = 0;
  if (skip_lf_) {
    skip_lf_ = false;
    if (piece[0] == kLF) at = 1;
  }
  while (at < piece.size()) {
    const std::size_t end = FindLineBreak(piece, at);
    list_.text_.Append(piece.substr(at, end - at));
    if (end == piece.size()) break;
    list_.EndItem();
    line_start_ = list_.text_.Size();
    at = end + 1;
    if (piece[end] == kCR) {
      if (at == piece.size()) {
        skip_lf_ = true;
      } else if (piece[at] == kLF) {
        ++at;
      }
    }
  }
}

void StringListWriter::Finish() {
  if (ended_) return;
  ended_ = true;
  if (list_.text_.Size() > line_start_) list_.EndItem();
}

std::string_view Trim(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size() && IsTrimmedByte(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && IsTrimmedByte(s[last - 1])) --last;
  return s.substr(first, last - first);
}

}  // namespace m2l
