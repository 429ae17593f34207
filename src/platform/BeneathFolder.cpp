#include "platform/BeneathFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Paths.h"
#include "platform/Translation.h"

namespace m2l {

const char* const kOtherUsersFolderOrLink =
    TrNoop("refusing to write through a folder or link that another user controls");
const char* const kLinkLeavesFolder = TrNoop("the link leads outside the output folder");

namespace {

// Opens what is at a name without following a link there and without
// needing to read it: a folder that may only be searched is still walked.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

bool OwnedByUserOrRoot(const struct stat& info) {
  return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// One name still to walk: the output's own, which is made when missing, or
// one a link holds, which is not.
struct Step {
  std::string name;
  bool own;
};

// The components of a relative path, last first, so that the walk pops
// them in order and pushes a link's components in front of the rest.
void PushComponents(std::string_view path, bool own, std::vector<Step>& todo) {
  std::vector<Step> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) parts.push_back({std::string(path.substr(at, end - at)), own});
    at = end + 1;
  }
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

// The absolute name of the folder open at fd, links resolved; empty when it
// cannot be had.
std::string RealName(int fd, const std::string& folder) {
  if (std::optional<std::string> name = ReadLink("/proc/self/fd/" + std::to_string(fd));
      name && name->starts_with('/'))
    return *name;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The walk of one path below the output folder: the folders reached so
// far, open, and their names.
class Walk {
 public:
  Walk(int top, const std::string& prefix, const std::string& real_top)
      : top_(top), prefix_(prefix), real_top_(real_top) {}

  OutputTarget Run(std::string_view rest) {
    PushComponents(rest, true, todo_);
    while (!todo_.empty()) {
      Step step = std::move(todo_.back());
      todo_.pop_back();
      const bool last = todo_.empty();
      if (step.name == ".") continue;
      if (step.name == "..") {
        if (folders_.empty()) return Refused(Tr(kLinkLeavesFolder));
        folders_.pop_back();
        names_.pop_back();
        continue;
      }
      FileDescriptor opened(::openat(Here(), step.name.c_str(), kLookFlags));
      if (!opened.IsOpen() && errno == ENOENT && step.own && !last) {
        // One of the output's own folders, not there yet: made, then
        // opened and judged as one found would be, since another user may
        // have made it first.
        if (::mkdirat(Here(), step.name.c_str(), 0777) != 0 && errno != EEXIST)
          return Refused(ErrnoReason(errno));
        opened.Reset(::openat(Here(), step.name.c_str(), kLookFlags));
      }
      if (!opened.IsOpen()) {
        const int error = errno;
        if (last && error == ENOENT) return Found(std::move(step.name), nullptr);
        return Missing(error);
      }
      struct stat info {};
      if (::fstat(opened.Get(), &info) != 0) return Refused(ErrnoReason(errno));
      if (S_ISLNK(info.st_mode)) {
        if (std::string why = Follow(opened.Get(), info, last); !why.empty()) return Refused(why);
        continue;
      }
      if (last) return Found(std::move(step.name), &info);
      if (!S_ISDIR(info.st_mode)) return Missing(ENOTDIR);
      if (!OwnedByUserOrRoot(info)) return Refused(Tr(kOtherUsersFolderOrLink));
      folders_.push_back(std::move(opened));
      names_.push_back(std::move(step.name));
    }
    // A path that ends in "." or "..": a folder.
    return Refused(ErrnoReason(EISDIR));
  }

 private:
  int Here() const { return folders_.empty() ? top_ : folders_.back().Get(); }

  std::string PathOf(const std::string& name) const {
    std::string path = prefix_;
    for (const std::string& folder : names_) path += folder + "/";
    return path + name;
  }

  // Follows the link open at fd (described by info); why not, or "".
  std::string Follow(int fd, const struct stat& info, bool last) {
    if (!OwnedByUserOrRoot(info)) return Tr(kOtherUsersFolderOrLink);
    struct stat folder {};
    if (::fstat(Here(), &folder) != 0) return ErrnoReason(errno);
    if (!KernelFollowsLink(info, folder)) {
      foreign_link_ = true;
      return Tr(kSharedFolderLink);
    }
    if (++hops_ > kMaxLinkHops) return ErrnoReason(ELOOP);
    const std::optional<std::string> target = ReadLinkAt(fd, "");
    if (!target || target->empty()) return ErrnoReason(target ? ENOENT : errno);
    if (last) through_name_link_ = true;
    if ((*target)[0] != '/') {
      PushComponents(*target, false, todo_);
      return {};
    }
    // Absolute: beneath the folder only when it names a place in it.
    if (real_top_.empty()) return Tr(kLinkLeavesFolder);
    const std::string prefix = real_top_ == "/" ? "/" : real_top_ + "/";
    if (*target != real_top_ && !target->starts_with(prefix)) return Tr(kLinkLeavesFolder);
    folders_.clear();
    names_.clear();
    PushComponents(std::string_view(*target).substr(real_top_.size()), false, todo_);
    return {};
  }

  // The target, at `name` in the folder reached; info describes what is
  // there, null when nothing is.
  OutputTarget Found(std::string name, const struct stat* info) {
    OutputTarget target;
    target.path = PathOf(name);
    if (info != nullptr) {
      target.exists = true;
      target.info = *info;
      if (S_ISDIR(info->st_mode)) {
        target.refusal = ErrnoReason(EISDIR);
      } else if (!S_ISREG(info->st_mode)) {
        target.refusal = Tr(kNotRegularFile);
      }
      if (!target.refusal.empty()) return target;
    }
    if (folders_.empty()) {
      target.folder.Reset(::fcntl(top_, F_DUPFD_CLOEXEC, 0));
      if (!target.folder.IsOpen()) target.refusal = ErrnoReason(errno);
    } else {
      target.folder = std::move(folders_.back());
    }
    target.name = std::move(name);
    return target;
  }

  // A folder on the way that cannot be opened or is none (error): through
  // a link at the name, as the path resolver says it.
  OutputTarget Missing(int error) {
    OutputTarget target = Refused(ErrnoReason(error));
    if (through_name_link_ && (error == ENOENT || error == ENOTDIR)) {
      target.refusal = Tr(kLinkIntoMissingFolder);
      target.into_missing_folder = true;
    }
    return target;
  }

  OutputTarget Refused(std::string why) const {
    OutputTarget target;
    target.path = PathOf({});
    target.refusal = std::move(why);
    target.foreign_link = foreign_link_;
    return target;
  }

  int top_;
  const std::string& prefix_;
  const std::string& real_top_;
  std::vector<Step> todo_;
  std::vector<FileDescriptor> folders_;
  std::vector<std::string> names_;
  int hops_ = 0;
  bool through_name_link_ = false;
  bool foreign_link_ = false;
};

}  // namespace

BeneathFolder::BeneathFolder(const std::string& folder) : prefix_(WithFinalDelimiter(folder)) {
  folder_.Reset(::open(prefix_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.IsOpen()) {
    open_error_ = errno;
    return;
  }
  real_ = RealName(folder_.Get(), prefix_);
}

OutputTarget BeneathFolder::Resolve(const std::string& path) const {
  if (!folder_.IsOpen() || !path.starts_with(prefix_)) {
    OutputTarget target;
    target.path = path;
    target.refusal = folder_.IsOpen() ? Tr(kLinkLeavesFolder) : ErrnoReason(open_error_);
    return target;
  }
  return Walk(folder_.Get(), prefix_, real_).Run(std::string_view(path).substr(prefix_.size()));
}

}  // namespace m2l
