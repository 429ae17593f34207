#include "palmdoc/PalmDocCompressor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "palmdoc/PalmDocFormat.h"

namespace m2l {

using namespace palmdoc;

namespace {

// Candidates are found through hash chains, linked for the whole record in
// one pass before coding starts and walked nearest first; only a longer
// match replaces the one found, so the first of the longest is the nearest,
// which is the choice the format fixes. There are two chains at every
// position: over its 3 bytes and over its 4.
//
// The chain of the 3 bytes at i gives the nearest match of 3 or more bytes,
// almost always its first candidate. Once a match of L >= 3 bytes is known, a
// longer one must also match the 4 bytes at offset L - 3, the last of which
// is the byte that makes it longer: its position plus L - 3 is on the 4-byte
// chain of position i + L - 3. The walk moves to that chain, from the first
// candidate beyond the match found (a nearer one that is longer would be a
// nearer match of 3 bytes, or the walk would have met it on the chain it
// left). Those chains are short, and a 4-byte chain leaves out most of what
// the 3-byte chain at L - 2 holds (the coder walked that one before): in
// Shift-JIS text 3 bytes are often a lead byte and a common kana, 4 bytes two
// whole characters. A second chain costs a second head and link per position
// in the link pass; walking the shorter chains saves more: 1.06 to 1.08 times
// as fast on Japanese prose and 1.13 to 1.19 times on English
// (bench/compressor's records, thread CPU time).
//
// Up to 32,768 buckets for the 3-byte chains, eight per position of a full
// record: with fewer, many positions that start no match still found a
// stranger in their bucket inside the window (four in ten with 4,096
// buckets), and the walk's exit was a branch that missed. 15 bits coded 1.02
// to 1.04 times as fast as 14, 16 no faster than 15. The 4-byte chains are
// walked only behind a match and take half as many buckets: less to clear,
// 1.01 to 1.04 times as fast as as many (a quarter gave no more). A shorter
// record gets fewer buckets, so that clearing them stays a small part of
// coding it.
constexpr unsigned kMaxHashBits = 15;
constexpr std::size_t kMaxHashSize = std::size_t{1} << kMaxHashBits;
// The heads of both chains.
constexpr std::size_t kMaxHeads = kMaxHashSize + kMaxHashSize / 2;

// The bits of the 3-byte chains' buckets for a record of n bytes: eight
// buckets per position, at most kMaxHashBits. The 4-byte chains' take one
// bit fewer.
unsigned HashBits(std::size_t n) {
  return std::min(kMaxHashBits, static_cast<unsigned>(std::bit_width(n | 15)) + 3);
}

// Bytes that the match measure may read behind a record's last byte.
constexpr std::size_t kReadPastEnd = sizeof(std::uint64_t);

std::uint32_t LoadLE32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

std::uint64_t LoadLE64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The bucket of the 3 bytes in the low bits of a little-endian word.
std::uint32_t Bucket3(std::uint32_t word, unsigned bits) {
  return ((word & 0xFFFFFF) * 2654435761u) >> (32 - bits);
}

// The bucket of the 4 bytes of a little-endian word.
std::uint32_t Bucket4(std::uint32_t word, unsigned bits) {
  return (word * 2246822519u) >> (32 - bits);
}

// links3[p + 1] becomes 1 + the newest position before p whose 3 bytes hash
// as those at p, or 0 for none; links4[p + 1] the same for 4 bytes. Stored
// one up, a link is also the index of the next link, and 0 ends every chain.
// Positions without 3 bytes are never read, nor the 4-byte links of those
// without 4.
template <typename Index>
void LinkChains(const std::uint8_t* s, std::size_t n, Index* links3, Index* links4, Index* heads) {
  const unsigned bits = HashBits(n);
  const std::size_t size = std::size_t{1} << bits;
  std::fill(heads, heads + size + size / 2, Index{0});
  Index* const heads3 = heads;
  Index* const heads4 = heads + size;
  // 4 bytes are read at each position that has 3, the last of them behind the
  // record's end at the last position.
  const std::size_t count = n >= kMinMatch ? n - (kMinMatch - 1) : 0;
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint32_t word = LoadLE32(s + p);
    Index& three = heads3[Bucket3(word, bits)];
    Index& four = heads4[Bucket4(word, bits - 1)];
    links3[p + 1] = three;
    links4[p + 1] = four;
    three = static_cast<Index>(p + 1);
    four = three;
  }
}

// The number of equal bytes at a and b, at most `limit` (<= kMaxMatch); reads
// 8 bytes at each, and more when the first 8 are equal.
std::size_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  const std::uint64_t x = LoadLE64(a) ^ LoadLE64(b);
  // The first byte in memory is the lowest of a little-endian word.
  std::size_t length = x != 0 ? static_cast<std::size_t>(std::countr_zero(x)) / 8 : 8;
  if (length == 8) {
    while (length < limit && a[length] == b[length]) ++length;
  }
  return std::min(length, limit);
}

