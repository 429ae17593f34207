#pragma once

#include <atomic>
#include <thread>

namespace m2l {

// Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into a stop request. The
// constructor blocks them in the calling thread, so it must run before any
// other thread is started (threads inherit the mask); one thread of its own
// then waits for them with sigwait and sets the flag. Nothing is interrupted: the program
// looks at the flag between files. The destructor ends the waiting thread and
// leaves the signals blocked.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const std::atomic<bool>& Flag() const { return stop_; }
  bool Stopped() const { return stop_.load(); }
  // The signal that asked to stop; 0 when none did.
  int SignalNumber() const { return signal_.load(); }

 private:
  void Wait();

  std::atomic<bool> stop_{false};
  std::atomic<int> signal_{0};
  std::atomic<bool> closing_{false};
  std::thread waiter_;
};

}  // namespace m2l
