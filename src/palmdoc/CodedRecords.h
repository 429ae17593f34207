#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"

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

// The coded records of one text, each placed where a coder put it (see
// CodedRecords.cpp).
struct CodedRecords {
  struct Place {
    std::size_t offset;
    std::size_t size;
  };
  ByteBuffer bytes;
  std::size_t span_bytes = 0;         // the size of a coder's span
  std::size_t first_span = 0;         // where the first span begins in bytes
  std::vector<Place> places;          // by record
  std::atomic<std::size_t> spans{0};  // spans handed out

  std::span<const std::uint8_t> Record(std::size_t k) const {
    return {reinterpret_cast<const std::uint8_t*>(bytes.Data()) + places[k].offset, places[k].size};
  }
  // The coded bytes of every record.
  std::size_t Size() const;
};

// Codes the n records of text (4096 bytes each, the last one the rest).
std::unique_ptr<CodedRecords> CompressRecordsAhead(std::string_view text, std::size_t n,
                                                   ThreadPool* pool);

// Codes the n records of text and writes them to the file open at fd, the
// first at `offset`, each right behind the one before; a record is written
// as soon as it and all before it are coded, so the writing overlaps the
// coding. Returns the coded sizes. Raises EWriteError when a write fails.
std::vector<std::size_t> WriteCodedRecords(int fd, std::uint64_t offset, std::string_view text,
                                           std::size_t n, ThreadPool* pool);

}  // namespace m2l
