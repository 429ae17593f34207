#include "palmdoc/CodedRecords.h"

#include <sys/uio.h>

#include <algorithm>
#include <array>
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
// process's memory map, which took a third of a 10 MB document's time. It
// has room for every record at its worst, but a record takes only its coded
// size, right behind the last one taken: only the pages the coded text
// needs are ever touched (about half, for prose).
std::unique_ptr<CodedRecords> MakeRecords(std::size_t n) {
  auto coded = std::make_unique<CodedRecords>();
  coded->bytes.Resize(n * kMaxCoded);
  coded->places.resize(n);
  return coded;
}

void CodeRecord(std::string_view text, std::size_t k, CodedRecords& coded) {
  const std::size_t begin = k * kTextRecordSize;
  const std::size_t size = std::min(kTextRecordSize, text.size() - begin);
  std::array<std::uint8_t, kMaxCoded> record;
  const std::size_t coded_size = CompressRecordInto(
      {reinterpret_cast<const std::uint8_t*>(text.data()) + begin, size}, record);
  const std::size_t offset = coded.used.fetch_add(coded_size);
  std::memcpy(coded.bytes.Data() + offset, record.data(), coded_size);
  coded.places[k] = {offset, coded_size};
}

// What the coders and the writer of WriteCodedRecords share.
class Progress {
 public:
  explicit Progress(std::size_t n) : n_(n), done_(std::make_unique<std::atomic<bool>[]>(n)) {}

  // Claims the next record and codes it; false when none is left to claim,
  // or the work has failed.
  bool CodeNext(std::string_view text, CodedRecords& coded) {
    if (failed_.load()) return false;
    const std::size_t k = next_.fetch_add(1);
    if (k >= n_) return false;
    try {
      CodeRecord(text, k, coded);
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

std::unique_ptr<CodedRecords> CompressRecordsAhead(std::string_view text, std::size_t n) {
  auto coded = MakeRecords(n);
  OnPool(n, [&](std::size_t k) { CodeRecord(text, k, *coded); });
  return coded;
}

// One call writes: it takes the records in order as they are ready, and
// codes the next unclaimed one itself while the one it needs is not; the
// other calls code until no record is left to claim.
std::vector<std::size_t> WriteCodedRecords(int fd, std::uint64_t offset, std::string_view text,
                                           std::size_t n) {
  const auto coded = MakeRecords(n);
  Progress progress(n);
  std::vector<std::size_t> sizes(n);
  const auto write = [&] {
    std::vector<iovec> pieces;
    for (std::size_t written = 0; written < n;) {
      const std::size_t ready = progress.ReadyFrom(written, kRecordsPerWrite);
      if (ready == 0) {
        if (progress.CodeNext(text, *coded)) continue;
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
  const std::size_t calls = std::min(n, UsableProcessors()) + 1;
  OnPool(calls, [&](std::size_t call) {
    try {
      if (call == 0) {
        write();
      } else {
        while (progress.CodeNext(text, *coded)) {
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
