#include "cli/StopSignals.h"

#include <pthread.h>
#include <signal.h>

namespace m2l {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // A closed terminal and the quit key ask to end as well; their default
  // action would kill the workers in the middle of a file.
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGQUIT);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  waiter_ = std::thread([this] { Wait(); });
}

StopSignals::~StopSignals() {
  // The waiter is woken by a signal sent to it alone; closing_ tells it that
  // this one is not a request to stop.
  closing_.store(true);
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
}

void StopSignals::Wait() {
  sigset_t set = StopSet();
  int number = 0;
  if (sigwait(&set, &number) != 0 || closing_.load()) return;
  signal_.store(number);
  stop_.store(true);
}

}  // namespace m2l
