#include "platform/ThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

namespace m2l {

namespace {

thread_local ThreadPool* current_pool = nullptr;

// Sets the calling thread's pool for the life of the object.
class CurrentPool {
 public:
  explicit CurrentPool(ThreadPool* pool) : previous_(current_pool) { current_pool = pool; }
  ~CurrentPool() { current_pool = previous_; }
  CurrentPool(const CurrentPool&) = delete;
  CurrentPool& operator=(const CurrentPool&) = delete;

 private:
  ThreadPool* previous_;
};

}  // namespace

std::size_t UsableProcessors() {
#ifdef __EMSCRIPTEN__
  // The web core is built without threads: one processor, the caller's.
  return 1;
#else
  // The mask may be larger than glibc's fixed cpu_set_t (1,024 processors):
  // grow it until the kernel accepts it.
  for (std::size_t count = CPU_SETSIZE; count <= (std::size_t{1} << 20); count *= 2) {
    cpu_set_t* set = CPU_ALLOC(count);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(count);
    CPU_ZERO_S(size, set);
    const int result = sched_getaffinity(0, size, set);
    const int usable = result == 0 ? CPU_COUNT_S(size, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (result == 0) return std::max(usable, 1);
    if (error != EINVAL) break;
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
#endif
}

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

// One ForEach: the calls are handed out by an atomic counter, so that taking
// one costs no lock; the mutex guards only joining and leaving.
struct ThreadPool::Job {
  std::size_t n;
  const std::function<void(std::size_t)>* body;
  std::atomic<std::size_t> next{0};
  std::size_t helpers = 0;  // pool threads inside the job; guarded by mutex_
  bool offered = false;     // in jobs_; guarded by mutex_
  std::mutex error_mutex;
  std::exception_ptr error;
};

ThreadPool::ThreadPool(std::size_t threads, ThreadStarter start)
    : limit_(threads), start_(std::move(start)) {}

std::size_t ThreadPool::Threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

ThreadPool* ThreadPool::Current() { return current_pool; }

void ThreadPool::Serve() {
  CurrentPool in_pool(this);
  std::unique_lock lock(mutex_);
  // The thread counts as idle from its start (see Offer) and again after
  // each job.
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, and nothing is left
    // The oldest job first: a batch's files before the records of one file.
    Job& job = *jobs_.front();
    ++job.helpers;
    lock.unlock();
    Drain(job);
    lock.lock();
    --job.helpers;
    // Drain returns only when no call is left to begin.
    TakeBack(job);
    ++idle_;
    left_.notify_all();
  }
}

void ThreadPool::Drain(Job& job) {
  for (;;) {
    const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.n) return;
    try {
      (*job.body)(i);
    } catch (...) {
      std::lock_guard lock(job.error_mutex);
      if (!job.error) job.error = std::current_exception();
      job.next.store(job.n, std::memory_order_relaxed);
    }
  }
}

bool ThreadPool::Offer(Job& job, std::size_t calls) {
  {
    std::lock_guard lock(mutex_);
    // A thread started now first finds the job offered: starting is slow
    // next to one call.
    while (idle_ < calls && threads_.size() < limit_ && !start_failed_) {
      try {
        if (threads_.capacity() == 0) threads_.reserve(limit_);
        threads_.push_back(start_([this] { Serve(); }));
        ++idle_;  // before it waits, so that it is not started twice
      } catch (const std::system_error&) {
        start_failed_ = true;  // the threads that run, and the callers, do the work
      }
    }
    if (threads_.empty()) return false;
    job.offered = true;
    jobs_.push_back(&job);
  }
  if (calls > 1) {
    work_.notify_all();
  } else {
    work_.notify_one();
  }
  return true;
}

void ThreadPool::TakeBack(Job& job) {
  if (job.offered) {
    job.offered = false;
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
  }
}

// Takes the job back and waits for the pool threads still inside it; no
// thread can join it after that.
void ThreadPool::Withdraw(Job& job, std::unique_lock<std::mutex>& lock) {
  TakeBack(job);
  left_.wait(lock, [&job] { return job.helpers == 0; });
}

void ThreadPool::ForEach(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (n == 0) return;
  CurrentPool in_pool(this);
  Job job;
  job.n = n;
  job.body = &body;
  // The calling thread takes the first call; the others are offered.
  if (n > 1) Offer(job, n - 1);
  Drain(job);
  {
    std::unique_lock lock(mutex_);
    Withdraw(job, lock);
  }
  if (job.error) std::rethrow_exception(job.error);
}

void ThreadPool::ForEachWaiting(std::size_t n, const std::function<void(std::size_t)>& body,
                                const std::function<void()>& waiting,
                                std::chrono::milliseconds interval) {
  if (n == 0) return;
  Job job;
  job.n = n;
  job.body = &body;
  if (!Offer(job, n)) return ForEach(n, body);
  {
    std::unique_lock lock(mutex_);
    // Done when every call has been taken and the threads have left it.
    while (job.next.load(std::memory_order_relaxed) < n || job.helpers > 0) {
      left_.wait_for(lock, interval);
      lock.unlock();
      waiting();
      lock.lock();
    }
    Withdraw(job, lock);
  }
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace m2l
