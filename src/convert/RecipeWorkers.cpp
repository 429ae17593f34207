#include "convert/RecipeWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Errors.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

// How often a worker waiting for the window to move looks at the stop flag.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// The files in progress: indices are taken in order, at most `size` places
// after the oldest one not done, and ended in any order; each run of ended
// files from the oldest on is handed over in order.
class FileWindow {
 public:
  FileWindow(std::size_t n, std::size_t size, RunReport& report,
             const std::function<void(std::size_t)>& in_order)
      : n_(n), done_(size), report_(report), in_order_(in_order) {}

  // The next index into `index`; false when none is left or stop was set
  // while waiting for the window to move.
  bool Take(std::size_t& index, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    while (next_ < n_ && next_ >= oldest_ + done_.size()) {
      if (stop.load()) return false;
      moved_.wait_for(lock, kPollInterval);
    }
    if (next_ >= n_) return false;
    index = next_++;
    return true;
  }

  // Never raises: a worker calls it from its error path.
  void End(std::size_t index) noexcept {
    std::lock_guard lock(mutex_);
    done_[index % done_.size()] = true;
    const std::size_t oldest = oldest_;
    while (oldest_ < next_ && done_[oldest_ % done_.size()]) {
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
  std::size_t n_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::vector<bool> done_;  // by index modulo the window's size
  std::size_t next_ = 0;    // the next index to take
  std::size_t oldest_ = 0;  // the oldest index not done
  RunReport& report_;
  const std::function<void(std::size_t)>& in_order_;
};

}  // namespace

void RunRecipeWorkers(ThreadPool* pool, std::size_t workers, std::size_t n, RunReport& report,
                      const std::atomic<bool>& stop,
                      const std::function<void(TRecipeManagement& recipe, std::size_t index,
                                               RunReport& file_report)>& work,
                      const std::function<void(std::size_t index)>& in_order) {
  const std::size_t size = std::max<std::size_t>(workers, 1) * kFilesAheadPerWorker;
  report.HoldLines(size);
  FileWindow window(n, size, report, in_order);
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
