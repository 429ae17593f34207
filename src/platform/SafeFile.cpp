#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/DescriptorWrite.h"
#include "platform/Errors.h"
#include "platform/OwnedHandles.h"
#include "platform/Paths.h"

namespace m2l {

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkHops = 40;
// Keeps ".<name>.XXXXXX" within the 255 bytes a file name may have.
constexpr std::size_t kMaxTempNamePart = 200;
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kPermissionBits = 07777;

std::optional<std::string> ReadLink(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// The path of the file that writing through `path` reaches: symbolic links in
// its last part are followed, also a link to a file that does not exist yet
// (a direct write would create that file). Links inside the folder part are
// left to the kernel. Nothing when the links loop.
std::optional<std::string> FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    const auto target = ReadLink(current);
    if (!target) return current;
    current = !target->empty() && (*target)[0] == '/' ? *target
                                                      : ContainingFolder(current) + "/" + *target;
  }
  return std::nullopt;
}

// The process's umask. Reading it with umask() means setting it for a moment,
// which would give a file that another thread creates meanwhile the wrong
// mode, so the kernel's report is preferred.
mode_t CurrentUmask() {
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
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A temporary file, removed at the end of its scope unless kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Remove(); }
  const std::string& Path() const { return path_; }
  void Keep() { path_.clear(); }
  void Remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
};

// What a direct create would do, when no temporary file can be used, but
// without destroying the old contents when the disk fills up: the part of the
// new bytes beyond the old end is written first, so a full disk is met while
// the old bytes are still whole (the file is then cut back to them); only then
// are the old bytes overwritten, which needs no new space, and the file is cut
// to its new length. A file this call created is removed again on failure.
// Devices and pipes are simply written.
void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes) {
  const int raw = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kCreateMode);
  const bool created = raw >= 0;
  FileDescriptor fd(created ? raw : ::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.IsOpen()) throw EFCreateError(path);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) throw EFCreateError(path);
  if (!S_ISREG(st.st_mode)) {
    if (!WriteAll(fd.Get(), bytes) || !fd.Close()) throw EWriteError();
    return;
  }
  const auto fail = [&] {
    if (created) ::unlink(target.c_str());
    throw EWriteError();
  };
  const std::size_t old_size = static_cast<std::size_t>(st.st_size);
  if (bytes.size() > old_size &&
      !WriteAllAt(fd.Get(), bytes.substr(old_size), static_cast<off_t>(old_size))) {
    (void)::ftruncate(fd.Get(), static_cast<off_t>(old_size));
    fail();
  }
  if (!WriteAllAt(fd.Get(), bytes.substr(0, std::min(old_size, bytes.size())), 0) ||
      ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0 || !fd.Close()) {
    fail();
  }
}

// A temporary file that could not be made for want of space or descriptors:
// writing in place would then most likely fail half-way and destroy the file.
bool IsResourceShortage(int error) {
  return error == ENOSPC || error == EDQUOT || error == EMFILE || error == ENFILE ||
         error == ENOMEM;
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw EFCreateError(path);
  const auto resolved = FollowLinks(path);
  if (!resolved) throw EFCreateError(path);
  const std::string& target = *resolved;

  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) throw EFCreateError(path);
    // The rename needs only the folder; the file's own permission is what a
    // direct write would be refused by.
    if (::access(target.c_str(), W_OK) != 0) throw EFCreateError(path);
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, target, bytes);
  }
  const mode_t mode = exists ? st.st_mode & kPermissionBits : kCreateMode & ~CurrentUmask();

  std::string name = ContainingFolder(target) + "/." +
                     std::string(FileNameOf(target).substr(0, kMaxTempNamePart)) + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    if (IsResourceShortage(errno)) throw EFCreateError(path);
    return WriteInPlace(path, target, bytes);
  }
  FileDescriptor file(fd);
  TemporaryFile temporary(name);
  // mkstemp gives 0600. A file system without modes (FAT) may refuse the
  // change; the file is then as such a file system makes every file.
  (void)::fchmod(fd, mode);
  if (!WriteAll(fd, bytes) || !file.Close()) throw EWriteError();
  if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
    temporary.Remove();
    // A folder with the sticky bit lets only the file's owner replace it,
    // while a direct write needs only the file's permission.
    if (exists) return WriteInPlace(path, target, bytes);
    throw EFCreateError(path);
  }
  temporary.Keep();
}

}  // namespace m2l
