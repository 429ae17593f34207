/*
 * Works out what an unprivileged user can reach and supplies copies of files it cannot.
 * WhyUnreachable checks each folder on a path, and ReachablePath uses its answer to return either
 * the path itself or a copy from the one ReachableCopies object of the process.
 * UseReachableSanitizerFiles sends the suppressions files named in sanitizer options the same way.
 * The copies' folder is made on first need and lasts until that object is destroyed at process
 * exit.
 */
#include "tests/support/Unprivileged.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

const char* const kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};
constexpr std::string_view kSuppressions = "suppressions=";

// Whether the unprivileged user may search (enter) a folder of this status,
// by its mode bits as the kernel checks them for that user.
bool Searchable(const struct stat& st) {
  // Only the first matching class counts, with no fall-through: a folder of mode 0705 that belongs
  // to the user's group is closed to it, although others may enter.
  if (st.st_uid == UnprivilegedUid()) return (st.st_mode & S_IXUSR) != 0;
  if (st.st_gid == UnprivilegedGid()) return (st.st_mode & S_IXGRP) != 0;
  return (st.st_mode & S_IXOTH) != 0;
}

// The system's temporary folder, which holds the tests' scratch folders and
// the copies, when the unprivileged user can reach it and run programs from
// it; otherwise why not.
std::string WhyTemporaryFolderUnfit() {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) return "no temporary folder: " + error.message();
  if (std::string why = WhyUnreachable(temp); !why.empty()) return why;
  struct statvfs vfs {};
  if (::statvfs(temp.c_str(), &vfs) != 0) return temp.string() + ": " + std::strerror(errno);
  // On a file system mounted noexec, a copied program could not start whatever its mode bits say.
  if ((vfs.f_flag & ST_NOEXEC) != 0) return temp.string() + " does not allow running programs";
  return "";
}

class ReachableCopies {
 public:
  ~ReachableCopies() {
    // A forked child inherits this object, and without the process check its exit would delete
    // copies the parent still uses.
    if (!folder_.empty() && ::getpid() == owner_) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  std::string Copy(const std::string& path) {
    const auto known = copies_.find(path);
    // Each path is copied once, so later changes to the original do not show in the copy.
    if (known != copies_.end()) return known->second;
    if (folder_.empty()) MakeFolder();
    // The copy keeps the file's name: a program's messages may name it.
    const fs::path copy = folder_ / std::to_string(copies_.size()) / fs::path(path).filename();
    fs::create_directory(copy.parent_path());
    // Set explicitly because the umask may have removed the bits that let other users enter.
    fs::permissions(copy.parent_path(), kEnterable);
    fs::copy_file(path, copy);
    const bool runnable =
        (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(copy, runnable ? kEnterable : kReadable);
    return copies_[path] = copy.string();
  }

 private:
  static constexpr fs::perms kReadable =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  static constexpr fs::perms kEnterable = fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec;

  void MakeFolder() {
    if (std::string why = WhyTemporaryFolderUnfit(); !why.empty()) throw std::runtime_error(why);
    std::string pattern = (fs::temp_directory_path() / "m2l-reachable-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    }
    // Recorded before the permissions change, so the destructor removes the folder even if that
    // step throws.
    folder_ = pattern;
    owner_ = ::getpid();
    fs::permissions(folder_, kEnterable);
  }

  fs::path folder_;
  pid_t owner_ = 0;
  std::map<std::string, std::string> copies_;
};

ReachableCopies& Copies() {
  // Created at the first call and destroyed at normal process exit, which is what triggers the
  // removal of the folder.
  static ReachableCopies copies;
  return copies;
}

// NAME=a=1:suppressions=/path:b=2 with every suppressions file reachable.
std::string WithReachableSuppressions(const std::string& entry) {
  // Splits at the first equals sign only, as the options after it contain their own.
  const std::size_t equals = entry.find('=');
  std::string result = entry.substr(0, equals + 1);
  std::string_view options = std::string_view(entry).substr(equals + 1);
  // The first pass runs even for an empty value, so "ASAN_OPTIONS=" comes back unchanged. For
  // a=1:suppressions=/path:b=2 there are three passes, and only the second changes its option.
  for (bool first = true; first || !options.empty(); first = false) {
    const std::size_t colon = options.find(':');
    std::string option(options.substr(0, colon));
    options = colon == std::string_view::npos ? std::string_view() : options.substr(colon + 1);
    // An option with no path after the equals sign is kept as it stands.
    if (option.starts_with(kSuppressions) && option.size() > kSuppressions.size()) {
      option = std::string(kSuppressions) + ReachablePath(option.substr(kSuppressions.size()));
    }
    if (!first) result += ':';
    result += option;
  }
  return result;
}

}  // namespace

bool RunningAsRoot() { return ::geteuid() == 0; }

uid_t UnprivilegedUid() {
  const passwd* nobody = ::getpwnam("nobody");
  // Falls back to a fixed number when the user database has no such entry.
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

gid_t UnprivilegedGid() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_gid : 65534;
}

std::string WhyUnreachable(const fs::path& path) {
  fs::path folder;
  // Walks down from the root: for /home/u/file it tests /, /home, /home/u and then the file, which
  // only has to exist. Normalizing first removes "." and ".." parts.
  for (const fs::path& part : fs::absolute(path).lexically_normal()) {
    folder /= part;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
      return folder.string() + ": " + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode) && !Searchable(st)) {
      return "the unprivileged user (uid " + std::to_string(UnprivilegedUid()) +
             ") may not enter " + folder.string();
    }
  }
  return "";
}

std::string WhyNoUnprivilegedChild() { return RunningAsRoot() ? WhyTemporaryFolderUnfit() : ""; }

std::string ReachablePath(const std::string& path) {
  // The parent folder decides, since the copy is made when some folder on the way is closed.
  return WhyUnreachable(fs::absolute(path).parent_path()).empty() ? path : Copies().Copy(path);
}

void UseReachableSanitizerFiles(std::vector<std::string>& env) {
  for (std::string& entry : env) {
    for (const char* name : kSanitizerOptions) {
      // The added equals sign demands the full variable name, so a longer name with the same
      // beginning is left alone.
      if (entry.starts_with(std::string(name) + "=")) entry = WithReachableSuppressions(entry);
    }
  }
}

}  // namespace m2l::test
