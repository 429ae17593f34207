#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OwnedHandles.h"
#include "platform/Translation.h"

namespace m2l {

// A file as the kernel knows it: the same for every name (hard link) of it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;

  static FileId Of(const struct stat& info) { return {info.st_dev, info.st_ino}; }
  auto operator<=>(const FileId&) const = default;
};

// Files that no output may replace (the inputs of a run): the identities of
// those that exist, and the names (as TargetKey gives them) where those that
// do not exist yet would be, such as the end of a dangling link given as an
// input, which an output would otherwise create. ContainsName is also true
// for a key that is one of a kept name's folders. Built once, then only
// read, so threads may share it.
class ProtectedFiles {
 public:
  ProtectedFiles() = default;
  explicit ProtectedFiles(std::vector<FileId> files, std::vector<std::string> names = {});
  // The files that exist among paths (links followed), as the inputs of a
  // run that no output may replace.
  static ProtectedFiles OfExisting(const std::vector<std::string>& paths);

  bool Contains(FileId file) const;
  bool ContainsName(const std::string& key) const;
  bool HasNames() const { return !names_.empty(); }

 private:
  std::vector<FileId> files_;       // sorted
  std::vector<std::string> names_;  // sorted
};

// Where writing through `path` lands. The one resolver of output names: the
// writer uses it, and so does anything that must know beforehand which file
// an output reaches (the batch's plan), so that both agree.
//
// Symbolic links at the name are followed, a chain of them included, also
// to a file that does not exist yet (which the write then creates), but only
// where the kernel itself would follow them for an ordinary open under
// fs.protected_symlinks=1: a link in a sticky folder that everyone may write
// is followed only when it belongs to the process's effective user or to the
// folder's owner. Links inside the folder part are left to the kernel.
//
// A resolver beneath an output folder (BeneathFolder) gives the same fields
// and holds the file's folder open as well, so that the writer resolves no
// path again.
struct OutputTarget {
  std::string path;  // the file that is created or replaced
  // When open, the folder that holds the file, and the file's name in it:
  // the writer's every call is made relative to it.
  FileDescriptor folder;
  std::string name;
  bool exists = false;  // path names a file now; info describes it
  struct stat info {};
  // Why the output cannot go there (English), or empty: another user's link
  // in a shared folder, a target that is no regular file, links that loop,
  // a folder part that cannot be looked at.
  std::string refusal;
  // Refused as a link that leads into a folder that is not there: a refusal
  // that a folder made later (by the same batch) would lift.
  bool into_missing_folder = false;
  // Refused as another user's link in a shared folder.
  bool foreign_link = false;
};
OutputTarget ResolveOutputTarget(const std::string& path);

// The kernel's rule for following a link under fs.protected_symlinks=1: in
// a sticky folder that everyone may write, only the links of the process's
// own (file-system) user or of the folder's owner.
bool KernelFollowsLink(const struct stat& link, const struct stat& folder);

// The resolvers' reasons for links they do not follow.
inline constexpr const char* kSharedFolderLink =
    TrNoop("refusing to follow another user's link in a shared folder");
inline constexpr const char* kLinkIntoMissingFolder =
    TrNoop("the link leads into a folder that does not exist");

// The one name that every spelling of a path shares: its folder (the part
// before the last "/", "." without one) made absolute with links and "."
// and ".." resolved as far as it exists (a folder may be made later), then
// the file name. Consecutive paths mostly share their folder, so the last
// folder's answer is kept.
class TargetKeys {
 public:
  std::string Key(const std::string& path);

 private:
  std::string folder_;
  std::string resolved_;
  bool valid_ = false;
};
inline std::string TargetKey(const std::string& path) { return TargetKeys().Key(path); }

// Makes `bytes` the contents of the file at `path`, which ResolveOutputTarget
// names, so that no reader and no failure ever sees a partial file: the
// bytes go to a new temporary file in the target's folder, which is renamed
// over the target only when complete. Where the file system offers unnamed
// temporary files (O_TMPFILE), the file gets a name only once it is
// complete, so a process killed while writing leaves nothing behind (a
// target that is not there gets the complete file under its own name, with
// no rename); else a named one (".NAME.XXXXXX") is used, removed on every
// failure (but left by a kill).
//
//  - A new file gets the mode an ordinary create gives (0666 less the
//    umask); a replaced file keeps its permission bits (0777), never setuid,
//    setgid or sticky.
//  - Refused before anything is written, with EFCreateError(path, reason):
//    what ResolveOutputTarget refuses, a folder or any target that is not a
//    regular file (a FIFO, a device, a socket, also through a link; none is
//    ever opened, so nothing blocks), an existing target that the user may
//    not write (as a direct write would be refused), and a target that is
//    one of `keep` ("the output would replace an input").
//  - A folder where no temporary file can be made, or a rename that is not
//    allowed (another user's file in a sticky folder), gives
//    EFCreateError(path, reason) too: the target is never written in place.
//
// Raises EWriteError(reason) when writing fails (a full disk). The target
// is then as it was, and no temporary file remains.
void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const ProtectedFiles* keep = nullptr);

// As above, for contents that are made while they are written: `write` gets
// the temporary file's descriptor (open for writing, empty) and writes the
// whole contents, with write or pwrite, raising EWriteError when a write
// fails. It is called again, for a second temporary file, when the first
// one cannot be given a name.
//
// With `resolved` given, path is only the name for messages: the target is
// the one resolved beforehand (beneath an output folder), used as it stands,
// its refusal raised as the resolver's would be.
using ContentWriter = std::function<void(int fd)>;
void WriteFileReplacing(const std::string& path, const ContentWriter& write,
                        const ProtectedFiles* keep = nullptr,
                        const OutputTarget* resolved = nullptr);

}  // namespace m2l
