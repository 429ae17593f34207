#include "convert/RecipeWorkers.h"

#include "platform/Errors.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {

void RunRecipeWorkers(
    ThreadPool* pool, std::size_t workers, std::size_t n, RunReport& report,
    const std::atomic<bool>& stop,
    const std::function<void(TRecipeManagement& recipe, std::size_t index)>& work) {
  std::atomic<std::size_t> cursor{0};
  const bool tick_between_files = pool == nullptr;
  // A boundary: whatever a worker lets out ends it with one line.
  const auto worker = [&](std::size_t) {
    try {
      TRecipeManagement recipe;
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) return;
        const std::size_t index = cursor.fetch_add(1);
        if (index >= n) return;
        work(recipe, index);
        if (tick_between_files) report.Tick();
      }
    } catch (const std::exception& error) {
      report.Error(Tr("worker"), error);
    } catch (...) {
      report.Error(Tr("worker"), Exception(Tr("unknown error")));
    }
  };
  if (pool == nullptr) {
    worker(0);
    return;
  }
  pool->ForEachWaiting(
      workers, worker, [&report] { report.Tick(); }, RunReport::kTickInterval);
}

}  // namespace m2l
