/*
 * Compresses one record in two passes that share the buffer Work. Compress walks the input and
 * puts literals, space pairs and back-references into Work, with each literal that needs escaping
 * behind a marker of its own; Merge then joins neighbouring escaped bytes into counted runs. A
 * space is held back in SpacePending until the next code shows whether it can share a byte with
 * the character after it.
 */
#include "tests/palmdoc/ReferenceCompressor.h"

#include <cstdint>
#include <vector>

namespace m2l {

namespace {

// The numbers are written out here rather than taken from the production
// headers, so that the oracle shares nothing with what it checks.
constexpr std::size_t kWindow = 2047;
constexpr std::size_t kLongestCandidate = 10;
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kSpace = 0x20;

class ReferenceCoder {
 public:
  // Twice the input is enough room, as a byte takes at most two units, the escape and itself. Put
  // relies on this and does not check.
  explicit ReferenceCoder(std::string_view record) : record_(record), Work(2 * record.size()) {}

  std::string Compress() {
    const std::size_t n = record_.size();
    if (n == 0) return {};
    WorkLength = 0;
    SpacePending = false;
    std::size_t i = 0;
    std::size_t j = 1;
    std::size_t m = 0;
    while (i < n) {
      const long p = FindMatch(i, j);
      if (p >= 0 && i - static_cast<std::size_t>(p) <= kWindow && j - i <= kLongestCandidate &&
          j < n) {
        m = static_cast<std::size_t>(p);
        ++j;
        continue;
      }
      // The candidate of j - i bytes failed, but the one a byte shorter matched at m, so the
      // reference covers j - 1 - i bytes, at least 3. In "abcabcd" i is 3 and j is 7 here:
      // distance 3, length 3, then 'd' as a literal. Since j stops at n, the record's last byte is
      // never part of a reference.
      if (j - i >= 4) {
        PutBackReference(i - m, j - 1 - i);
        i = j - 1;
      } else {
        PutLiteral(Byte(i));
        i = i + 1;
      }
      if (j != n) ++j;
    }
    if (SpacePending) Put(kSpace);
    return Merge();
  }

 private:
  std::uint8_t Byte(std::size_t k) const { return static_cast<std::uint8_t>(record_[k]); }

  // The nearest p below i at which the candidate bytes i .. j-1 occur again;
  // the scan stops at the window's edge, as farther occurrences count as none.
  long FindMatch(std::size_t i, std::size_t j) const {
    const std::size_t width = j - i;
    for (long p = static_cast<long>(i) - 1; p >= 0 && i - static_cast<std::size_t>(p) <= kWindow;
         --p) {
      std::size_t k = 0;
      while (k < width && Byte(static_cast<std::size_t>(p) + k) == Byte(i + k)) ++k;
      if (k == width) return p;
    }
    return -1;
  }

  void Put(std::uint8_t c) { Work[WorkLength++] = c; }

  void PutLiteral(std::uint8_t c) {
    // A second space in a row does not wait: both go out at once, and the character after them is
    // not joined to a space.
    if (!SpacePending && c == kSpace) {
      SpacePending = true;
      return;
    }
    if (SpacePending) {
      SpacePending = false;
      if (c >= 0x40 && c <= 0x7F) {
        Put(c ^ 0x80);
        return;
      }
      Put(kSpace);
    }
    // These values would read as run counts or codes, so they are escaped; 0x00 and 0x09 to 0x7F
    // stand for themselves.
    if ((c >= 0x01 && c <= 0x08) || c >= 0x80) {
      Put(kEscape);
      Put(c);
    } else {
      Put(c);
    }
  }

  void PutBackReference(std::size_t distance, std::size_t length) {
    if (SpacePending) {
      Put(kSpace);
      SpacePending = false;
    }
    // The largest value is 2047 * 8 + 7 = 16383, which gives BF FF, so the first byte stays within
    // 80 to BF, where Merge looks for references.
    const std::size_t v = distance * 8 + (length - 3);
    Put(static_cast<std::uint8_t>(0x80 + v / 256));
    Put(static_cast<std::uint8_t>(v % 256));
  }

  std::string Merge() {
    std::string out;
    std::size_t k = 0;
    std::size_t run_count_at = 0;
    bool in_run = false;
    while (k < WorkLength) {
      const std::uint8_t unit = Work[k];
      if (unit >= 0x80 && unit <= 0xBF) {
        out += static_cast<char>(unit);
        out += static_cast<char>(Work[k + 1]);
        k += 2;
        in_run = false;
      } else if (unit == kEscape) {
        // A run holds at most 8 bytes: nine escaped bytes in a row become 08 with eight bytes,
        // then 01 with one.
        if (in_run && out[run_count_at] < 8) {
          ++out[run_count_at];
        } else {
          run_count_at = out.size();
          out += '\1';
          in_run = true;
        }
        out += static_cast<char>(Work[k + 1]);
        k += 2;
      } else {
        out += static_cast<char>(unit);
        k += 1;
        in_run = false;
      }
    }
    // Work has no room left after this, so a coder serves a single Compress call.
    Work.clear();
    WorkLength = 0;
    return out;
  }

  std::string_view record_;
  std::vector<std::uint8_t> Work;
  std::size_t WorkLength = 0;
  bool SpacePending = false;
};

}  // namespace

std::string ReferenceCompress(std::string_view record) { return ReferenceCoder(record).Compress(); }

}  // namespace m2l
