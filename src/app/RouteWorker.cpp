/*
 * Runs jobs in order on one thread, started on demand; mutex_ guards the queue and stopping_, and
 * queued_ wakes Serve when either changes.
 */
#include "app/RouteWorker.h"

#include <system_error>

namespace m2l {

RouteWorker::RouteWorker(ThreadStarter start) : start_(std::move(start)) {}

RouteWorker::~RouteWorker() { Stop(); }

void RouteWorker::Submit(Job job) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (thread_.joinable()) {
      jobs_.push_back(std::move(job));
      queued_.notify_one();
      return;
    }
    try {
      // The new thread waits for mutex_ until Submit returns, so it finds the job queued. Queueing
      // after the start leaves job unmoved for the fallback below if starting throws.
      thread_ = start_([this] { Serve(); });
      jobs_.push_back(std::move(job));
      queued_.notify_one();
      return;
    } catch (const std::system_error&) {
      // No thread: the route runs on the interface thread, as it always did.
    }
  }
  job(stop_);
}

void RouteWorker::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
    stop_ = true;
    queued_.notify_one();
  }
  // Joined without the lock, since Serve needs mutex_ to see stopping_.
  if (thread_.joinable()) thread_.join();
}

void RouteWorker::Serve() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job(stop_);
  }
}

}  // namespace m2l
