#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "convert/RunReport.h"

namespace m2l {

class ThreadPool;
class TRecipeManagement;

// How far the workers may run ahead of the oldest file not done, in files per
// worker: enough to keep them busy behind one long file, little enough that
// the lines and texts waiting for their turn stay few.
inline constexpr std::size_t kFilesAheadPerWorker = 4;

// The same for runs that write an output per file (FileOrder::kSpread): wide
// enough that the workers, spread over it, work in different folders of a
// hundred files or so. A file's lines wait at most that many files; what
// waits is the lines of the files ended ahead of the oldest, a few bytes
// each.
inline constexpr std::size_t kSpreadFilesAheadPerWorker = 256;

// The order in which the workers take the files within their window.
enum class FileOrder {
  kInOrder,  // one after another
  // Over the window's halves, each in a stride of about 0.618 of its length,
  // so that files taken one after another lie far apart: workers that write
  // beside each other in one folder queue on its lock for every name they
  // add (15 workers on folders of 66 files took twice as long).
  kSpread,
};

// The one worker loop of every run of many recipe files (a batch, a book):
// `workers` workers, each with a recipe object of its own that it reuses for
// every file, take the indices 0 .. n - 1 one at a time, in order, until
// none is left or stop is set, and call work(recipe, index, file_report) for
// each, where file_report is report.ForFile(index). No index is taken more
// than workers * kFilesAheadPerWorker (kSpreadFilesAheadPerWorker for
// kSpread with more than one worker) places after the oldest one not done
// (report.HoldLines is given that window), so that what waits for its turn
// stays bounded. Once an index and every one before it are done,
// in_order(index) is called (when given) and then report.WriteHeld(index),
// in the order of the indices, under one lock: the lines about the files come
// in their order whatever file finishes first. With a pool the workers run
// on its threads while the calling thread waits and calls report.Tick()
// about every RunReport::kTickInterval; without one, a single worker runs on
// the calling thread, which ticks between files. What a worker lets out is
// reported as an error of the "worker" and ends that worker (its file counts
// as done).
void RunRecipeWorkers(ThreadPool* pool, std::size_t workers, std::size_t n, RunReport& report,
                      const std::atomic<bool>& stop,
                      const std::function<void(TRecipeManagement& recipe, std::size_t index,
                                               RunReport& file_report)>& work,
                      const std::function<void(std::size_t index)>& in_order = {},
                      FileOrder order = FileOrder::kInOrder);

}  // namespace m2l
