#include "palmdoc/CodedRecords.h"

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/ByteBuffer.h"
#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"
#include "platform/ThreadPool.h"

namespace m2l {

using namespace palmdoc;

namespace {

constexpr std::size_t kMaxCoded = MaxCompressedSize(kTextRecordSize);

// At most this many records go to the file in one write.
constexpr std::size_t kRecordsPerWrite = 256;

// The coded records of one text, each placed where a coder put it.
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
};

// One buffer for all records, allocated here: threads that allocated each
// record's bytes themselves grew their own heaps and queued on the
// process's memory map, which took a third of a 10 MB document's time.
//
// Each coder puts its records one behind the other in a span of its own
// and takes the next span when a record no longer fits. For a long text a
// span is 2 MB on a 2 MB boundary of the address space: the kernel locks the
// page table of each such stretch of memory while it fills in a page, and
// coders that packed their records into one run of pages took their
// first-touch faults in the same tables and queued on their locks (6 % of a
// 10 MB document's processor time). A shorter text gets spans of 16 records
// at their worst, so that the buffer stays about its size. The buffer has
// room for every record at its worst, a partly used span for each coder and
// the alignment; only the pages the coded text needs are ever touched (about
// half, for prose).
constexpr std::size_t kTableSpan = std::size_t{2} << 20;
constexpr std::size_t kTableSpanRecords = 1024;

std::size_t SpanBytesFor(std::size_t n) {
  return n >= kTableSpanRecords ? kTableSpan : 16 * kMaxCoded;
}

std::unique_ptr<CodedRecords> MakeRecords(std::size_t n, std::size_t coders) {
  auto coded = std::make_unique<CodedRecords>();
  const std::size_t span = SpanBytesFor(n);
  // A span holds more than span - kMaxCoded bytes of records before its
  // coder moves on.
  const std::size_t full_spans = (n * kMaxCoded + span - kMaxCoded - 1) / (span - kMaxCoded);
  coded->bytes.Resize((full_spans + coders + 1) * span);
  const auto address = reinterpret_cast<std::uintptr_t>(coded->bytes.Data());
  coded->span_bytes = span;
  coded->first_span = (span - address % span) % span;
  coded->places.resize(n);
  return coded;
}

// The free part of a coder's span: [at, end) in the buffer.
struct SpanLeft {
  std::size_t at = 0;
  std::size_t end = 0;
};

void CodeRecord(std::string_view text, std::size_t k, CodedRecords& coded, SpanLeft& span) {
  const std::size_t begin = k * kTextRecordSize;
  const std::size_t size = std::min(kTextRecordSize, text.size() - begin);
  std::array<std::uint8_t, kMaxCoded> record;
  const std::size_t coded_size = CompressRecordInto(
      {reinterpret_cast<const std::uint8_t*>(text.data()) + begin, size}, record);
  if (span.end - span.at < coded_size) {
    span.at = coded.first_span + coded.spans.fetch_add(1) * coded.span_bytes;
    span.end = span.at + coded.span_bytes;
  }
  std::memcpy(coded.bytes.Data() + span.at, record.data(), coded_size);
  coded.places[k] = {span.at, coded_size};
  span.at += coded_size;
}

// The coders of n records: the calling thread and one for each thread of the
// pool, at most one per record; one without a pool.
std::size_t CodersFor(std::size_t n, ThreadPool* pool) {
  return pool != nullptr ? std::min(n, pool->Limit()) + 1 : 1;
}

// What the coders of WriteCodedRecords share: which records are claimed and
// which are coded, and the file's end so far.
class Progress {
 public:
  Progress(int fd, std::uint64_t offset, std::size_t n)
      : fd_(fd),
        offset_(offset),
        n_(n),
        done_(std::make_unique<std::atomic<bool>[]>(n)),
        sizes_(n) {}

  // Claims the next record and codes it; false when none is left to claim,
  // or the work has failed.
  bool CodeNext(std::string_view text, CodedRecords& coded, SpanLeft& span) {
    if (failed_.load()) return false;
    const std::size_t k = next_.fetch_add(1);
    if (k >= n_) return false;
    CodeRecord(text, k, coded, span);
    done_[k].store(true, std::memory_order_release);
    return true;
  }

  // Writes the coded records that follow the file's end so far, in order,
  // unless another thread is writing (which then writes them too, or the
  // next coder done, or WriteRest). Every coder writes so, after each
  // record: a thread of its own that wrote and coded in between fell behind
  // while it coded, and wrote its last 2 ms of records when the others were
  // done (of a 9 ms coding of 10 MB).
  void WriteReady(const CodedRecords& coded) {
    std::unique_lock lock(write_mutex_, std::try_to_lock);
    if (lock.owns_lock()) Write(coded);
  }
  // Writes what is left once every record is coded; returns every record's
  // coded size.
  std::vector<std::size_t> WriteRest(const CodedRecords& coded) {
    std::lock_guard lock(write_mutex_);
    Write(coded);
    return std::move(sizes_);
  }

  // Stops the coders once a coder's or a write's error is on its way out.
  void Fail() { failed_.store(true); }

 private:
  // write_mutex_ is held.
  void Write(const CodedRecords& coded) {
    for (;;) {
      std::size_t end = written_;
      while (end < n_ && end - written_ < kRecordsPerWrite &&
             done_[end].load(std::memory_order_acquire))
        ++end;
      if (end == written_) return;
      pieces_.clear();
      std::size_t bytes = 0;
      for (std::size_t k = written_; k < end; ++k) {
        const std::span<const std::uint8_t> record = coded.Record(k);
        pieces_.push_back({const_cast<std::uint8_t*>(record.data()), record.size()});
        sizes_[k] = record.size();
        bytes += record.size();
      }
      if (!WriteAllAt(fd_, pieces_, offset_)) throw EWriteError(ErrnoReason(errno));
      offset_ += bytes;
      written_ = end;
    }
  }

  const int fd_;
  std::uint64_t offset_;  // where the next record goes; guarded by write_mutex_
  const std::size_t n_;
  std::unique_ptr<std::atomic<bool>[]> done_;  // by record
  std::atomic<std::size_t> next_{0};           // the next record to claim
  std::atomic<bool> failed_{false};
  std::mutex write_mutex_;          // held by the thread that writes
  std::size_t written_ = 0;         // the records written; guarded by write_mutex_
  std::vector<std::size_t> sizes_;  // of the records written; guarded by write_mutex_
  std::vector<iovec> pieces_;       // guarded by write_mutex_
};

}  // namespace

// Every call codes records and writes those that are ready; the calling
// thread writes the rest once all are coded.
std::vector<std::size_t> WriteCodedRecords(int fd, std::uint64_t offset, std::string_view text,
                                           std::size_t n, ThreadPool* pool) {
  const std::size_t coders = CodersFor(n, pool);
  const auto coded = MakeRecords(n, coders);
  Progress progress(fd, offset, n);
  ForEachOn(pool, coders, [&](std::size_t) {
    SpanLeft span;
    try {
      while (progress.CodeNext(text, *coded, span)) progress.WriteReady(*coded);
    } catch (...) {
      progress.Fail();
      throw;
    }
  });
  return progress.WriteRest(*coded);
}

}  // namespace m2l
