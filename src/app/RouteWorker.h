#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ThreadPool.h"

namespace m2l {

// The window's one conversion thread: routes run on it one after another,
// in the order they were given, so that the interface thread stays free to
// repaint and to take the next drop.
class RouteWorker {
 public:
  // A route; stop is set when the window closes, and the route ends after
  // its current file.
  using Job = std::function<void(const std::atomic<bool>& stop)>;

  // The thread is started by the first Submit.
  explicit RouteWorker(ThreadStarter start = StartThread);
  ~RouteWorker();
  RouteWorker(const RouteWorker&) = delete;
  RouteWorker& operator=(const RouteWorker&) = delete;

  // Queues job behind those given before. When no thread can be started the
  // job runs here, before Submit returns. Nothing is taken after Stop.
  void Submit(Job job);
  // Sets stop for the job in progress, drops the queued ones and waits for
  // the thread to end.
  void Stop();

 private:
  void Serve();

  const ThreadStarter start_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Job> jobs_;
  std::atomic<bool> stop_{false};
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace m2l
