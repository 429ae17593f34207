// A library that a test preloads into a program (LD_PRELOAD) to send the
// program a signal at one exact point: right after a rename whose new name
// ends with $M2L_SIGNAL_AFTER_RENAME has succeeded. The signal
// ($M2L_SIGNAL_NUMBER, SIGINT by default) goes to the whole process, as
// from a terminal; the call returns only once a thread of the program has
// taken it, so the program sees it before it goes on.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Matches(const char* path) {
  const char* suffix = std::getenv("M2L_SIGNAL_AFTER_RENAME");
  if (suffix == nullptr || path == nullptr) return false;
  const std::size_t n = std::strlen(path), m = std::strlen(suffix);
  return n >= m && std::strcmp(path + n - m, suffix) == 0;
}

void SignalAndWait() {
  const char* number = std::getenv("M2L_SIGNAL_NUMBER");
  const int signal_number = number != nullptr ? std::atoi(number) : SIGINT;
  ::kill(::getpid(), signal_number);
  // Pending while every thread blocks it, until the program's waiter takes
  // it; then a moment for the waiter to record it.
  const timespec tick{0, 1000000};
  for (int i = 0; i < 5000; ++i) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, signal_number) != 1) break;
    nanosleep(&tick, nullptr);
  }
  const timespec settle{0, 100000000};
  nanosleep(&settle, nullptr);
}

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  const int result = next(from, to);
  if (result == 0 && Matches(to)) SignalAndWait();
  return result;
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  const int result = next(from_dir, from, to_dir, to);
  if (result == 0 && Matches(to)) SignalAndWait();
  return result;
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned flags) {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const int result = next(from_dir, from, to_dir, to, flags);
  if (result == 0 && Matches(to)) SignalAndWait();
  return result;
}
