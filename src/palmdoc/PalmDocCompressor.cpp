#include "palmdoc/PalmDocCompressor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "palmdoc/PalmDocFormat.h"

namespace m2l {

using namespace palmdoc;

namespace {

// Candidates are found through hash chains over the 3-byte prefix at each
// position, walked nearest first; only a longer match replaces the one found,
// so the first of the longest is the nearest, which is the choice the format
// fixes. The chains of the whole record are linked in one pass before coding
// starts: the newest earlier position with the same hash is then known for
// every position, and coding needs neither a hash nor an insertion step.
// With that pass, 16-bit links and the 8-byte comparison below, coding
// Japanese text takes about 43% fewer instructions and a quarter fewer
// branch misses than inserting each position while coding (cachegrind; see
// docs/performance.md).
constexpr unsigned kHashBits = 12;  // 4096 buckets: one per position of a full record
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
constexpr std::uint32_t kThreeBytes = 0xFFFFFF;

// links[p + 1] becomes 1 + the newest position before p whose 3 bytes hash
// as those at p, or 0 for none; positions without 3 bytes get 0. Stored one
// up, a link is also the index of the next link, and 0 ends every chain.
template <typename Index>
void LinkChains(const std::uint8_t* s, std::size_t n, Index* links) {
  Index head[kHashSize] = {};
  std::fill(links, links + n + 1, Index{0});
  if (n < kMinMatch) return;
  std::uint32_t key = std::uint32_t{s[0]} << 8 | s[1];
  for (std::size_t p = 0; p + kMinMatch <= n; ++p) {
    key = (key << 8 | s[p + 2]) & kThreeBytes;
    Index& bucket = head[(key * 2654435761u) >> (32 - kHashBits)];
    links[p + 1] = bucket;
    bucket = static_cast<Index>(p + 1);
  }
}

// The number of equal bytes at a and b, at most `limit`; reads 8 bytes at
// each, so both must have 8 bytes left.
std::size_t MatchLength8(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::uint64_t va;
  std::uint64_t vb;
  std::memcpy(&va, a, sizeof va);
  std::memcpy(&vb, b, sizeof vb);
  const std::uint64_t x = va ^ vb;
  std::size_t length = sizeof va;
  if (x != 0) {
    // The first byte in memory is the lowest on a little-endian machine.
    length =
        static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(x)
                                                                            : std::countl_zero(x)) /
        8;
  } else {
    while (length < limit && a[length] == b[length]) ++length;
  }
  return std::min(length, limit);
}

// Writes codes and merges consecutive escaped literals into runs as it goes,
// which gives the same bytes as coding them singly and merging afterwards.
class CodeWriter {
 public:
  explicit CodeWriter(std::uint8_t* out) : out_(out) {}

  void Literal(std::uint8_t c) {
    if (space_pending_) {
      space_pending_ = false;
      if (c >= kSpaceFollowerMin && c <= kSpaceFollowerMax) {
        Plain(c ^ kSpaceCharXor);
        return;
      }
      Plain(kSpace);
      // The byte after a held space is coded plainly, a space included.
    } else if (c == kSpace) {
      space_pending_ = true;
      return;
    }
    if (NeedsEscape(c)) {
      Escaped(c);
    } else {
      Plain(c);
    }
  }

  void BackReference(std::size_t distance, std::size_t length) {
    if (space_pending_) {
      space_pending_ = false;
      Plain(kSpace);
    }
    const std::size_t v = kBackReferenceTag | distance << kLengthBits | (length - kMinMatch);
    Plain(static_cast<std::uint8_t>(v >> 8));
    Plain(static_cast<std::uint8_t>(v));
  }

  std::size_t Finish() {
    if (space_pending_) Plain(kSpace);
    return length_;
  }

 private:
  void Plain(std::uint8_t c) {
    out_[length_++] = c;
    run_open_ = false;
  }

  void Escaped(std::uint8_t c) {
    if (run_open_ && out_[run_count_at_] < kMaxLiteralRun) {
      ++out_[run_count_at_];
    } else {
      run_open_ = true;
      run_count_at_ = length_;
      out_[length_++] = kLiteralRunMin;
    }
    out_[length_++] = c;
  }

  std::uint8_t* out_;
  std::size_t length_ = 0;
  bool space_pending_ = false;
  bool run_open_ = false;
  std::size_t run_count_at_ = 0;
};

// `links` has room for n + 1 entries.
template <typename Index>
std::size_t Compress(const std::uint8_t* s, std::size_t n, Index* links, std::uint8_t* out) {
  LinkChains(s, n, links);
  CodeWriter writer(out);
  std::size_t i = 0;
  while (i < n) {
    // The record's last byte is never part of a back-reference.
    const std::size_t max_length = std::min(kMaxMatch, n - 1 - i);
    std::size_t best_length = 0;
    std::size_t best_position = 0;
    if (max_length >= kMinMatch) {
      // Links are positions plus one, so one comparison ends the walk both at
      // the chain's end and at the window's edge.
      const std::size_t window_start = i > kMaxDistance ? i - kMaxDistance : 0;
      const bool wide = n - i >= 8;
      // A candidate that differs at the byte that would make it longer than
      // the best cannot replace it.
      std::uint8_t wanted = s[i];
      for (std::size_t link = links[i + 1]; link > window_start; link = links[link]) {
        if (s[link - 1 + best_length] != wanted) continue;
        const std::size_t p = link - 1;
        std::size_t length = 0;
        if (wide) {
          length = MatchLength8(s + p, s + i, max_length);
        } else {
          while (length < max_length && s[p + length] == s[i + length]) ++length;
        }
        if (length > best_length) {
          best_length = length;
          best_position = p;
          if (length == max_length) break;
          wanted = s[i + length];
        }
      }
    }
    if (best_length >= kMinMatch) {
      writer.BackReference(i - best_position, best_length);
      i += best_length;
    } else {
      writer.Literal(s[i]);
      ++i;
    }
  }
  return writer.Finish();
}

}  // namespace

std::size_t CompressRecordInto(std::span<const std::uint8_t> record, std::span<std::uint8_t> out) {
  const std::size_t n = record.size();
  if (n <= kTextRecordSize) {
    std::uint16_t links[kTextRecordSize + 1];
    return Compress(record.data(), n, links, out.data());
  }
  std::vector<std::size_t> links(n + 1);
  return Compress(record.data(), n, links.data(), out.data());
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
