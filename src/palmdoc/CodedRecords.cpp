#include "palmdoc/CodedRecords.h"

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"
#include "platform/ThreadPool.h"

namespace m2l {

using namespace palmdoc;

namespace {

constexpr std::size_t kMaxCoded = MaxCompressedSize(kTextRecordSize);

// At most this many records go to the file in one write.
constexpr std::size_t kRecordsPerWrite = 256;

void OnPool(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (ThreadPool* pool = ThreadPool::Current()) {
    pool->ForEach(n, body);
  } else {
    ThreadPool own(UsableProcessors() - 1);
    own.ForEach(n, body);
  }
}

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

// The coders of n records: the calling thread and one for each other
// processor, at most one per record.
std::size_t CodersFor(std::size_t n) { return std::min(n, UsableProcessors()) + 1; }

// What the coders and the writer of WriteCodedRecords share.
class Progress {
 public:
  explicit Progress(std::size_t n) : n_(n), done_(std::make_unique<std::atomic<bool>[]>(n)) {}

  // Claims the next record and codes it; false when none is left to claim,
  // or the work has failed.
  bool CodeNext(std::string_view text, CodedRecords& coded, SpanLeft& span) {
    if (failed_.load()) return false;
    const std::size_t k = next_.fetch_add(1);
    if (k >= n_) return false;
    try {
      CodeRecord(text, k, coded, span);
    } catch (...) {
      Fail();
      throw;
    }
    done_[k].store(true, std::memory_order_release);
    Changed();
    return true;
  }
  // The records from `first` on that are coded, up to `most` of them.
  std::size_t ReadyFrom(std::size_t first, std::size_t most) const {
    std::size_t k = first;
    while (k < n_ && k - first < most && done_[k].load(std::memory_order_acquire)) ++k;
    return k - first;
  }
  // Waits until record k is coded or the work has failed; false then.
  bool WaitFor(std::size_t k) {
    for (;;) {
      const std::uint32_t seen = changes_.load(std::memory_order_acquire);
      if (failed_.load()) return false;
      if (done_[k].load(std::memory_order_acquire)) return true;
      changes_.wait(seen);
    }
  }
  void Fail() {
    failed_.store(true);
    Changed();
  }

 private:
  void Changed() {
    changes_.fetch_add(1, std::memory_order_release);
    changes_.notify_all();
  }

  const std::size_t n_;
  std::unique_ptr<std::atomic<bool>[]> done_;  // by record
  std::atomic<std::size_t> next_{0};           // the next record to claim
  std::atomic<std::uint32_t> changes_{0};      // a record was coded, or the work failed
  std::atomic<bool> failed_{false};
};

}  // namespace

std::size_t CodedRecords::Size() const {
  std::size_t total = 0;
  for (const Place& place : places) total += place.size;
  return total;
}

std::unique_ptr<CodedRecords> CompressRecordsAhead(std::string_view text, std::size_t n) {
  const std::size_t coders = CodersFor(n);
  auto coded = MakeRecords(n, coders);
  std::atomic<std::size_t> next{0};
  OnPool(coders, [&](std::size_t) {
    SpanLeft span;
    for (std::size_t k = next.fetch_add(1); k < n; k = next.fetch_add(1)) {
      CodeRecord(text, k, *coded, span);
    }
  });
  return coded;
}

// One call writes: it takes the records in order as they are ready, and
// codes the next unclaimed one itself while the one it needs is not; the
// other calls code until no record is left to claim.
std::vector<std::size_t> WriteCodedRecords(int fd, std::uint64_t offset, std::string_view text,
                                           std::size_t n) {
  const std::size_t coders = CodersFor(n);
  const auto coded = MakeRecords(n, coders);
  Progress progress(n);
  std::vector<std::size_t> sizes(n);
  const auto write = [&] {
    SpanLeft span;
    std::vector<iovec> pieces;
    for (std::size_t written = 0; written < n;) {
      const std::size_t ready = progress.ReadyFrom(written, kRecordsPerWrite);
      if (ready == 0) {
        if (progress.CodeNext(text, *coded, span)) continue;
        if (!progress.WaitFor(written)) return;  // a coder's error is raised
        continue;
      }
      pieces.clear();
      std::size_t bytes = 0;
      for (std::size_t k = written; k < written + ready; ++k) {
        const std::span<const std::uint8_t> record = coded->Record(k);
        pieces.push_back({const_cast<std::uint8_t*>(record.data()), record.size()});
        sizes[k] = record.size();
        bytes += record.size();
      }
      if (!WriteAllAt(fd, pieces, offset)) throw EWriteError(ErrnoReason(errno));
      offset += bytes;
      written += ready;
    }
  };
  OnPool(coders, [&](std::size_t call) {
    try {
      if (call == 0) {
        write();
      } else {
        SpanLeft span;
        while (progress.CodeNext(text, *coded, span)) {
        }
      }
    } catch (...) {
      progress.Fail();
      throw;
    }
  });
  return sizes;
}

}  // namespace m2l
