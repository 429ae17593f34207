#include "platform/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/OwnedHandles.h"
#include "platform/Paths.h"
#include "platform/Translation.h"

namespace m2l {

namespace {

// Keeps ".<name>.XXXXXX" within the 255 bytes a file name may have.
constexpr std::size_t kMaxTempNamePart = 200;
constexpr mode_t kCreateMode = 0666;
// What a replaced file keeps of its old mode: never setuid, setgid, sticky.
constexpr mode_t kKeptModeBits = 0777;
// Attempts at a free temporary name before giving up.
constexpr int kTempNameAttempts = 100;

constexpr const char* kReplacesInput = TrNoop("the output would replace an input");

// The umask, read once per process. Setting and restoring it with umask()
// would give a file that another thread creates meanwhile the wrong mode, so
// the kernel's report is preferred. Only the named temporary file needs it:
// an unnamed one is created with 0666 and the kernel applies the mask.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) {
        try {
          return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        } catch (const std::exception&) {
          break;
        }
      }
    }
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
  }();
  return mask;
}

// A name for a temporary file beside the target: ".<name>.XXXXXX".
std::string TemporaryName(const std::string& target) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand random(static_cast<unsigned>(
      std::random_device{}() ^ std::hash<std::thread::id>{}(std::this_thread::get_id())));
  std::string name = ContainingFolder(target) + "/." +
                     std::string(FileNameOf(target).substr(0, kMaxTempNamePart)) + ".XXXXXX";
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    name[i] = kLetters[random() % (sizeof kLetters - 1)];
  }
  return name;
}

// A temporary file's name in the folder open at dir (or relative to the
// current folder: AT_FDCWD), removed at the end of its scope unless kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(int dir) : dir_(dir) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlinkat(dir_, path_.c_str(), 0);
  }
  void Set(std::string path) { path_ = std::move(path); }
  int Dir() const { return dir_; }
  const std::string& Path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  int dir_;
  std::string path_;
};

// linkat(fd, "", AT_EMPTY_PATH) needs a privilege that most processes lack;
// once it has failed, /proc/self/fd is used for the rest of the process.
std::atomic<bool> empty_path_link_works{true};

