#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "convert/RunReport.h"

namespace m2l {

class ThreadPool;
class TRecipeManagement;

// The one worker loop of every run of many recipe files (a batch, a book):
// `workers` workers, each with a recipe object of its own that it reuses for
// every file, take the indices 0 .. n - 1 one at a time, in order, until
// none is left or stop is set, and call work(recipe, index) for each. With a
// pool they run on its threads while the calling thread waits and calls
// report.Tick() about every RunReport::kTickInterval; without one, a single
// worker runs on the calling thread, which ticks between files. What a
// worker lets out is reported as an error of the "worker" and ends that
// worker.
void RunRecipeWorkers(
    ThreadPool* pool, std::size_t workers, std::size_t n, RunReport& report,
    const std::atomic<bool>& stop,
    const std::function<void(TRecipeManagement& recipe, std::size_t index)>& work);

}  // namespace m2l
