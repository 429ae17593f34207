#include "platform/ProcessorCount.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileRead.h"

namespace m2l {
namespace {

std::string ReadSmallFile(const std::string& path) { return ReadFileToMemory(path).bytes; }

// Where the cgroup v2 hierarchy is mounted, and the cgroup it shows as its
// root; false when it is not mounted.
bool FindCgroup2Mount(std::string& mount_point, std::string& mount_root) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    // "ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE ..."
    std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream after(line.substr(separator + 3));
    std::string type;
    after >> type;
    if (type != "cgroup2") continue;
    std::istringstream before(line.substr(0, separator));
    std::string id, parent, device;
    before >> id >> parent >> device >> mount_root >> mount_point;
    return !mount_point.empty();
  }
  return false;
}

// This process's cgroup in the v2 hierarchy: the path of the "0::" line of
// /proc/self/cgroup.
std::string OwnCgroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("0::")) return line.substr(3);
  }
  return {};
}

// The processors of the affinity mask; 0 when it cannot be read.
unsigned AffinityProcessors() {
#ifdef __EMSCRIPTEN__
  // The web core is built without threads: one processor, the caller's.
  return 1;
#else
  // The mask may be larger than glibc's fixed cpu_set_t (1,024 processors):
  // grow it until the kernel accepts it.
  for (std::size_t count = CPU_SETSIZE; count <= (std::size_t{1} << 20); count *= 2) {
    cpu_set_t* set = CPU_ALLOC(count);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(count);
    CPU_ZERO_S(size, set);
    const int result = sched_getaffinity(0, size, set);
    const int usable = result == 0 ? CPU_COUNT_S(size, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (result == 0) return static_cast<unsigned>(usable);
    if (error != EINVAL) break;
  }
  return std::thread::hardware_concurrency();
#endif
}

}  // namespace

unsigned CpuMaxLimit(std::string_view cpu_max) {
  std::size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view quota_text = cpu_max.substr(0, space);
  std::string_view period_text = cpu_max.substr(space + 1);
  while (!period_text.empty() && (period_text.back() == '\n' || period_text.back() == ' '))
    period_text.remove_suffix(1);
  unsigned long long quota = 0;
  unsigned long long period = 0;
  auto parse = [](std::string_view text, unsigned long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
  };
  if (!parse(quota_text, quota) || !parse(period_text, period) || period == 0) return 0;
  unsigned long long processors = quota / period + (quota % period != 0 ? 1 : 0);
  if (processors == 0) return 1;
  return processors > kMaxUsableProcessors ? kMaxUsableProcessors
                                           : static_cast<unsigned>(processors);
}

unsigned CgroupCpuLimit(const std::string& mount_point, const std::string& mount_root,
                        const std::string& cgroup) {
  // Without a cgroup namespace, the mount may show a cgroup below the
  // hierarchy's root (a container's own) as its root.
  std::string below = cgroup;
  if (mount_root != "/" && below.starts_with(mount_root) &&
      (below.size() == mount_root.size() || below[mount_root.size()] == '/')) {
    below.erase(0, mount_root.size());
  }
  unsigned limit = 0;
  for (;;) {
    while (below.ends_with('/')) below.pop_back();
    unsigned here = CpuMaxLimit(ReadSmallFile(mount_point + below + "/cpu.max"));
    if (here != 0 && (limit == 0 || here < limit)) limit = here;
    std::size_t slash = below.rfind('/');
    if (below.empty() || slash == std::string::npos) return limit;
    below.erase(slash);
  }
}

unsigned UsableProcessors() {
  unsigned processors = std::min(AffinityProcessors(), kMaxUsableProcessors);
  std::string mount_point;
  std::string mount_root;
  if (FindCgroup2Mount(mount_point, mount_root)) {
    unsigned limit = CgroupCpuLimit(mount_point, mount_root, OwnCgroup());
    if (limit != 0 && (processors == 0 || limit < processors)) processors = limit;
  }
  return processors == 0 ? 1 : processors;
}

}  // namespace m2l
