// The worker loop of a run of many files: files taken in order within a
// window, their lines handed over in order whatever file ends first.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "convert/RecipeWorkers.h"
#include "platform/ThreadPool.h"

namespace m2l {
namespace {

// Records what the loop hands over; a file's "lines" are its index.
class OrderReport : public RunReport {
 public:
  void Converted() override {}
  void Skipped(std::string_view, SkipReason, std::string_view) override {}
  void Failed(std::string_view, std::string_view, std::string_view) override {}
  void Failed(std::string_view, const std::exception&) override {}
  void Error(std::string_view, const std::exception&) override { ++errors; }
  void NoRecipeFile(std::string_view) override {}
  void NoBookRecipe(std::string_view) override {}
  void SameRecipe(std::string_view, std::string_view) override {}
  void StartProgress(std::size_t) override {}
  void FileDone() override {}
  void Tick() override {}
  void FinishProgress() override {}

  void HoldLines(std::size_t size) override { window = size; }
  void WriteHeld(std::size_t index) override { written.push_back(index); }

  std::size_t window = 0;
  std::vector<std::size_t> written;  // under the loop's lock
  std::atomic<int> errors{0};
};

struct WindowCase {
  const char* name;
  std::size_t threads;  // 0: no pool
  std::size_t workers;
  std::size_t files;
  FileOrder order = FileOrder::kInOrder;
};

class RecipeWorkersTest : public ::testing::TestWithParam<WindowCase> {};

// Files end in a shuffled order (every seventh takes longer, as a long
// recipe does); each is taken once, within the window of the oldest one not
// done, and the lines and in_order calls come in the files' order, once each.
// Spread, files taken one after another are far apart.
TEST_P(RecipeWorkersTest, TakesWithinTheWindowAndHandsOverInOrder) {
  const WindowCase& c = GetParam();
  std::unique_ptr<ThreadPool> pool;
  if (c.threads > 0) pool = std::make_unique<ThreadPool>(c.threads);
  OrderReport report;
  std::mutex mutex;
  std::set<std::size_t> in_progress;
  std::size_t farthest = 0;  // the most places a file was taken past the oldest not done
  std::vector<std::size_t> in_order;
  std::vector<std::size_t> taken;
  const std::atomic<bool> stop{false};
  RunRecipeWorkers(
      pool.get(), c.workers, c.files, report, stop,
      [&](TRecipeManagement&, std::size_t index, RunReport& file_report) {
        EXPECT_EQ(&file_report, &report);
        {
          const std::lock_guard lock(mutex);
          taken.push_back(index);
          in_progress.insert(index);
          farthest = std::max(farthest, index - *in_progress.begin());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(index % 7 == 0 ? 2000 : 50));
        const std::lock_guard lock(mutex);
        in_progress.erase(index);
      },
      [&](std::size_t index) { in_order.push_back(index); }, c.order);

  const bool spread = c.order == FileOrder::kSpread && c.workers > 1;
  EXPECT_EQ(report.window,
            c.workers * (spread ? kSpreadFilesAheadPerWorker : kFilesAheadPerWorker));
  EXPECT_LT(farthest, report.window);
  std::vector<std::size_t> all(c.files);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::size_t neighbours = 0;  // files taken right after the one before them
  for (std::size_t i = 1; i < taken.size(); ++i) neighbours += taken[i] == taken[i - 1] + 1;
  if (spread && c.files > 10) {
    EXPECT_LT(neighbours, c.files / 10);
  }
  if (c.workers == 1) {
    EXPECT_EQ(taken, all);
  }
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, all);
  EXPECT_EQ(report.written, all);
  EXPECT_EQ(in_order, all);
  EXPECT_EQ(report.errors, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RecipeWorkersTest,
    ::testing::Values(WindowCase{"serial", 0, 1, 50}, WindowCase{"four_workers", 4, 4, 300},
                      WindowCase{"more_workers_than_threads", 2, 8, 200},
                      WindowCase{"fewer_files_than_the_window", 8, 8, 5},
                      WindowCase{"spread", 4, 4, 1000, FileOrder::kSpread},
                      WindowCase{"spread_with_fewer_threads", 2, 3, 500, FileOrder::kSpread},
                      WindowCase{"spread_fewer_files_than_the_window", 4, 4, 7, FileOrder::kSpread},
                      WindowCase{"spread_one_worker_in_order", 0, 1, 50, FileOrder::kSpread}),
    [](const auto& info) { return std::string(info.param.name); });

// A worker whose work raises ends with one error; its file counts as done,
// so the files after it are still handed over and no other worker waits for
// it.
TEST(RecipeWorkersErrorTest, AWorkerThatRaisesEndsItsFileAndNothingWaitsForIt) {
  ThreadPool pool(4);
  OrderReport report;
  const std::atomic<bool> stop{false};
  RunRecipeWorkers(&pool, 4, 100, report, stop,
                   [](TRecipeManagement&, std::size_t index, RunReport&) {
                     if (index == 3) throw std::runtime_error("worker broke");
                     std::this_thread::sleep_for(std::chrono::microseconds(100));
                   });
  std::vector<std::size_t> all(100);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  EXPECT_EQ(report.written, all);
  EXPECT_EQ(report.errors, 1);
}

// Once stop is set no file is taken any more; those taken are all handed
// over.
TEST(RecipeWorkersStopTest, StopsTakingAndHandsOverWhatWasTaken) {
  ThreadPool pool(4);
  OrderReport report;
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> taken{0};
  RunRecipeWorkers(&pool, 4, 10000, report, stop,
                   [&](TRecipeManagement&, std::size_t index, RunReport&) {
                     ++taken;
                     if (index == 20) stop = true;
                     std::this_thread::sleep_for(std::chrono::microseconds(index == 0 ? 5000 : 50));
                   });
  EXPECT_LT(taken.load(), 10000u);
  ASSERT_EQ(report.written.size(), taken.load());
  for (std::size_t i = 0; i < report.written.size(); ++i) EXPECT_EQ(report.written[i], i);
}

}  // namespace
}  // namespace m2l