// Gives the unnamed file open at fd the name `name` in the folder open at
// dir. False with errno set.
bool LinkUnnamed(int fd, int dir, const std::string& name) {
  if (empty_path_link_works.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    empty_path_link_works.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The errors of an O_TMPFILE open on a file system or kernel without
// unnamed temporary files (an old kernel takes the flag for O_DIRECTORY).
bool UnnamedUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Where WriteUnnamed left the complete file.
enum class Unnamed {
  kUnsupported,  // nowhere: this file system has no unnamed files
  kTemporary,    // at the name `temporary` holds, to be renamed over the target
  kAtTarget,     // at the target itself, which was not there
};

// Writes the complete file unnamed in the target's folder and names it: the
// target itself when `target_free` (the target was not there, and still is
// not), else the temporary file. The target named directly takes one change
// of its folder where a temporary name and a rename take two, and each
// change holds the folder's lock, on which the batch's workers queue. Returns
// kUnsupported, with nothing left behind, when this file system cannot do
// it; raises on any other failure.
Unnamed WriteUnnamed(const std::string& path, const std::string& target, bool target_free,
                     std::optional<mode_t> mode, const ContentWriter& write,
                     TemporaryFile& temporary) {
  const int fd = ::openat(temporary.Dir(), ContainingFolder(target).c_str(),
                          O_TMPFILE | O_WRONLY | O_CLOEXEC, kCreateMode);
  if (fd < 0) {
    if (UnnamedUnsupported(errno)) return Unnamed::kUnsupported;
    throw EFCreateError(path, ErrnoReason(errno));
  }
  FileDescriptor file(fd);
  // A file system without modes (FAT) may refuse the change; the file is
  // then as such a file system makes every file.
  if (mode) (void)::fchmod(fd, *mode);
  write(fd);
  if (target_free) {
    if (LinkUnnamed(fd, temporary.Dir(), target)) {
      // A failed close may mean lost bytes: the new name goes again.
      temporary.Set(target);
      if (!file.Close()) throw EWriteError(ErrnoReason(errno));
      temporary.Keep();
      return Unnamed::kAtTarget;
    }
    // Made meanwhile (then replaced as any target is), or no name can be
    // made here (a temporary name fails the same way, or falls back).
    if (errno != EEXIST && errno != ENOENT) throw EFCreateError(path, ErrnoReason(errno));
  }
  for (int attempt = 0;; ++attempt) {
    std::string name = TemporaryName(target);
    if (LinkUnnamed(fd, temporary.Dir(), name)) {
      temporary.Set(std::move(name));
      break;
    }
    if (errno == EEXIST && attempt + 1 < kTempNameAttempts) continue;
    // Without /proc the unnamed file cannot be named; the named route can.
    if (errno == ENOENT) return Unnamed::kUnsupported;
    throw EFCreateError(path, ErrnoReason(errno));
  }
  if (!file.Close()) throw EWriteError(ErrnoReason(errno));
  return Unnamed::kTemporary;
}

// The fallback: a named temporary file from the start, made as mkostemp
// makes one (a new name, mode 0600) but in the folder open at dir.
void WriteNamed(const std::string& path, const std::string& target, std::optional<mode_t> mode,
                const ContentWriter& write, TemporaryFile& temporary) {
  std::string name;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    name = TemporaryName(target);
    fd = ::openat(temporary.Dir(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt + 1 == kTempNameAttempts))
      throw EFCreateError(path, ErrnoReason(errno));
  }
  FileDescriptor file(fd);
  temporary.Set(std::move(name));
  (void)::fchmod(fd, mode ? *mode : kCreateMode & ~ProcessUmask());
  write(fd);
  if (!file.Close()) throw EWriteError(ErrnoReason(errno));
}

// The writer's work once the target is known: the checks on it, the
// temporary file beside it, the rename over it, every call relative to the
// folder that target.folder holds when it holds one.
void WriteResolved(const std::string& path, const OutputTarget& target, const ContentWriter& write,
                   const ProtectedFiles* keep) {
  if (!target.refusal.empty()) throw EFCreateError(path, target.refusal);
  const int dir = target.folder.IsOpen() ? target.folder.Get() : AT_FDCWD;
  const std::string& name = target.folder.IsOpen() ? target.name : target.path;
  std::optional<mode_t> mode;
  if (target.exists) {
    if (keep != nullptr && keep->Contains(FileId::Of(target.info))) {
      throw EFCreateError(path, Tr(kReplacesInput));
    }
    // The rename needs only the folder; the file's own permission is what a
    // direct write would be refused by.
    if (::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) {
      throw EFCreateError(path, ErrnoReason(errno));
    }
    mode = target.info.st_mode & kKeptModeBits;
  }

  if (!target.exists && keep != nullptr && keep->HasNames() &&
      keep->ContainsName(TargetKey(target.path))) {
    throw EFCreateError(path, Tr(kReplacesInput));
  }

  TemporaryFile temporary(dir);
  switch (WriteUnnamed(path, name, !target.exists, mode, write, temporary)) {
    case Unnamed::kAtTarget:
      return;
    case Unnamed::kTemporary:
      break;
    case Unnamed::kUnsupported:
      WriteNamed(path, name, mode, write, temporary);
      break;
  }
  // A sticky folder lets only the file's owner (or the folder's) replace
  // it; the target is then refused rather than written in place, where a
  // failure or a kill would leave it half written.
  if (::renameat(dir, temporary.Path().c_str(), dir, name.c_str()) != 0) {
    throw EFCreateError(path, ErrnoReason(errno));
  }
  temporary.Keep();
}

}  // namespace

// Anyone could plant a link in a shared folder that leads to a file of the
// person running the program.
bool KernelFollowsLink(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

ProtectedFiles ProtectedFiles::OfExisting(const std::vector<std::string>& paths) {
  std::vector<FileId> files;
  for (const std::string& path : paths) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) files.push_back(FileId::Of(info));
  }
  return ProtectedFiles(std::move(files));
}

