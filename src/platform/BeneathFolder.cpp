#include "platform/BeneathFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Translation.h"

namespace m2l {

const char* const kOtherUsersFolderOrLink =
    TrNoop("refusing to write through a folder or link that another user controls");
const char* const kLinkLeavesFolder = TrNoop("the link leads outside the output folder");

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkHops = 40;

bool OwnedByUserOrRoot(const struct stat& info) {
  return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// The components of a relative path, last first, so that the walk pops
// them in order and pushes a link's components in front of the rest.
void PushComponents(std::string_view path, std::vector<std::string>& todo) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) parts.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

// The folder's absolute name with every link resolved, for links whose
// target is absolute; empty when it cannot be had.
std::string RealFolder(const std::string& folder) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

std::string WhyNotBeneath(const std::string& folder, const std::string& path) {
  if (!path.starts_with(folder)) return Tr(kLinkLeavesFolder);
  std::vector<std::string> todo;
  PushComponents(std::string_view(path).substr(folder.size()), todo);
  // The real components below folder that the walk stands in.
  std::vector<std::string> below;
  std::string real_folder;
  int hops = 0;
  while (!todo.empty()) {
    const std::string name = std::move(todo.back());
    todo.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (below.empty()) return Tr(kLinkLeavesFolder);
      below.pop_back();
      continue;
    }
    std::string here = folder;
    for (const std::string& part : below) here += "/" + part;
    here += "/" + name;
    struct stat info {};
    if (::lstat(here.c_str(), &info) != 0) return {};
    if (S_ISLNK(info.st_mode)) {
      if (!OwnedByUserOrRoot(info)) return Tr(kOtherUsersFolderOrLink);
      if (++hops > kMaxLinkHops) return ErrnoReason(ELOOP);
      const std::optional<std::string> target = ReadLink(here);
      if (!target || target->empty()) return {};
      if ((*target)[0] == '/') {
        // Absolute: beneath the folder only when it names a place in it.
        if (real_folder.empty()) real_folder = RealFolder(folder);
        if (real_folder.empty()) return {};
        const std::string prefix = real_folder == "/" ? "/" : real_folder + "/";
        if (*target != real_folder && !target->starts_with(prefix)) return Tr(kLinkLeavesFolder);
        below.clear();
        PushComponents(std::string_view(*target).substr(real_folder.size()), todo);
      } else {
        PushComponents(*target, todo);
      }
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      if (!OwnedByUserOrRoot(info)) return Tr(kOtherUsersFolderOrLink);
      below.push_back(name);
      continue;
    }
    // A file: the end of the path, or a folder part that is none, which the
    // write meets as ENOTDIR.
    return {};
  }
  return {};
}

}  // namespace m2l
