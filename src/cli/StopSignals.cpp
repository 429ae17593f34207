#include "cli/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace m2l {
namespace {

// A closed terminal and the quit key ask to end as well; their default
// action would kill the workers in the middle of a file.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kStopSignals) sigaddset(&set, number);
  return set;
}

// The instance whose flag the handlers set, while it has handlers.
std::atomic<StopSignals*> g_catching{nullptr};
static_assert(std::atomic<StopSignals*>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handlers use only lock-free atomics");

void SetHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // One handler at a time; reads and writes in progress go on (SA_RESTART),
  // as they do when a thread of its own waits for the signals.
  action.sa_mask = StopSet();
  action.sa_flags = SA_RESTART;
  for (const int number : kStopSignals) sigaction(number, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(const ThreadStarter& start) {
  sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    waiter_ = start([this] { Wait(); });
  } catch (const std::system_error&) {
    CatchWithHandlers();
  }
}

StopSignals::~StopSignals() {
  if (!waiter_.joinable()) {
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Threads that started later may still let them through.
    SetHandlers(SIG_IGN);
    g_catching.store(nullptr);
    return;
  }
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
  Stop(number);
}

void StopSignals::Stop(int number) {
  // The first signal is the one that stopped the run, as with sigwait.
  if (stop_.load()) return;
  signal_.store(number);
  stop_.store(true);
}

void StopSignals::CatchWithHandlers() {
  g_catching.store(this);
  SetHandlers(&StopSignals::Caught);
  sigset_t set = StopSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Lock-free atomics only: safe in a signal handler.
void StopSignals::Caught(int number) {
  if (StopSignals* signals = g_catching.load()) signals->Stop(number);
}

}  // namespace m2l
