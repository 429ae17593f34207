// copy_floor: the least that any safe converter of a folder of recipe files
// must do, for bench/floor to hold rci2prc against. It walks the named
// folders as rci2prc does (depth-first, names in byte order, .rci files
// only, no links to folders followed), makes the output folders under -o
// DIR, and for each file reads it whole and writes its bytes unchanged to
// its output name (.prc) with our safe writer (WriteFileReplacing: the same
// temporary file, checks of the target and rename), on the default number
// of threads. It converts nothing.
//
//   copy_floor [-j N] -o DIR FOLDER...

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "convert/RecipePaths.h"
#include "platform/ProcessorCount.h"
#include "platform/SafeFile.h"

namespace {

struct Found {
  std::string input;
  std::string output;
};

// Walks the folder at prefix (ending with "/"), its outputs going under
// out_prefix (ending with "/"), which is made here once per folder.
void Walk(const std::string& prefix, const std::string& out_prefix, std::vector<Found>& found) {
  DIR* dir = opendir(prefix.c_str());
  if (dir == nullptr) {
    std::fprintf(stderr, "copy_floor: %s: %s\n", prefix.c_str(), std::strerror(errno));
    std::exit(1);
  }
  if (mkdir(out_prefix.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "copy_floor: %s: %s\n", out_prefix.c_str(), std::strerror(errno));
    std::exit(1);
  }
  std::vector<std::pair<std::string, bool>> entries;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat info {};
      if (stat((prefix + name).c_str(), &info) != 0) continue;
      if (type == DT_LNK && S_ISDIR(info.st_mode)) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR || m2l::IsRecipeFile(name)) entries.emplace_back(name, type == DT_DIR);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, folder] : entries) {
    if (folder) {
      Walk(prefix + name + "/", out_prefix + name + "/", found);
    } else {
      found.push_back({prefix + name, out_prefix + m2l::OutputFileName(name)});
    }
  }
}

// Reads the whole file into bytes (kept by the caller, reused).
bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  close(fd);
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: copy_floor [-j N] -o DIR FOLDER...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t jobs = m2l::UsableProcessors();
  std::string out;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-j" && i + 1 < argc) {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else {
      folders.push_back(arg);
    }
  }
  if (out.empty() || folders.empty()) return Usage();
  if (!out.ends_with('/')) out += '/';

  std::vector<Found> found;
  for (std::string folder : folders) {
    if (!folder.ends_with('/')) folder += '/';
    Walk(folder, out, found);
  }
  const std::size_t n = found.size();
  if (n == 0) return 0;
  jobs = std::min(jobs, n);
  // In the order rci2prc's workers take the files: the order of the walk.
  std::atomic<std::size_t> cursor{0};
  std::atomic<int> failures{0};
  auto work = [&] {
    std::string bytes;
    for (std::size_t taken; (taken = cursor.fetch_add(1)) < n;) {
      const Found& file = found[taken];
      try {
        if (!ReadWhole(file.input, bytes)) throw std::runtime_error(std::strerror(errno));
        m2l::WriteFileReplacing(file.output, bytes);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "copy_floor: %s: %s\n", file.input.c_str(), error.what());
        ++failures;
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return failures == 0 ? 0 : 1;
}
