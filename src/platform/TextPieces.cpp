/*
 * Jumps a step ahead, then searches on for an LF, so only the last piece can be shorter.
 */
#include "platform/TextPieces.h"

#include <algorithm>
#include <cstring>

namespace m2l {

namespace {

constexpr std::size_t kMaxPieces = 256;

}  // namespace

std::vector<std::size_t> PieceEnds(std::string_view text, ThreadPool* pool,
                                   std::size_t bytes_per_piece) {
  std::vector<std::size_t> ends;
  if (text.size() >= kParallelTextBytes && pool != nullptr) {
    // Past 128 MiB the default step grows to keep the limit: 1 GiB gives 4 MiB.
    const std::size_t step = std::max(bytes_per_piece, (text.size() + kMaxPieces - 1) / kMaxPieces);
    std::size_t end = 0;
    while (text.size() - end > step) {
      const void* lf = std::memchr(text.data() + end + step, '\n', text.size() - end - step);
      if (lf == nullptr) break;
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      // A final LF is skipped here, since the text's size is added below.
      if (end < text.size()) ends.push_back(end);
    }
  }
  ends.push_back(text.size());
  return ends;
}

}  // namespace m2l