struct Match {
  std::size_t length = 0;
  std::size_t position = 0;
};

// The longest match of at most max_length (>= kMinMatch) bytes at i, the
// nearest of the longest; length 0 when none reaches kMinMatch. 8 bytes may
// be read at i.
template <typename Index>
Match FindMatch(const std::uint8_t* s, const Index* links3, const Index* links4, std::size_t i,
                std::size_t max_length) {
  const std::size_t edge = i > kMaxDistance ? i - kMaxDistance : 0;
  Match best;
  // The nearest match of 3 bytes or more: the first candidate on the chain
  // of the 3 bytes at i but for a stranger in the bucket. A link l stands for
  // the candidate l - 1, so links above edge are inside the window.
  for (std::size_t link = links3[i + 1];; link = links3[link]) {
    if (link <= edge) return best;
    const std::size_t length = MatchLength(s + link - 1, s + i, max_length);
    if (length >= kMinMatch) {
      best = {length, link - 1};
      break;
    }
  }
  // Walking the 4-byte chain of position i + k, k = best.length - 3, from
  // beyond the best: a link l stands for the candidate l - 1 - k, so links
  // above edge + k are inside the window.
  std::size_t k = 0;
  std::size_t link = 0;
  const auto move_on = [&] {
    k = best.length - kMinMatch;
    link = links4[i + k + 1];
    while (link > best.position + k) link = links4[link];
  };
  if (best.length == max_length) return best;
  move_on();
  while (link > edge + k) {
    const std::size_t p = link - 1 - k;
    const std::size_t length = MatchLength(s + p, s + i, max_length);
    if (length > best.length) {
      best = {length, p};
      if (length == max_length) break;
      move_on();
      continue;
    }
    link = links4[link];
  }
  return best;
}

// The bytes that a plain literal code cannot hold.
struct EscapedBytes {
  bool of[256];
  constexpr EscapedBytes() : of() {
    for (int b = 0; b < 256; ++b) of[b] = NeedsEscape(static_cast<std::uint8_t>(b));
  }
};
constexpr EscapedBytes kEscaped;

// Writes codes and merges consecutive escaped literals into runs as it goes,
// which gives the same bytes as coding them singly and merging afterwards.
class CodeWriter {
 public:
  explicit CodeWriter(std::uint8_t* out) : out_(out) {}

