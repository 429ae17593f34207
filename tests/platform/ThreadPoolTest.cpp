#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadPool.h"
#include "tests/support/ThreadStarters.h"

namespace m2l::test {
namespace {

// Every call is made once, whatever the pool holds: threads that all start,
// some that start, none; and calls that hand out work of their own while
// every thread of the pool is inside an outer call.
TEST(ThreadPoolTest, EveryCallIsMadeOnceWithAnyNumberOfThreads) {
  struct Case {
    const char* name;
    std::size_t asked;
    std::size_t allowed;
  };
  for (const Case c : {Case{"all start", 4, 4}, Case{"two of four start", 4, 2},
                       Case{"none start", 4, 0}, Case{"no thread asked", 0, 0}}) {
    SCOPED_TRACE(c.name);
    ThreadPool pool(c.asked, StartingOnly(c.allowed));
    EXPECT_EQ(pool.Threads(), 0u);  // none before there is work
    for (const std::size_t n : {0u, 1u, 2u, 97u}) {
      std::vector<std::atomic<int>> made(n);
      pool.ForEach(n, [&](std::size_t i) { ++made[i]; });
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(made[i].load(), 1) << n << " calls, " << i;
    }
    constexpr std::size_t kOuter = 8, kInner = 50;
    std::vector<std::atomic<int>> inner(kOuter * kInner);
    pool.ForEach(kOuter, [&](std::size_t o) {
      pool.ForEach(kInner, [&](std::size_t i) { ++inner[o * kInner + i]; });
    });
    for (std::size_t k = 0; k < inner.size(); ++k) EXPECT_EQ(inner[k].load(), 1) << k;
    EXPECT_EQ(pool.Threads(), c.allowed);
  }
}

TEST(ThreadPoolTest, ThreadsStartOnlyForCallsThatNoIdleThreadTakes) {
  ThreadPool pool(8);
  pool.ForEach(1, [](std::size_t) {});
  EXPECT_EQ(pool.Threads(), 0u);  // the caller made the only call
  pool.ForEach(3, [](std::size_t) {});
  EXPECT_EQ(pool.Threads(), 2u);
  pool.ForEach(3, [](std::size_t) {});
  EXPECT_EQ(pool.Threads(), 2u);  // the two wait for work again
  pool.ForEach(100, [](std::size_t) {});
  EXPECT_EQ(pool.Threads(), 8u);
}

TEST(ThreadPoolTest, IdleThreadsTakePartInTheCallsOfABusyOne) {
  ThreadPool pool(4);
  std::mutex mutex;
  std::set<std::thread::id> coders;
  std::atomic<int> waiting{0};
  // One outer call: the other threads are idle and join its inner calls,
  // each of which waits until four threads are inside one at the same time.
  pool.ForEach(1, [&](std::size_t) {
    pool.ForEach(4, [&](std::size_t) {
      {
        std::lock_guard lock(mutex);
        coders.insert(std::this_thread::get_id());
      }
      ++waiting;
      while (waiting.load() < 4) std::this_thread::yield();
    });
  });
  EXPECT_EQ(coders.size(), 4u);
}

TEST(ThreadPoolTest, AnErrorStopsFurtherCallsAndIsRaisedOnTheCaller) {
  for (const std::size_t threads : {0u, 3u}) {
    SCOPED_TRACE(threads);
    ThreadPool pool(threads);
    std::atomic<int> made{0};
    // The first call begun raises, whichever thread takes it; the others
    // take a millisecond each, so that the calls left could only all be
    // begun if the raising thread stood still for a quarter of a second.
    EXPECT_THROW(pool.ForEach(1000,
                              [&](std::size_t) {
                                if (made++ == 0) throw std::runtime_error("no memory");
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              }),
                 std::runtime_error);
    EXPECT_LT(made.load(), 1000);
    // The pool is still usable.
    std::atomic<int> after{0};
    pool.ForEach(10, [&](std::size_t) { ++after; });
    EXPECT_EQ(after.load(), 10);
  }
}

TEST(ThreadPoolTest, WaitingCallerWorksOnlyWhenThePoolHasNoThread) {
  for (const std::size_t allowed : {0u, 3u}) {
    SCOPED_TRACE(allowed);
    ThreadPool pool(3, StartingOnly(allowed));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> on_caller{0}, made{0};
    std::atomic<bool> release{false};
    int waited = 0;
    pool.ForEachWaiting(
        3,
        [&](std::size_t) {
          if (std::this_thread::get_id() == caller) ++on_caller;
          // With threads, the calls end once the caller has waited a while.
          while (allowed > 0 && !release.load()) std::this_thread::yield();
          ++made;
        },
        [&] {
          if (++waited == 3) release = true;
        },
        std::chrono::milliseconds(1));
    EXPECT_EQ(made.load(), 3);
    EXPECT_EQ(on_caller.load(), allowed == 0 ? 3 : 0);
    if (allowed > 0) {
      EXPECT_GE(waited, 3);
    }
  }
}

// A submitted task runs once, off the submitting thread when the pool has a
// thread, on it (before Submit returns) when none can be started; the
// destructor waits for the tasks still queued.
TEST(ThreadPoolTest, SubmittedTasksRunOnceOffTheCallerUnlessNoThreadStarts) {
  for (const std::size_t allowed : {0u, 1u, 3u}) {
    SCOPED_TRACE(allowed);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> made{0}, on_caller{0};
    std::atomic<bool> release{allowed == 0};
    {
      ThreadPool pool(3, StartingOnly(allowed));
      for (int k = 0; k < 10; ++k) {
        pool.Submit([&] {
          while (!release.load()) std::this_thread::yield();
          if (std::this_thread::get_id() == caller) ++on_caller;
          ++made;
        });
      }
      // Nothing has run yet where a thread took the tasks: Submit did not
      // wait for them.
      if (allowed > 0) {
        EXPECT_EQ(made.load(), 0);
      }
      release = true;
    }
    EXPECT_EQ(made.load(), 10);
    EXPECT_EQ(on_caller.load(), allowed == 0 ? 10 : 0);
  }
}

// A task and the calls of ForEach share the threads: a ForEach made while a
// task holds a thread still gets every call made.
TEST(ThreadPoolTest, ForEachIsDoneWhileATaskRuns) {
  ThreadPool pool(2);
  std::atomic<bool> release{false};
  std::atomic<bool> task_done{false};
  pool.Submit([&] {
    while (!release.load()) std::this_thread::yield();
    task_done = true;
  });
  std::atomic<int> made{0};
  pool.ForEach(50, [&](std::size_t) { ++made; });
  EXPECT_EQ(made.load(), 50);
  release = true;
  while (!task_done.load()) std::this_thread::yield();
}

}  // namespace
}  // namespace m2l::test
