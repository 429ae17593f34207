/*
 * Turns the paths of a command line into recipe files, handed one by one to a callback, and works
 * out where each file's output goes. WalkPaths tells folders, recipe files and other paths apart;
 * Walker reads a folder whole, sorts it and then descends, so that the order does not depend on
 * the file system. InputFile's kept_from joins the two halves: the walk sets it to where the part
 * worth keeping begins, and OutputPathFor puts that part under the output folder. A path that
 * fails is reported and the next one is tried.
 */
#include "cli/FileWalk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "convert/Conversion.h"
#include "platform/Errors.h"

namespace m2l {
namespace {

struct Entry {
  // A copy, because the dirent it comes from may be overwritten by the next readdir.
  std::string name;
  bool folder = false;
};

// Follows links; a dangling link gives false, so one with a recipe name is still handed on as a
// file.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class Walker {
 public:
  Walker(Reporter& reporter, const std::atomic<bool>& stop,
         const std::function<void(InputFile)>& found)
      : reporter_(reporter), stop_(stop), found_(found) {}

  // Walks the folder PATH root; returns the number of recipe files found,
  // or nothing when root itself could not be read (which is reported).
  std::optional<std::size_t> WalkRoot(const std::string& root) {
    count_ = 0;
    // For root "recipes" the prefix is "recipes/" and kept_from_ is 8, so "recipes/a/b.rci" keeps
    // "a/b.rci".
    std::string prefix = root.ends_with('/') ? root : root + "/";
    kept_from_ = static_cast<std::uint32_t>(prefix.size());
    if (!WalkFolder(prefix)) return std::nullopt;
    return count_;
  }

 private:
  // Reads the entries of the folder at prefix (which ends with "/"). Files
  // that fail the name test are dropped here, before anything touches them;
  // a link is followed only far enough to see whether it leads to a folder,
  // which the walk does not enter.
  bool ReadEntries(const std::string& prefix, std::vector<Entry>& entries) {
    DIR* dir = opendir(prefix.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    for (;;) {
      // readdir returns null both at the end and on an error; only errno, cleared before the call,
      // tells them apart.
      errno = 0;
      dirent* d = readdir(dir);
      if (d == nullptr) {
        ok = errno == 0;
        break;
      }
      std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = d->d_type;
      // Some file systems leave the type unknown. lstat keeps a link a link, and an entry that has
      // vanished meanwhile is passed over.
      if (type == DT_UNKNOWN) {
        struct stat info {};
        if (lstat((prefix + d->d_name).c_str(), &info) != 0) continue;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
      }
      if (type == DT_DIR) {
        entries.push_back({std::string(name), true});
      } else if (IsRecipeFile(name) && !(type == DT_LNK && IsFolder(prefix + d->d_name))) {
        entries.push_back({std::string(name), false});
      }
    }
    // closedir may change errno, which WalkFolder still needs for its message.
    int error = errno;
    closedir(dir);
    errno = error;
    return ok;
  }

  // False when the folder's entries could not be read.
  bool WalkFolder(const std::string& prefix) {
    std::vector<Entry> entries;
    if (!ReadEntries(prefix, entries)) {
      const int error = errno;
      std::string folder = prefix.size() > 1 ? prefix.substr(0, prefix.size() - 1) : prefix;
      reporter_.Failed(folder, EFOpenError(folder, ErrnoReason(error)));
      return false;
    }
    // std::string compares as unsigned bytes.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : entries) {
      // A stop is not a read error, hence true.
      if (stop_.load(std::memory_order_relaxed)) return true;
      if (entry.folder) {
        // The result is dropped on purpose: an unreadable subfolder has been reported, and its
        // siblings are still walked.
        WalkFolder(prefix + entry.name + "/");
      } else {
        ++count_;
        found_(InputFile{prefix + entry.name, kept_from_});
      }
    }
    return true;
  }

  Reporter& reporter_;
  const std::atomic<bool>& stop_;
  const std::function<void(InputFile)>& found_;
  std::uint32_t kept_from_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

std::string OutputPrefix(const std::string& output_dir) {
  return output_dir.ends_with('/') ? output_dir : output_dir + "/";
}

std::string OutputPathFor(const InputFile& input, const std::optional<std::string>& output_dir,
                          OutputFormat format) {
  std::string folder = FolderPart(input.path);
  std::string name = OutputFileName(input.path, OutputExtension(format));
  if (!output_dir) return folder + name;
  // The limit keeps substr from raising when kept_from lies beyond the folder part.
  std::size_t kept = std::min<std::size_t>(input.kept_from, folder.size());
  return OutputPrefix(*output_dir) + folder.substr(kept) + name;
}

void CreateOutputFolders(const std::string& output, std::size_t existing_prefix) {
  std::string folder = FolderPart(output);
  // With "out/a/b/x.prc" and existing_prefix 4 this makes "out/a", then "out/a/b"; "out" itself is
  // taken as there.
  for (std::size_t slash = folder.find('/', existing_prefix); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (part.empty() || part.size() < existing_prefix) continue;
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      throw EFCreateError(output, ErrnoReason(errno));
  }
}

void WalkPaths(const std::vector<std::string>& paths, Reporter& reporter,
               const std::atomic<bool>& stop, const std::function<void(InputFile)>& found) {
  Walker walker(reporter, stop, found);
  for (const std::string& path : paths) {
    if (stop.load(std::memory_order_relaxed)) return;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      reporter.Failed(path, EFOpenError(path, ErrnoReason(errno)));
    } else if (S_ISDIR(info.st_mode)) {
      // An unreadable root gives no value rather than 0, so it does not get a second line here.
      if (walker.WalkRoot(path) == std::optional<std::size_t>(0) &&
          !stop.load(std::memory_order_relaxed))
        reporter.NoRecipeFile(path);
    } else if (IsRecipeFile(path)) {
      // A file named directly keeps only its name, so its output lands straight in the output
      // folder.
      found(InputFile{path, static_cast<std::uint32_t>(FolderPart(path).size())});
    } else {
      reporter.Skipped(path, SkipReason::kNotRecipeFileName);
    }
  }
}

}  // namespace m2l
