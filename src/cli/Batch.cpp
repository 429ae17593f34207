#include "cli/Batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <utility>

#include "cli/DisplayText.h"
#include "convert/Conversion.h"
#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/TextEncoding.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

constexpr std::uint32_t kEnd = UINT32_MAX;
// How far the workers may run ahead of the text being printed, in files per
// worker: enough to keep them busy behind one long file, little enough that
// the texts waiting for their turn stay few.
constexpr std::size_t kPrintAheadPerWorker = 4;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// The output path with its folder (and a link at its name) resolved, so that
// two spellings of one file compare equal. A folder that does not exist yet (a subfolder under
// -o) is resolved as far as it exists. Consecutive files mostly share their
// folder, so the last answer is kept.
class OutputKeys {
 public:
  std::string Key(const std::string& output) {
    std::string folder = FolderPart(output);
    if (folder != folder_ || !valid_) {
      folder_ = folder;
      valid_ = true;
      std::error_code error;
      std::filesystem::path resolved = std::filesystem::weakly_canonical(
          std::filesystem::absolute(folder.empty() ? "." : folder, error), error);
      resolved_ = error ? folder : resolved.string();
      if (!resolved_.ends_with('/')) resolved_ += '/';
    }
    std::string key = resolved_ + OutputFileName(output);
    // The writer follows a link at the output's name, so two outputs meet
    // where their links lead.
    struct stat info {};
    if (lstat(key.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      std::error_code error;
      std::filesystem::path target = std::filesystem::weakly_canonical(key, error);
      if (!error) key = target.string();
    }
    return key;
  }

 private:
  std::string folder_;
  std::string resolved_;
  bool valid_ = false;
};

// Which file a path reaches: device and inode, or the path itself when it
// cannot be looked at (it then fails the same way each time).
struct FileIdentity {
  bool found = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;

  explicit FileIdentity(const std::string& p) {
    struct stat info {};
    if (stat(p.c_str(), &info) == 0) {
      found = true;
      device = info.st_dev;
      inode = info.st_ino;
    } else {
      path = p;
    }
  }
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace

// Writes the texts in the order of their inputs while the workers finish them
// in any order. Each input gets one slot in a ring; a worker waits for its
// input's turn before converting, so at most `ahead` texts wait at a time.
// A text counts as converted once it has been flushed to out, and as failed
// when it could not be written.
class Batch::Printer {
 public:
  Printer(std::FILE* out, std::size_t ahead, bool headers, const InputList& inputs,
          Reporter& reporter, const std::atomic<bool>& stop)
      : out_(out),
        headers_(headers),
        inputs_(inputs),
        reporter_(reporter),
        stop_(stop),
        slots_(ahead) {}

  // Blocks until index may be converted; false when stopped meanwhile.
  bool WaitTurn(std::size_t index) {
    std::unique_lock lock(mutex_);
    while (index >= next_ + slots_.size()) {
      if (stop_.load()) return false;
      turn_.wait_for(lock, kPollInterval);
    }
    return true;
  }

  // The text of input index, or nothing when it was not converted. Never
  // raises, so a worker can call it from its error path.
  void Put(std::size_t index, std::optional<std::string> text) noexcept {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[index % slots_.size()];
    slot.text = std::move(text);
    slot.filled = true;
    for (Slot* s = &slots_[next_ % slots_.size()]; s->filled; s = &slots_[next_ % slots_.size()]) {
      if (s->text) Emit(inputs_.Path(next_), *s->text);
      s->text.reset();
      s->filled = false;
      ++next_;
    }
    turn_.notify_all();
  }

 private:
  struct Slot {
    std::optional<std::string> text;
    bool filled = false;
  };

  void Emit(const std::string& path, const std::string& text) {
    std::string head;
    if (headers_) {
      if (!first_) head += '\n';
      head += "==> " + EscapeForTerminal(path) + " <==\n";
    }
    first_ = false;
    errno = 0;
    int error = 0;
    if (std::fwrite(head.data(), 1, head.size(), out_) != head.size() ||
        std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
      error = errno;
    }
    if (error == 0 && !std::ferror(out_)) {
      reporter_.Converted();
      return;
    }
    // The next text is tried on its own.
    std::clearerr(out_);
    reporter_.Failed(path, EWriteError(ErrnoReason(error != 0 ? error : EIO)));
  }

