#include "convert/RecipeWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <vector>

#include "platform/Errors.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

// How often a worker waiting for the window to move looks at the stop flag.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// The t-th index taken in the spread order: the indices go in halves of
// `size`, each half in a stride prime to its length.
std::size_t SpreadIndex(std::size_t t, std::size_t n, std::size_t size) {
  const std::size_t half = std::max<std::size_t>(size / 2, 1);
  const std::size_t base = t / half * half;
  const std::size_t length = std::min(half, n - base);
  std::size_t stride = length < 3 ? 1 : length * 618 / 1000;
  while (std::gcd(stride, length) != 1) --stride;
  return base + (t - base) * stride % length;
}

// The files in progress: indices are taken in the given order, none more
// than `size` places after the oldest one not done, and ended in any order;
// each run of ended files from the oldest on is handed over in order.
class FileWindow {
 public:
  FileWindow(std::size_t n, std::size_t size, FileOrder order, RunReport& report,
             const std::function<void(std::size_t)>& in_order)
      : n_(n), order_(order), done_(size), report_(report), in_order_(in_order) {}

  // The next index into `index`; false when none is left or stop was set
  // while waiting for the window to move.
  bool Take(std::size_t& index, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    while (taken_ < n_) {
      const std::size_t next = IndexTaken(taken_);
      if (next < oldest_ + done_.size()) {
        ++taken_;
        index = next;
        return true;
      }
      if (stop.load()) return false;
      moved_.wait_for(lock, kPollInterval);
    }
    return false;
  }

  // Never raises: a worker calls it from its error path.
  void End(std::size_t index) noexcept {
    std::lock_guard lock(mutex_);
    done_[index % done_.size()] = true;
    const std::size_t oldest = oldest_;
    while (oldest_ < n_ && done_[oldest_ % done_.size()]) {
      done_[oldest_ % done_.size()] = false;
      // What cannot be written (memory running out) is lost; the files
      // after it are not.
      try {
        if (in_order_) in_order_(oldest_);
      } catch (...) {
      }
      try {
        report_.WriteHeld(oldest_);
      } catch (...) {
      }
      ++oldest_;
    }
    if (oldest_ != oldest) moved_.notify_all();
  }

 private:
  // The t-th index to take.
  std::size_t IndexTaken(std::size_t t) const {
    return order_ == FileOrder::kSpread ? SpreadIndex(t, n_, done_.size()) : t;
  }

  std::size_t n_;
  FileOrder order_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::vector<bool> done_;  // by index modulo the window's size
  std::size_t taken_ = 0;   // how many indices were taken
  std::size_t oldest_ = 0;  // the oldest index not done
  RunReport& report_;
  const std::function<void(std::size_t)>& in_order_;
};

}  // namespace

void RunRecipeWorkers(ThreadPool* pool, std::size_t workers, std::size_t n, RunReport& report,
                      const std::atomic<bool>& stop,
                      const std::function<void(TRecipeManagement& recipe, std::size_t index,
                                               RunReport& file_report)>& work,
                      const std::function<void(std::size_t index)>& in_order, FileOrder order) {
  if (workers <= 1) order = FileOrder::kInOrder;
  const std::size_t size =
      std::max<std::size_t>(workers, 1) *
      (order == FileOrder::kSpread ? kSpreadFilesAheadPerWorker : kFilesAheadPerWorker);
  report.HoldLines(size);
  FileWindow window(n, size, order, report, in_order);
  const bool tick_between_files = pool == nullptr;
  // A boundary: whatever a worker lets out ends it with one line.
  const auto worker = [&](std::size_t) {
    bool working = false;
    std::size_t index = 0;
    try {
      TRecipeManagement recipe;
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) return;
        if (!window.Take(index, stop)) return;
        working = true;
        work(recipe, index, report.ForFile(index));
        working = false;
        window.End(index);
        if (tick_between_files) report.Tick();
      }
    } catch (const std::exception& error) {
      (working ? report.ForFile(index) : report).Error(Tr("worker"), error);
    } catch (...) {
      (working ? report.ForFile(index) : report)
          .Error(Tr("worker"), Exception(Tr("unknown error")));
    }
    if (working) window.End(index);
  };
  if (pool == nullptr) {
    worker(0);
    return;
  }
  pool->ForEachWaiting(
      workers, worker, [&report] { report.Tick(); }, RunReport::kTickInterval);
}

}  // namespace m2l
