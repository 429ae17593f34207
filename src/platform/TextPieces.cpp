/*
 * Splits long texts after line feeds, or plain copies at fixed offsets, and spreads the pieces
 * over the calling thread's pool; with no pool they run here in index order.
 */
#include "platform/TextPieces.h"

#include <algorithm>
#include <cstring>

#include "platform/ThreadPool.h"

namespace m2l {

namespace {

constexpr std::size_t kMaxPieces = 256;

}  // namespace

std::vector<std::size_t> PieceEnds(std::string_view text, std::size_t bytes_per_piece) {
  std::vector<std::size_t> ends;
  if (text.size() >= kParallelTextBytes && ThreadPool::Current() != nullptr) {
    // Rounding up keeps the cap: at the default size, 512 MiB gives a step of 2 MiB, hence at most
    // 256 pieces.
    const std::size_t step = std::max(bytes_per_piece, (text.size() + kMaxPieces - 1) / kMaxPieces);
    std::size_t end = 0;
    while (text.size() - end > step) {
      const void* lf = std::memchr(text.data() + end + step, '\n', text.size() - end - step);
      if (lf == nullptr) break;
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      // A final LF is left to the push below, which would otherwise list the same end twice.
      if (end < text.size()) ends.push_back(end);
    }
  }
  ends.push_back(text.size());
  return ends;
}

void ForEachPiece(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (ThreadPool* pool = ThreadPool::Current(); pool != nullptr && n > 1) {
    pool->ForEach(n, body);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) body(i);
}

void CopyBytes(std::string_view bytes, char* out) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  if (bytes.size() < kParallelTextBytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return;
  }
  // Rounded up, so 2.5 MiB makes three calls, the last copying 0.5 MiB.
  ForEachPiece((bytes.size() + kPiece - 1) / kPiece, [&](std::size_t i) {
    const std::size_t begin = i * kPiece;
    std::memcpy(out + begin, bytes.data() + begin, std::min(kPiece, bytes.size() - begin));
  });
}

}  // namespace m2l
