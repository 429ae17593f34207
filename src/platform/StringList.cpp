#include "platform/StringList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/Errors.h"
#include "platform/TextPieces.h"
#include "platform/ThreadPool.h"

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

std::size_t CopyPieceCrLfAsLf(std::string_view text, char* out, std::size_t* pairs) {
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

// The line-break bytes of a text (every CR and every LF) and the CR LF pairs
// among them, counted in one pass, eight bytes at a time: each byte equal to
// CR or LF gets its high bit set, exactly (no false flags, unlike
// ZeroBytes), and one multiplication adds up the flags of a word. This
// counted 3.5 GB/s, against 0.8 GB/s for two std::count and a byte loop.
struct Breaks {
  std::size_t bytes = 0;
  std::size_t pairs = 0;
};

constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;

constexpr std::uint64_t EqualBytes(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

constexpr std::size_t CountFlags(std::uint64_t flags) { return ((flags >> 7) * kOnes) >> 56; }

Breaks CountBreaks(std::string_view text) {
  const char* const data = text.data();
  Breaks counted;
  std::size_t i = 0;
  bool cr_before = false;  // the byte before i is a CR
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t carry = 0;
    for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      const std::uint64_t cr = EqualBytes(word, kCR);
      const std::uint64_t lf = EqualBytes(word, kLF);
      counted.bytes += CountFlags(cr | lf);
      counted.pairs += CountFlags(cr & (lf >> 8)) + (carry & (lf >> 7));
      carry = cr >> 63;
    }
    cr_before = carry != 0;
  }
  for (; i < text.size(); ++i) {
    const bool cr = data[i] == kCR;
    const bool lf = data[i] == kLF;
    counted.bytes += static_cast<std::size_t>(cr || lf);
    counted.pairs += static_cast<std::size_t>(cr_before && lf);
    cr_before = cr;
  }
  return counted;
}

// The lines of a piece of text (whole lines, as LinePieces cuts them) and the
// bytes they take rendered, counted from the line-break bytes alone: every CR
// and LF is a line break's, a CR LF pair is one break, and a last line
// without a break is a line too.
struct PieceLines {
  std::size_t lines = 0;
  std::size_t bytes = 0;
};

PieceLines CountLines(std::string_view piece) {
  if (piece.empty()) return {};
  const Breaks breaks = CountBreaks(piece);
  const bool last_is_break = piece.back() == kCR || piece.back() == kLF;
  PieceLines counted;
  counted.lines = breaks.bytes - breaks.pairs + (last_is_break ? 0 : 1);
  counted.bytes = piece.size() - breaks.bytes + kLineBreak.size() * counted.lines;
  return counted;
}

// Writes the piece's lines rendered at out, which is `base` bytes into the
// list's buffer, and the offset where each ends at ends.
void RenderLines(std::string_view piece, char* out, std::size_t base, std::uint32_t* ends) {
  std::size_t written = 0;
  std::string_view line;
  for (LineCursor lines(piece); lines.Next(line);) {
    std::memcpy(out + written, line.data(), line.size());
    written += line.size();
    *ends++ = static_cast<std::uint32_t>(base + written);
    std::memcpy(out + written, kLineBreak.data(), kLineBreak.size());
    written += kLineBreak.size();
  }
}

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

// A long text is converted piece by piece on the pool's threads: the pairs
// before each piece, counted first, say where its bytes go.
std::size_t CopyCrLfAsLf(std::string_view text, char* out, std::size_t* pairs, ThreadPool* pool) {
  if (text.size() < kParallelTextBytes) return CopyPieceCrLfAsLf(text, out, pairs);
  const LinePieces pieces(text, pool);
  if (pieces.Count() == 1) return CopyPieceCrLfAsLf(text, out, pairs);
  std::vector<std::size_t> before(pieces.Count() + 1);  // the pairs before each piece
  ForEachOn(pool, pieces.Count(),
            [&](std::size_t i) { before[i + 1] = CountBreaks(pieces.Piece(i)).pairs; });
  for (std::size_t i = 0; i < pieces.Count(); ++i) before[i + 1] += before[i];
  ForEachOn(pool, pieces.Count(), [&](std::size_t i) {
    CopyPieceCrLfAsLf(pieces.Piece(i), out + pieces.Begin(i) - before[i], nullptr);
  });
  if (pairs != nullptr) *pairs = before.back();
  return text.size() - before.back();
}

std::size_t CountCrLfPairs(std::string_view text) { return CountBreaks(text).pairs; }

std::string_view LineCursor::BeforeNul(std::string_view text) {
  if (text.empty()) return text;
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul == nullptr) return text;
  return text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

LineCursor::LineCursor(std::string_view text) : text_(BeforeNul(text)) {}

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

void StringList::SetText(std::string_view text, ThreadPool* pool) {
  Clear();
  // Counted first, so that the buffer and the offsets are allocated once at
  // their final sizes; a long text is counted and written piece by piece on
  // the pool's idle threads.
  const auto allocate = [this](const PieceLines& counted) {
    // The offsets are 32 bits wide: no text of a recipe file (at most
    // 2^31 - 1 bytes, each line break at most doubled) comes near that.
    if (counted.bytes > std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("string list longer than 4 GB");
    text_.Resize(counted.bytes);
    ends_.resize(counted.lines);
  };
  if (text.size() < kParallelTextBytes) {
    text = LineCursor::BeforeNul(text);
    allocate(CountLines(text));
    RenderLines(text, text_.Data(), 0, ends_.data());
    return;
  }
  // The text ends at its first NUL. Each piece is looked at for one in the
  // round that counts it, and counted up to it; the pieces behind the first
  // piece that holds one are left out.
  const LinePieces pieces(text, pool);
  std::vector<std::string_view> kept(pieces.Count());
  std::vector<PieceLines> counts(pieces.Count() + 1);  // then where each piece starts
  ForEachOn(pool, pieces.Count(), [&](std::size_t i) {
    kept[i] = LineCursor::BeforeNul(pieces.Piece(i));
    counts[i + 1] = CountLines(kept[i]);
  });
  std::size_t used = 0;
  while (used < pieces.Count() && kept[used].size() == pieces.Piece(used).size()) ++used;
  used = std::min(used + 1, pieces.Count());
  for (std::size_t i = 0; i < used; ++i) {
    counts[i + 1].lines += counts[i].lines;
    counts[i + 1].bytes += counts[i].bytes;
  }
  allocate(counts[used]);
  ForEachOn(pool, used, [&](std::size_t i) {
    RenderLines(kept[i], text_.Data() + counts[i].bytes, counts[i].bytes,
                ends_.data() + counts[i].lines);
  });
}

std::string_view StringList::Item(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1] + kLineBreak.size();
  return {text_.Data() + begin, ends_[index] - begin};
}

std::string_view StringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return Item(static_cast<std::size_t>(index));
}

void StringList::Add(std::string_view item) {
  if (plain_ && item.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    plain_ = false;
  text_.Append(item);
  // The offsets are 32 bits wide: no text of a recipe file (at most 2^31 - 1
  // bytes, each line break at most doubled) comes near that.
  if (text_.Size() > std::numeric_limits<std::uint32_t>::max() - kLineBreak.size())
    throw std::length_error("string list longer than 4 GB");
  ends_.push_back(static_cast<std::uint32_t>(text_.Size()));
  text_.Append(kLineBreak);
}

void StringList::Clear() {
  plain_ = true;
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

std::string_view Trim(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size() && IsTrimmedByte(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && IsTrimmedByte(s[last - 1])) --last;
  return s.substr(first, last - first);
}

}  // namespace m2l
