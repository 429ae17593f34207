#include "palmdoc/PalmDocCompressor.h"

#include <algorithm>

#include "palmdoc/PalmDocFormat.h"

namespace m2l {

using namespace palmdoc;

namespace {

// Candidates are found through hash chains over the 3-byte prefix at each
// position, walked nearest first; only a longer match replaces the one found,
// so the first of the longest is the nearest, which is the choice the format
// fixes. 4096 buckets keep the load at one entry per bucket for a full record.
constexpr unsigned kHashBits = 12;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
// The chain links of the last kChainSize positions; positions farther back
// are outside the window, so their overwritten links are never followed.
constexpr std::size_t kChainSize = 2048;
constexpr std::size_t kChainMask = kChainSize - 1;
static_assert(kChainSize > kMaxDistance && (kChainSize & kChainMask) == 0);
// Positions are stored plus one, so that a zeroed table means "no position".
constexpr std::size_t kNone = 0;

std::size_t Hash3(const std::uint8_t* p) {
  const std::uint32_t v =
      std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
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

}  // namespace

std::size_t CompressRecordInto(std::span<const std::uint8_t> record, std::span<std::uint8_t> out) {
  const std::size_t n = record.size();
  const std::uint8_t* s = record.data();
  CodeWriter writer(out.data());

  std::size_t head[kHashSize] = {};
  std::size_t chain[kChainSize];
  // Positions below `inserted` are in the chains; a position needs its three
  // bytes, so the last two never are (no match could start there anyway).
  std::size_t inserted = 0;
  const std::size_t insertable = n >= kMinMatch ? n - (kMinMatch - 1) : 0;

  std::size_t i = 0;
  while (i < n) {
    // The record's last byte is never part of a back-reference.
    const std::size_t max_length = std::min(kMaxMatch, n - 1 - i);
    std::size_t best_length = 0;
    std::size_t best_position = 0;
    if (max_length >= kMinMatch) {
      for (const std::size_t end = std::min(i, insertable); inserted < end; ++inserted) {
        std::size_t& bucket = head[Hash3(s + inserted)];
        chain[inserted & kChainMask] = bucket;
        bucket = inserted + 1;
      }
      const std::size_t window_start = i > kMaxDistance ? i - kMaxDistance : 0;
      for (std::size_t entry = head[Hash3(s + i)]; entry != kNone && entry - 1 >= window_start;
           entry = chain[(entry - 1) & kChainMask]) {
        const std::size_t p = entry - 1;
        // A candidate that differs at the byte that would make it longer
        // than the best cannot replace it.
        if (s[p + best_length] != s[i + best_length]) continue;
        std::size_t length = 0;
        while (length < max_length && s[p + length] == s[i + length]) ++length;
        if (length > best_length) {
          best_length = length;
          best_position = p;
          if (length == max_length) break;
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

std::string CompressRecord(std::string_view record) {
  std::string out(MaxCompressedSize(record.size()), '\0');
  const std::size_t length =
      CompressRecordInto({reinterpret_cast<const std::uint8_t*>(record.data()), record.size()},
                         {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
  out.resize(length);
  return out;
}

}  // namespace m2l