  // A stretch of literals between back-references (or the record's ends).
  // One byte may be read behind it.
  void Literals(const std::uint8_t* p, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t c = p[k];
      if (c == kSpace) [[unlikely]] {
        const std::uint8_t next = p[k + 1];
        if (k + 1 == count) {
          Plain(kSpace);
        } else if (next >= kSpaceFollowerMin && next <= kSpaceFollowerMax) {
          Plain(next ^ kSpaceCharXor);
          ++k;
        } else {
          Plain(kSpace);
          // The byte after a space that stands alone is coded plainly, a space included.
          Coded(next, kEscaped.of[next]);
          ++k;
        }
        continue;
      }
      Coded(c, kEscaped.of[c]);
    }
  }

  void BackReference(std::size_t distance, std::size_t length) {
    const std::size_t v = kBackReferenceTag | distance << kLengthBits | (length - kMinMatch);
    out_[length_] = static_cast<std::uint8_t>(v >> 8);
    out_[length_ + 1] = static_cast<std::uint8_t>(v);
    length_ += 2;
    run_ = 0;
  }

  std::size_t Finish() { return length_; }

 private:
  void Plain(std::uint8_t c) {
    out_[length_++] = c;
    run_ = 0;
  }

  // A plain or an escaped literal without a branch on which it is: whether
  // a byte needs escape follows no pattern in Japanese text, and a branch on
  // it missed about one time in four. An escaped byte opens a run (its count
  // byte written where the code goes) unless the open run has room; a plain
  // byte's count is written at its own place and then overwritten by it.
  void Coded(std::uint8_t c, bool escaped) {
    const bool opens = escaped & (run_ - 1 >= kMaxLiteralRun - 1);  // run_ is 0 or full
    out_[length_] = kLiteralRunMin;
    run_at_ = opens ? length_ : run_at_;
    length_ += opens ? 1 : 0;
    run_ = escaped ? (opens ? 1 : run_ + 1) : 0;
    out_[escaped ? run_at_ : length_] = static_cast<std::uint8_t>(run_);
    out_[length_++] = c;
  }

  std::uint8_t* out_;
  std::size_t length_ = 0;
  std::size_t run_ = 0;  // escaped literals in the open run; 0 when none is open
  std::size_t run_at_ = 0;
};

// `links3` and `links4` have room for n + 1 entries each, `heads` for
// kMaxHeads; kReadPastEnd bytes may be read after the record's last.
template <typename Index>
std::size_t Compress(const std::uint8_t* s, std::size_t n, Index* links3, Index* links4,
                     Index* heads, std::uint8_t* out) {
  LinkChains(s, n, links3, links4, heads);
  CodeWriter writer(out);
  // Literals are coded a stretch at a time, when the match behind them is
  // known.
  std::size_t literals = 0;
  std::size_t i = 0;
  // The record's last byte is never part of a back-reference.
  while (i + kMinMatch < n) {
    const Match match = FindMatch(s, links3, links4, i, std::min(kMaxMatch, n - 1 - i));
    if (match.length != 0) {
      writer.Literals(s + literals, i - literals);
      writer.BackReference(i - match.position, match.length);
      i += match.length;
      literals = i;
    } else {
      ++i;
    }
  }
  writer.Literals(s + literals, n - literals);
  return writer.Finish();
}

}  // namespace

std::size_t CompressRecordInto(std::span<const std::uint8_t> record, std::span<std::uint8_t> out) {
  const std::size_t n = record.size();
  // The coder reads candidates 8 bytes at a time, also at the record's end:
  // it works on a copy with room behind it (4 KB to copy, under 1 % of coding
  // them), so that one loop serves every position.
  if (n <= kTextRecordSize) {
    std::uint8_t copy[kTextRecordSize + kReadPastEnd];
    std::uint16_t links3[kTextRecordSize + 1];
    std::uint16_t links4[kTextRecordSize + 1];
    // 16-bit chain heads, cleared by LinkChains as far as the record's
    // buckets go.
    std::uint16_t heads[kMaxHeads];
    std::copy(record.begin(), record.end(), copy);
    std::fill_n(copy + n, kReadPastEnd, 0);
    return Compress(copy, n, links3, links4, heads, out.data());
  }
  // Longer inputs (none in a database) get tables of their own, with room for
  // their positions.
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  copy.resize(n + kReadPastEnd);
  std::vector<std::size_t> links3(n + 1);
  std::vector<std::size_t> links4(n + 1);
  std::vector<std::size_t> heads(kMaxHeads);
  return Compress(copy.data(), n, links3.data(), links4.data(), heads.data(), out.data());
}

std::string CompressRecord(std::string_view record) {
  std::string out(MaxCompressedSize(record.size()), '\0');
  const std::size_t length =
      CompressRecordInto({reinterpret_cast<const std::uint8_t*>(record.data()), record.size()},
                         {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
  out.resize(length);
  return out;
}

}  // namespace m2l
