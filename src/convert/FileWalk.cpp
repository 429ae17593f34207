#include "convert/FileWalk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "convert/RecipePaths.h"
#include "platform/Errors.h"
#include "platform/OwnedHandles.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"

namespace m2l {
namespace {

struct Entry {
  std::string name;
  bool folder = false;
};

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder's entries that the walk takes (folders, and files that pass the
// name test), sorted by name, or the errno of reading them.
struct Listing {
  std::vector<Entry> entries;
  int error = 0;
};

// Reads the entries of the folder at prefix (which ends with "/"). Files
// that fail the name test are dropped here, before anything touches them; a
// link is followed only far enough to see whether it leads to a folder,
// which the walk does not enter.
Listing ReadListing(const std::string& prefix) {
  Listing listing;
  FolderHandle dir(prefix);
  if (!dir.IsOpen()) {
    listing.error = errno;
    return listing;
  }
  for (;;) {
    const dirent* d = dir.Next();
    if (d == nullptr) {
      if (errno != 0) {
        listing.error = errno;
        listing.entries.clear();
      }
      break;
    }
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (lstat((prefix + d->d_name).c_str(), &info) != 0) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
      listing.entries.push_back({std::string(name), true});
    } else if (IsRecipeFile(name) && !(type == DT_LNK && IsFolder(prefix + d->d_name))) {
      listing.entries.push_back({std::string(name), false});
    }
  }
  // std::string compares as unsigned bytes.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return listing;
}

class Walker {
 public:
  Walker(RunReport& reporter, const std::atomic<bool>& stop,
         const std::function<void(InputFile)>& found, ThreadPool* pool)
      : reporter_(reporter), stop_(stop), found_(found), pool_(pool) {}

  // Walks the folder PATH root; returns the number of recipe files found,
  // or nothing when root itself could not be read (which is reported).
  std::optional<std::size_t> WalkRoot(const std::string& root) {
    count_ = 0;
    std::string prefix = WithFinalDelimiter(root);
    kept_from_ = static_cast<std::uint32_t>(prefix.size());
    if (pool_ != nullptr) ReadAhead(prefix);
    const bool read = WalkFolder(prefix);
    read_ahead_.clear();
    if (!read) return std::nullopt;
    return count_;
  }

 private:
  // Reads the listings of every folder below prefix before the walk, a
  // level of the tree at a time, each level's folders on the pool's
  // threads: reading 100 folders one after another took about 4 ms of a
  // 6 ms walk. The walk itself, which reports and adds the files in order,
  // stays on this thread.
  void ReadAhead(const std::string& prefix) {
    std::vector<std::string> level{prefix};
    while (!level.empty() && !stop_.load(std::memory_order_relaxed)) {
      std::vector<Listing> listings(level.size());
      // Once stopped, the walk ends before it looks at what is left unread.
      pool_->ForEach(level.size(), [&](std::size_t i) {
        if (!stop_.load(std::memory_order_relaxed)) listings[i] = ReadListing(level[i]);
      });
      std::vector<std::string> below;
      for (std::size_t i = 0; i < level.size(); ++i) {
        for (const Entry& entry : listings[i].entries) {
          if (entry.folder) below.push_back(level[i] + entry.name + "/");
        }
        read_ahead_.emplace(std::move(level[i]), std::move(listings[i]));
      }
      level = std::move(below);
    }
  }

  Listing TakeListing(const std::string& prefix) {
    const auto ahead = read_ahead_.find(prefix);
    if (ahead == read_ahead_.end()) return ReadListing(prefix);
    Listing listing = std::move(ahead->second);
    read_ahead_.erase(ahead);
    return listing;
  }

  // False when the folder's entries could not be read.
  bool WalkFolder(const std::string& prefix) {
    const Listing listing = TakeListing(prefix);
    if (listing.error != 0) {
      std::string folder = prefix.size() > 1 ? prefix.substr(0, prefix.size() - 1) : prefix;
      reporter_.Failed(folder, EFOpenError(folder, ErrnoReason(listing.error)));
      return false;
    }
    for (const Entry& entry : listing.entries) {
      if (stop_.load(std::memory_order_relaxed)) return true;
      if (entry.folder) {
        WalkFolder(prefix + entry.name + "/");
      } else {
        ++count_;
        found_(InputFile{prefix + entry.name, kept_from_});
      }
    }
    return true;
  }

  RunReport& reporter_;
  const std::atomic<bool>& stop_;
  const std::function<void(InputFile)>& found_;
  ThreadPool* pool_;
  std::unordered_map<std::string, Listing> read_ahead_;
  std::uint32_t kept_from_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

std::string OutputPrefix(const std::string& output_dir) { return WithFinalDelimiter(output_dir); }

std::string OutputPathFor(const InputFile& input, const std::optional<std::string>& output_dir,
                          const OutputFormat& format) {
  std::string folder = FolderWithDelimiter(input.path);
  std::string name = ReadableFileName(OutputFileName(input.path, format.extension));
  if (!output_dir) return folder + name;
  // The folders made under DIR take readable names too.
  std::string path = OutputPrefix(*output_dir);
  std::size_t kept = std::min<std::size_t>(input.kept_from, folder.size());
  for (std::size_t slash = folder.find('/', kept); slash != std::string::npos;
       kept = slash + 1, slash = folder.find('/', kept)) {
    path += ReadableFileName(std::string_view(folder).substr(kept, slash - kept)) + "/";
  }
  return path + name;
}

void WalkPaths(const std::vector<std::string>& paths, RunReport& reporter,
               const std::atomic<bool>& stop, const std::function<void(InputFile)>& found,
               ThreadPool* pool) {
  Walker walker(reporter, stop, found, pool);
  for (const std::string& path : paths) {
    if (stop.load(std::memory_order_relaxed)) return;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      reporter.Failed(path, EFOpenError(path, ErrnoReason(errno)));
    } else if (S_ISDIR(info.st_mode)) {
      if (walker.WalkRoot(path) == std::optional<std::size_t>(0) &&
          !stop.load(std::memory_order_relaxed))
        reporter.NoRecipeFile(path);
    } else if (IsRecipeFile(path)) {
      found(InputFile{path, static_cast<std::uint32_t>(FolderWithDelimiter(path).size())});
    } else {
      reporter.Skipped(path, SkipReason::kNotRecipeFileName);
    }
  }
}

}  // namespace m2l