  std::FILE* out_;
  bool headers_;
  const InputList& inputs_;
  Reporter& reporter_;
  const std::atomic<bool>& stop_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;
  bool first_ = true;
};

void InputList::Add(const InputFile& input) {
  std::string_view prefix = std::string_view(input.path).substr(0, input.kept_from);
  if (prefixes_.empty() || prefixes_.back() != prefix) prefixes_.emplace_back(prefix);
  prefix_of_.push_back(static_cast<std::uint32_t>(prefixes_.size() - 1));
  kept_.append(input.path, input.kept_from);
  ends_.push_back(static_cast<std::uint32_t>(kept_.size()));
}

std::string InputList::Path(std::size_t index) const {
  std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return prefixes_[prefix_of_[index]] + kept_.substr(begin, ends_[index] - begin);
}

InputFile InputList::operator[](std::size_t index) const {
  return InputFile{Path(index), static_cast<std::uint32_t>(prefixes_[prefix_of_[index]].size())};
}

Batch::Batch(BatchSettings settings, Reporter& reporter, const Clock& clock,
             const std::atomic<bool>& stop)
    : settings_(std::move(settings)), reporter_(reporter), clock_(clock), stop_(stop) {
  if (settings_.output_dir) prefix_size_ = OutputPrefix(*settings_.output_dir).size();
}

Batch::~Batch() = default;

void Batch::Plan() {
  std::size_t n = inputs_.Size();
  roles_.assign(n, Role::kFirst);
  next_.assign(n, kEnd);
  if (settings_.print || n < 2) return;

  // Group the inputs by output: sort by a hash of the resolved output path,
  // and compare the paths themselves only within runs of equal hashes. This
  // keeps 16 bytes per file instead of a second path.
  std::vector<std::pair<std::size_t, std::uint32_t>> hashed(n);
  {
    OutputKeys keys;
    std::hash<std::string> hash;
    for (std::uint32_t i = 0; i < n; ++i)
      hashed[i] = {hash(keys.Key(OutputPathFor(inputs_[i], settings_.output_dir))), i};
  }
  std::sort(hashed.begin(), hashed.end());
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin + 1;
    while (end < n && hashed[end].first == hashed[begin].first) ++end;
    if (end - begin > 1) {
      OutputKeys keys;
      std::vector<std::pair<std::string, std::uint32_t>> run;
      for (std::size_t k = begin; k < end; ++k) {
        std::uint32_t i = hashed[k].second;
        run.emplace_back(keys.Key(OutputPathFor(inputs_[i], settings_.output_dir)), i);
      }
      std::sort(run.begin(), run.end());
      for (std::size_t a = 0; a < run.size();) {
        std::size_t b = a + 1;
        while (b < run.size() && run[b].first == run[a].first) ++b;
        if (b - a > 1) {
          std::vector<std::uint32_t> members;
          for (std::size_t k = a; k < b; ++k) members.push_back(run[k].second);
          Chain(members);
        }
        a = b;
      }
    }
    begin = end;
  }
}

// Links inputs that share one output, given in input order, into one chain
// for one worker. A file that comes again later in the chain is dropped here:
// converting it once, at its last place, gives the same final output.
void Batch::Chain(const std::vector<std::uint32_t>& members) {
  std::vector<FileIdentity> seen;
  std::vector<std::uint32_t> kept;
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    FileIdentity identity(inputs_.Path(*it));
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
      roles_[*it] = Role::kDropped;
      continue;
    }
    seen.push_back(std::move(identity));
    kept.push_back(*it);
  }
  std::reverse(kept.begin(), kept.end());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    roles_[kept[k]] = k == 0 ? Role::kFirst : Role::kFollower;
    if (k + 1 < kept.size()) next_[kept[k]] = kept[k + 1];
  }
}

