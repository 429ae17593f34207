#pragma once

#include <atomic>
#include <thread>

#include "platform/ThreadPool.h"

namespace m2l {

// Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into a stop request. The
// constructor blocks them in the calling thread, so it must run before any
// other thread is started (threads inherit the mask); one thread of its own,
// started by `start`, then waits for them with sigwait and sets the flag.
// When no thread can be started (a process limit), handlers set the flag
// instead, and the signals are let through to the calling thread. Nothing
// is interrupted either way: the program looks at the flag between files.
// The destructor ends the waiting thread and leaves the signals blocked (or
// takes the handlers away and leaves the signals ignored). One at a time.
class StopSignals {
 public:
  explicit StopSignals(const ThreadStarter& start = StartThread);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const std::atomic<bool>& Flag() const { return stop_; }
  bool Stopped() const { return stop_.load(); }
  // The signal that asked to stop; 0 when none did.
  int SignalNumber() const { return signal_.load(); }

 private:
  void Wait();
  void Stop(int number);
  void CatchWithHandlers();
  static void Caught(int number);

  std::atomic<bool> stop_{false};
  std::atomic<int> signal_{0};
  std::atomic<bool> closing_{false};
  std::thread waiter_;
};

}  // namespace m2l