ProtectedFiles::ProtectedFiles(std::vector<FileId> files, std::vector<std::string> names)
    : files_(std::move(files)), names_(std::move(names)) {
  std::sort(files_.begin(), files_.end());
  std::sort(names_.begin(), names_.end());
}

bool ProtectedFiles::Contains(FileId file) const {
  return std::binary_search(files_.begin(), files_.end(), file);
}

bool ProtectedFiles::ContainsName(const std::string& key) const {
  if (std::binary_search(names_.begin(), names_.end(), key)) return true;
  // A file where a folder of a kept name would be changes how that name
  // fails to open (ENOTDIR for ENOENT).
  const std::string folder = key + "/";
  const auto after = std::lower_bound(names_.begin(), names_.end(), folder);
  return after != names_.end() && after->starts_with(folder);
}

std::string TargetKeys::Key(const std::string& path) {
  const std::string folder = ContainingFolder(path);
  if (folder != folder_ || !valid_) {
    folder_ = folder;
    valid_ = true;
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
    resolved_ = error ? folder : resolved.string();
    if (!resolved_.ends_with('/')) resolved_ += '/';
  }
  return resolved_ + std::string(FileNameOf(path));
}

OutputTarget ResolveOutputTarget(const std::string& path) {
  OutputTarget target;
  target.path = path;
  if (path.empty()) {
    target.refusal = ErrnoReason(ENOENT);
    return target;
  }
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(target.path.c_str(), &info) != 0) {
      const int error = errno;
      // A link whose target's folder is missing fails whenever it comes,
      // but with ENOENT or ENOTDIR depending on whether another output has
      // meanwhile put a file where that folder would be (a dangling link
      // "a/c/t.prc -> ../a" creates the file a/a): one reason for both, so
      // the order of the outputs never shows.
      if (hop > 0 && (error == ENOENT || error == ENOTDIR)) {
        struct stat folder {};
        if (::stat(ContainingFolder(target.path).c_str(), &folder) != 0 ||
            !S_ISDIR(folder.st_mode)) {
          target.refusal = Tr(kLinkIntoMissingFolder);
          target.into_missing_folder = true;
          return target;
        }
      }
      // A name not there yet is created; any other failure (a folder part
      // that is no folder or may not be searched) fails the create too.
      if (error != ENOENT) target.refusal = ErrnoReason(error);
      return target;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.exists = true;
      target.info = info;
      if (S_ISDIR(info.st_mode)) {
        target.refusal = ErrnoReason(EISDIR);
      } else if (!S_ISREG(info.st_mode)) {
        target.refusal = Tr(kNotRegularFile);
      }
      return target;
    }
    struct stat folder {};
    if (::stat(ContainingFolder(target.path).c_str(), &folder) != 0) {
      target.refusal = ErrnoReason(errno);
      return target;
    }
    if (!KernelFollowsLink(info, folder)) {
      target.refusal = Tr(kSharedFolderLink);
      target.foreign_link = true;
      return target;
    }
    const auto link = ReadLink(target.path);
    if (!link || link->empty()) {
      target.refusal = ErrnoReason(link ? ENOENT : errno);
      return target;
    }
    target.path = (*link)[0] == '/' ? *link : ContainingFolder(target.path) + "/" + *link;
  }
  target.refusal = ErrnoReason(ELOOP);
  return target;
}

void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const ProtectedFiles* keep) {
  WriteFileReplacing(
      path,
      [bytes](int fd) {
        if (!WriteAll(fd, bytes)) throw EWriteError(ErrnoReason(errno));
      },
      keep);
}

void WriteFileReplacing(const std::string& path, const ContentWriter& write,
                        const ProtectedFiles* keep, const OutputTarget* resolved) {
  if (resolved != nullptr) {
    WriteResolved(path, *resolved, write, keep);
    return;
  }
  WriteResolved(path, ResolveOutputTarget(path), write, keep);
}

}  // namespace m2l
