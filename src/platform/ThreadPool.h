#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace m2l {

// Starts a thread that runs body. Raises std::system_error when no thread
// can be started, as std::thread does; tests put in starters that fail.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
std::thread StartThread(std::function<void()> body);

// The threads a process shares among all its work: each program's main
// makes one (sized by UsableProcessors, platform/ProcessorCount.h) and hands
// a pointer to whatever may split its work; a null pool means "on the
// calling thread". Work is given as calls body(0) .. body(n - 1), each made
// once, in any order and on any thread, by threads that are idle at the
// time; ForEach returns when every call has returned. A call may itself hand
// out work (a file's conversion hands out its records): its calling thread
// always takes part, so the work gets done even when every thread of the
// pool is busy, or none could be started.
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
  // The most threads the pool starts.
  std::size_t Limit() const { return limit_; }

  // Makes the calls on the calling thread and on idle threads of the pool.
  // When a call raises, no further call is begun; the first exception is
  // raised here once the calls in progress have returned.
  void ForEach(std::size_t n, const std::function<void(std::size_t)>& body);

  // As ForEach, but the calling thread makes calls only when the pool has no
  // thread; otherwise it waits and calls `waiting` about every `interval`
  // (to redraw a progress bar).
  void ForEachWaiting(std::size_t n, const std::function<void(std::size_t)>& body,
                      const std::function<void()>& waiting, std::chrono::milliseconds interval);

  // Runs task on a thread of the pool and returns without waiting for it;
  // tasks run in the order submitted, after the calls of ForEach that wait
  // for a thread. When the pool has no thread and none can be started, the
  // task runs here, before Submit returns. The task must not let an
  // exception out (the process would end). The destructor waits for the
  // tasks submitted.
  void Submit(std::function<void()> task);

 private:
  struct Job;

  void Serve();
  void Drain(Job& job);
  // Starts threads until `wanted` are idle or no more may or can be
  // started; mutex_ is held. False when the pool has no thread at all.
  bool StartThreads(std::size_t wanted);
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
  std::condition_variable work_;             // a job was offered, or the pool stops
  std::condition_variable left_;             // a thread left a job
  std::vector<Job*> jobs_;                   // offered jobs that may have calls left
  std::deque<std::function<void()>> tasks_;  // submitted, not yet begun
  std::size_t idle_ = 0;                     // threads waiting for work
  bool start_failed_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// body(0) .. body(n - 1): with a pool, by its ForEach; without one, one
// after the other on the calling thread.
void ForEachOn(ThreadPool* pool, std::size_t n, const std::function<void(std::size_t)>& body);

}  // namespace m2l
