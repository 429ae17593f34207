#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace m2l::test {

// Watches one folder with inotify, from before a child starts, so that a test
// can act at a point of the child's run that it sees from outside the
// program: the Nth file opened in the folder, a file given its name there. The
// child is not slowed or held; the test acts while it runs on.
class FolderWatch {
 public:
  // Raises std::runtime_error when the folder cannot be watched.
  explicit FolderWatch(const std::filesystem::path& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until `count` opens of files whose names end with `suffix` were
  // seen since the watch began; false when the time ran out first.
  bool WaitForOpened(std::size_t count, const std::string& suffix,
                     std::chrono::seconds timeout = std::chrono::seconds(60));
  // Waits until a file whose name ends with `suffix` was given its name in
  // the folder (renamed into it, or linked or created there); false when the
  // time ran out first.
  bool WaitForNamedIn(const std::string& suffix,
                      std::chrono::seconds timeout = std::chrono::seconds(60));

 private:
  // Reads the events that arrive within timeout_ms; false when none did.
  bool ReadEvents(int timeout_ms);
  template <typename Seen>
  bool WaitUntil(Seen seen, std::chrono::seconds timeout);

  int fd_ = -1;
  std::vector<std::string> opened_;  // one name for each open
  std::vector<std::string> named_in_;
};

}  // namespace m2l::test
