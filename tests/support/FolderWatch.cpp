/*
 * Records inotify events for one folder so that a test can wait for a child's file activity. Both
 * public waits go through WaitUntil, which tests its condition and calls ReadEvents until it holds
 * or the deadline passes. ReadEvents adds to both name lists whichever wait runs, so events read
 * during one wait still count in a later one.
 */
#include "tests/support/FolderWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace m2l::test {
namespace {

std::size_t CountEndingWith(const std::vector<std::string>& names, const std::string& suffix) {
  return static_cast<std::size_t>(std::ranges::count_if(
      names, [&](const std::string& name) { return name.ends_with(suffix); }));
}

}  // namespace

FolderWatch::FolderWatch(const std::filesystem::path& folder)
    : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
  if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO | IN_CREATE) < 0) {
    // Taken before close, which may change errno. The destructor does not run when a constructor
    // throws, so the descriptor is closed here.
    const std::string reason = std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot watch " + folder.string() + ": " + reason);
  }
}

FolderWatch::~FolderWatch() { ::close(fd_); }

bool FolderWatch::ReadEvents(int timeout_ms) {
  pollfd poll{fd_, POLLIN, 0};
  if (::poll(&poll, 1, timeout_ms) <= 0) return false;
  alignas(inotify_event) char buffer[64 * 1024];
  const ssize_t got = ::read(fd_, buffer, sizeof buffer);
  for (ssize_t at = 0; at < got;) {
    inotify_event event;
    std::memcpy(&event, buffer + at, sizeof event);
    // The name is padded with NULs; the folder's own events have none.
    const std::string name(buffer + at + sizeof event);
    // len counts the name's NUL padding, so a 16-byte header with len 16 moves at by 32, to the
    // next event.
    at += static_cast<ssize_t>(sizeof event + event.len);
    if (name.empty() || (event.mask & IN_ISDIR)) continue;
    if (event.mask & IN_OPEN) opened_.push_back(name);
    if (event.mask & (IN_MOVED_TO | IN_CREATE)) named_in_.push_back(name);
  }
  return true;
}

template <typename Seen>
bool FolderWatch::WaitUntil(Seen seen, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!seen()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a millisecond left truncates to 0 and ends the wait; a negative timeout would make
    // poll block without limit.
    if (left.count() <= 0) return false;
    ReadEvents(static_cast<int>(left.count()));
  }
  return true;
}

bool FolderWatch::WaitForOpened(std::size_t count, const std::string& suffix,
                                std::chrono::seconds timeout) {
  return WaitUntil([&] { return CountEndingWith(opened_, suffix) >= count; }, timeout);
}

bool FolderWatch::WaitForNamedIn(const std::string& suffix, std::chrono::seconds timeout) {
  return WaitUntil([&] { return CountEndingWith(named_in_, suffix) > 0; }, timeout);
}

}  // namespace m2l::test
