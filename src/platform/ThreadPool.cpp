#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

namespace m2l {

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

void ThreadPool::Serve() {
  std::unique_lock lock(mutex_);
  // The thread counts as idle from its start (see Offer) and again after
  // each job.
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !tasks_.empty(); });
    --idle_;
    if (jobs_.empty() && !tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      [&task]() noexcept { task(); }();
      task = nullptr;  // what it holds goes before the thread waits again
      lock.lock();
      ++idle_;
      continue;
    }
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

bool ThreadPool::StartThreads(std::size_t wanted) {
  while (idle_ < wanted && threads_.size() < limit_ && !start_failed_) {
    try {
      if (threads_.capacity() == 0) threads_.reserve(limit_);
      threads_.push_back(start_([this] { Serve(); }));
      ++idle_;  // before it waits, so that it is not started twice
    } catch (const std::system_error&) {
      start_failed_ = true;  // the threads that run, and the callers, do the work
    }
  }
  return !threads_.empty();
}

bool ThreadPool::Offer(Job& job, std::size_t calls) {
  {
    std::lock_guard lock(mutex_);
    // A thread started now first finds the job offered: starting is slow
    // next to one call.
    if (!StartThreads(calls)) return false;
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

void ThreadPool::Submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (StartThreads(tasks_.size() + 1)) {
      tasks_.push_back(std::move(task));
      task = nullptr;
    }
  }
  if (task) {
    [&task]() noexcept { task(); }();
    return;
  }
  work_.notify_one();
}

void ThreadPool::ForEach(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (n == 0) return;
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

void ForEachOn(ThreadPool* pool, std::size_t n, const std::function<void(std::size_t)>& body) {
  if (pool != nullptr && n > 1) {
    pool->ForEach(n, body);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) body(i);
}

}  // namespace m2l
