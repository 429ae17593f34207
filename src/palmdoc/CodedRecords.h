#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace m2l {

// The text records of a long document, each compressed by itself on the
// idle threads of the pool handed down (a batch's, the window's), so that
// whichever thread codes a record, its bytes are those of the serial loop.
// The calling thread codes records too, so they are all coded even when no
// thread is idle or none could be started; without a pool, all of them. An
// error on a thread (memory running out, a failed write) is raised on the
// calling one.

class ThreadPool;

// Below this many records a text is compressed on the calling thread: a
// recipe's document is a few records, and handing them out would only cost.
inline constexpr std::size_t kParallelRecords = 64;

// Codes the n records of text and writes them to the file open at fd, the
// first at `offset`, each right behind the one before; a record is written
// as soon as it and all before it are coded, so the writing overlaps the
// coding. Returns the coded sizes. Raises EWriteError when a write fails.
std::vector<std::size_t> WriteCodedRecords(int fd, std::uint64_t offset, std::string_view text,
                                           std::size_t n, ThreadPool* pool);

}  // namespace m2l
