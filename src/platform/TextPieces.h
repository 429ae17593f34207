#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace m2l {

// Long texts are cut into lines, converted and copied on the idle threads of
// a pool handed down by the caller; without one, on the calling thread.

class ThreadPool;

// At least this many bytes make a text worth cutting into pieces.
inline constexpr std::size_t kParallelTextBytes = std::size_t{1} << 20;

// Where the pieces of `text` end: each right after an LF, the last one at the
// text's end; about `bytes_per_piece` each, at most 256 pieces. Every CR LF
// pair, and every line, lies within one piece, so a text can be worked on
// piece by piece with the result of the whole. One piece (the text's size)
// for a short text, or without a pool.
std::vector<std::size_t> PieceEnds(std::string_view text, ThreadPool* pool,
                                   std::size_t bytes_per_piece = std::size_t{512} << 10);

// A text and its pieces as PieceEnds cuts them.
class LinePieces {
 public:
  LinePieces(std::string_view text, ThreadPool* pool) : text_(text), ends_(PieceEnds(text, pool)) {}

  std::size_t Count() const { return ends_.size(); }
  // Where piece i begins in the text.
  std::size_t Begin(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }
  std::string_view Piece(std::size_t i) const {
    return text_.substr(Begin(i), ends_[i] - Begin(i));
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> ends_;
};

}  // namespace m2l
