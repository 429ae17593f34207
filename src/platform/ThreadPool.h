#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace m2l {

// The processors this process may run on (its affinity mask, which taskset
// and cpusets narrow); at least 1. A CPU quota is not looked at here.
std::size_t UsableProcessors();

// Starts a thread that runs body. Raises std::system_error when no thread
// can be started, as std::thread does; tests put in starters that fail.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
std::thread StartThread(std::function<void()> body);

// The threads a process shares among all its work. Work is given as calls
// body(0) .. body(n - 1), each made once, in any order and on any thread, by
// threads that are idle at the time; ForEach returns when every call has
// returned. A call may itself hand out work (a file's conversion hands out
// its records): its calling thread always takes part, so the work gets done
// even when every thread of the pool is busy, or none could be started.
class ThreadPool {
 public:
  // A pool of up to `threads` threads, started when work is first handed
  // out that they could take (a run of small files never needs more than
  // its file workers). Once a thread cannot be started no more are tried,
  // and the work is shared among those that run (or done by callers).
  explicit ThreadPool(std::size_t threads, ThreadStarter start = StartThread);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The threads started so far.
  std::size_t Threads() const;

  // Makes the calls on the calling thread and on idle threads of the pool.
  // When a call raises, no further call is begun; the first exception is
  // raised here once the calls in progress have returned.
  void ForEach(std::size_t n, const std::function<void(std::size_t)>& body);

  // As ForEach, but the calling thread makes calls only when the pool has no
  // thread; otherwise it waits and calls `waiting` about every `interval`
  // (to redraw a progress bar).
  void ForEachWaiting(std::size_t n, const std::function<void(std::size_t)>& body,
                      const std::function<void()>& waiting, std::chrono::milliseconds interval);

  // The pool whose work the calling thread is doing: on one of its threads,
  // or inside ForEach. Null on any other thread.
  static ThreadPool* Current();

 private:
  struct Job;

  void Serve();
  void Drain(Job& job);
  // Offers the job to the pool's threads, starting more for its calls that
  // no idle thread can take; false when the pool has no thread at all (the
  // job is then not offered).
  bool Offer(Job& job, std::size_t calls);
  // Takes the job out of the offered ones if it is still there; mutex_ is
  // held.
  void TakeBack(Job& job);
  void Withdraw(Job& job, std::unique_lock<std::mutex>& lock);

  const std::size_t limit_;
  const ThreadStarter start_;
  mutable std::mutex mutex_;
  std::condition_variable work_;  // a job was offered, or the pool stops
  std::condition_variable left_;  // a thread left a job
  std::vector<Job*> jobs_;        // offered jobs that may have calls left
  std::size_t idle_ = 0;          // threads waiting for work
  bool start_failed_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace m2l