bool Batch::ConvertOne(TRecipeManagement& recipe, std::uint32_t index, Printer* printer) {
  const InputFile input = inputs_[index];
  // A failure names the file it is about: the input, or its output once that
  // is being written.
  std::string about = input.path;
  try {
    LoadFailure reason;
    if (!recipe.LoadFromFile(input.path, &reason)) {
      reporter_.Skipped(
          input.path, reason.Damaged() ? SkipReason::kDamagedContents : SkipReason::kNotRecipeFile,
          reason.detail);
      if (printer) printer->Put(index, std::nullopt);
      return false;
    }
    if (printer) {
      // The printer counts the text once it is written.
      printer->Put(index,
                   DisplayText(BuildRecipeDatabase(recipe, settings_.use_compression, clock_)));
      return true;
    }
    std::string output = OutputPathFor(input, settings_.output_dir);
    about = output;
    if (settings_.output_dir) CreateOutputFolders(output, prefix_size_);
    ConvertRecipe(recipe, output, settings_.use_compression, clock_);
    reporter_.Converted();
    return true;
  } catch (const std::exception& error) {
    reporter_.Failed(about, error);
  } catch (...) {
    reporter_.Failed(about, Tr("unknown error"));
  }
  if (printer) printer->Put(index, std::nullopt);
  return false;
}

void Batch::Work(Printer* printer) {
  try {
    TRecipeManagement recipe;
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) return;
      std::size_t taken = cursor_.fetch_add(1);
      if (taken >= inputs_.Size()) return;
      std::size_t first = stride_ == 1 ? taken : taken * stride_ % inputs_.Size();
      if (roles_[first] != Role::kFirst) continue;
      // The input whose output the next conversion in this chain replaces.
      std::uint32_t earlier = kEnd;
      for (std::uint32_t i = static_cast<std::uint32_t>(first); i != kEnd; i = next_[i]) {
        if (stop_.load(std::memory_order_relaxed)) return;
        if (printer && !printer->WaitTurn(i)) return;
        bool converted = ConvertOne(recipe, i, printer);
        if (converted && earlier != kEnd) {
          reporter_.Replaced(OutputPathFor(inputs_[i], settings_.output_dir), inputs_.Path(earlier),
                             inputs_.Path(i));
        }
        if (converted) earlier = i;
        reporter_.FileDone();
      }
    }
  } catch (const std::exception& error) {
    reporter_.Error(Tr("worker"), error);
  } catch (...) {
    reporter_.Error(Tr("worker"), Exception(Tr("unknown error")));
  }
}

void Batch::Run(std::FILE* print) {
  Plan();
  std::size_t total = static_cast<std::size_t>(
      std::count_if(roles_.begin(), roles_.end(), [](Role r) { return r != Role::kDropped; }));
  std::size_t chains =
      static_cast<std::size_t>(std::count(roles_.begin(), roles_.end(), Role::kFirst));
  std::size_t workers =
      std::clamp<std::size_t>(settings_.jobs, 1, std::max<std::size_t>(chains, 1));
  reporter_.StartProgress(total);
  if (workers > 1 && !settings_.print) {
    // Workers that take neighbouring files work in one folder and queue on
    // its lock for every create and rename: 15 workers on 6,667 files in
    // folders of 67 took 1.1 s, against 0.4 s when each next file is taken
    // about n / workers places further on. The stride is prime to n, so
    // every file is still taken once.
    std::size_t n = inputs_.Size();
    stride_ = n / workers + 1;
    while (std::gcd(stride_, n) != 1) ++stride_;
  }

  std::optional<Printer> printer;
  if (settings_.print)
    printer.emplace(print, workers * kPrintAheadPerWorker, inputs_.Size() > 1, inputs_, reporter_,
                    stop_);
  Printer* p = printer ? &*printer : nullptr;

  // One pool for the whole run: `workers` of its threads convert files, and
  // the others (all of them but one with -j 1) code the records of long
  // documents. When no thread can be started, this one does the work.
  ThreadPool pool(settings_.threads != 0 ? settings_.threads : UsableProcessors(),
                  settings_.start_thread);
  pool.ForEachWaiting(
      workers, [this, p](std::size_t) { Work(p); }, [this] { reporter_.Tick(); }, kPollInterval);
  reporter_.FinishProgress();
}

}  // namespace m2l
