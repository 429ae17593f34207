#include "cli/Batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "cli/OutputPlan.h"
#include "convert/DisplayText.h"
#include "convert/RecipeWorkers.h"
#include "platform/BeneathFolder.h"
#include "platform/Errors.h"
#include "platform/MessageLine.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"
#include "recipe/RciClass.h"

namespace m2l {
namespace {

// Inputs planned in one go by one thread: enough that handing out a run
// costs little next to its 2 * 256 lookups, few enough that 10,000 inputs
// give every thread of 15 several runs.
constexpr std::size_t kPlanRun = 256;

// True when output exists and was modified after input (to the nanosecond);
// as the resolver found it beneath the output folder when one is given.
bool OutputIsNewer(const std::string& input, const std::string& output,
                   const OutputTarget* beneath) {
  struct stat in {};
  struct stat out {};
  if (::stat(input.c_str(), &in) != 0) return false;
  if (beneath != nullptr) {
    if (!beneath->exists) return false;
    out = beneath->info;
  } else if (::stat(output.c_str(), &out) != 0) {
    return false;
  }
  return std::tie(out.st_mtim.tv_sec, out.st_mtim.tv_nsec) >
         std::tie(in.st_mtim.tv_sec, in.st_mtim.tv_nsec);
}

}  // namespace

// Writes the texts in the order of their inputs while the workers finish them
// in any order: each input's text waits in a slot of its own (its index
// modulo the worker loop's window) until Emit, which the loop calls in the
// inputs' order. A slot is only touched by the worker of its input and,
// after that input is done, by Emit under the loop's lock. A text counts as
// converted once it has been flushed to out, and as failed when it could not
// be written.
class Batch::Printer {
 public:
  Printer(std::FILE* out, std::size_t window, bool headers, const InputList& inputs,
          Reporter& reporter)
      : out_(out), headers_(headers), inputs_(inputs), reporter_(reporter), slots_(window) {}

  // The text of input index; an input without one was not converted.
  void Put(std::size_t index, std::string text) noexcept {
    slots_[index % slots_.size()] = std::move(text);
  }

  void Emit(std::size_t index) {
    std::optional<std::string>& slot = slots_[index % slots_.size()];
    if (!slot) return;
    std::string display_text = std::move(*slot);
    slot.reset();
    const std::string path = inputs_.Path(index);
    const std::string text = PrintedText(out_, std::move(display_text));
    std::string head;
    if (headers_) {
      if (!first_) head += '\n';
      head += "==> " + EscapeName(path) + " <==\n";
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
    reporter_.ForFile(index).Failed(path, EWriteError(ErrnoReason(error != 0 ? error : EIO)));
  }

 private:
  std::FILE* out_;
  bool headers_;
  const InputList& inputs_;
  Reporter& reporter_;
  std::vector<std::optional<std::string>> slots_;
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
             const std::atomic<bool>& stop, ThreadPool* pool)
    : settings_(std::move(settings)), reporter_(reporter), clock_(clock), stop_(stop), pool_(pool) {
  if (settings_.output_dir && !settings_.dry_run) beneath_.emplace(*settings_.output_dir);
}

void Batch::Plan() {
  const std::size_t n = inputs_.Size();
  if (settings_.print) {
    // Every added file is converted and printed in its place.
    roles_.assign(n, Role::kOwner);
    owner_.assign(n, kNoOwner);
    return;
  }
  // Each input's output key (its hash) and the file the input is: a look at
  // every input and output, which for 10,000 files took 27 ms on one thread
  // before the first conversion. They are shared out in runs of neighbouring
  // inputs, which mostly share their folders, whose answers each run keeps.
  std::vector<std::size_t> key_hashes(n);
  std::vector<FileId> files(n);
  std::vector<std::uint8_t> exists(n);
  const std::size_t runs = (n + kPlanRun - 1) / kPlanRun;
  std::mutex refused_mutex;
  ForEachOn(pool_, runs, [&](std::size_t run) {
    OutputKeys keys;
    std::string refusal;
    const std::size_t end = std::min(n, (run + 1) * kPlanRun);
    for (std::size_t i = run * kPlanRun; i < end; ++i) {
      const InputFile input = inputs_[i];
      key_hashes[i] = OutputKeyHash(
          keys.Key(OutputPathFor(input, settings_.output_dir, *settings_.format), &refusal));
      if (!refusal.empty()) {
        const std::lock_guard lock(refused_mutex);
        refused_.emplace_back(static_cast<std::uint32_t>(i), refusal);
      }
      struct stat info {};
      exists[i] = ::stat(input.path.c_str(), &info) == 0;
      if (exists[i]) files[i] = FileId::Of(info);
    }
  });
  std::sort(refused_.begin(), refused_.end());

  OutputKeys keys;
  OutputPlan plan = PlanOutputs(
      std::move(key_hashes),
      [&](std::uint32_t i) {
        return keys.Key(OutputPathFor(inputs_[i], settings_.output_dir, *settings_.format));
      },
      [&](std::uint32_t i) {
        InputIdentity identity;
        if (exists[i]) {
          identity.file = files[i];
        } else {
          identity.path = inputs_.Path(i);
        }
        return identity;
      });
  roles_ = std::move(plan.roles);
  owner_ = std::move(plan.owner);
  // No output may replace an input of the run, under any name: a link at
  // an output's name, or a hard link, can lead to one. Nor may an output
  // appear where an input that is not there yet (a dangling link) leads,
  // or whether that input loads would depend on the order of the work.
  std::vector<std::string> missing;
  TargetKeys missing_keys;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (exists[i]) {
      files[kept++] = files[i];
    } else {
      // Where the open would look for it, even into a folder not there.
      missing.push_back(missing_keys.Key(ResolveOutputTarget(inputs_.Path(i)).path));
    }
  }
  files.resize(kept);
  inputs_kept_ = ProtectedFiles(std::move(files), std::move(missing));
}

bool Batch::ConvertOne(TRecipeManagement& recipe, std::uint32_t index, Printer* printer,
                       Reporter& report) {
  const InputFile input = inputs_[index];
  // A failure names the file it is about: the input, or its output once that
  // is being written.
  std::string about = input.path;
  try {
    LoadFailure reason;
    if (!recipe.LoadFromFile(input.path, &reason, pool_, settings_.format->loaded_uuid)) {
      report.Skipped(input.path, reason);
      return false;
    }
    if (printer) {
      // The printer counts the text once it is written.
      printer->Put(index, settings_.format->print_recipe(recipe, settings_.write, clock_, pool_));
      return true;
    }
    std::string output = OutputPathFor(input, settings_.output_dir, *settings_.format);
    about = output;
    // Under -o DIR the output is resolved once, beneath DIR, its folders
    // made on the way; the writer then uses the folder it opened.
    std::optional<OutputTarget> beneath;
    if (beneath_) {
      beneath = beneath_->Resolve(output);
      if (!beneath->refusal.empty()) throw EFCreateError(output, beneath->refusal);
    }
    if (settings_.update && OutputIsNewer(input.path, output, beneath ? &*beneath : nullptr)) {
      report.UpToDate(input.path, output);
      return true;
    }
    // A link at the output's name that led into a folder not there when the
    // run began is refused even when an earlier output has made the folder
    // meanwhile, so that the order of the work never shows.
    if (!refused_.empty()) {
      const auto refused = std::lower_bound(refused_.begin(), refused_.end(),
                                            std::pair<std::uint32_t, std::string>(index, {}));
      if (refused != refused_.end() && refused->first == index) {
        throw EFCreateError(output, refused->second);
      }
    }
    settings_.format->write_recipe(RecipeOutput{recipe, input.path, output, settings_.write, clock_,
                                                &inputs_kept_, pool_,
                                                beneath ? &*beneath : nullptr});
    report.Converted();
    report.Wrote(input.path, output);
    return true;
  } catch (const std::exception& error) {
    report.Failed(about, error);
  } catch (...) {
    report.Failed(about, Tr("unknown error"));
  }
  return false;
}

void Batch::ConvertTaken(TRecipeManagement& recipe, std::uint32_t index, Printer* printer,
                         Reporter& report) {
  // A refused input is said at its place, among the lines of the files
  // converted.
  if (roles_[index] == Role::kRefused) ReportRefused(report, index);
  if (roles_[index] != Role::kOwner) return;
  ConvertOne(recipe, index, printer, report);
  reporter_.FileDone();
}

void Batch::ReportRefused(Reporter& report, std::uint32_t index) const {
  report.Refused(inputs_.Path(index),
                 OutputPathFor(inputs_[index], settings_.output_dir, *settings_.format),
                 inputs_.Path(owner_[index]));
}

void Batch::ListPlan(std::FILE* out) const {
  std::string text;
  for (std::uint32_t i = 0; i < roles_.size(); ++i) {
    if (roles_[i] != Role::kOwner) continue;
    text += EscapeName(inputs_.Path(i)) + " -> " +
            EscapeName(OutputPathFor(inputs_[i], settings_.output_dir, *settings_.format)) + "\n";
  }
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

void Batch::Run(std::FILE* print) {
  Plan();
  if (settings_.dry_run) {
    for (std::uint32_t i = 0; i < roles_.size(); ++i) {
      if (roles_[i] == Role::kRefused) ReportRefused(reporter_, i);
    }
    ListPlan(print);
    return;
  }
  const auto total =
      static_cast<std::size_t>(std::count(roles_.begin(), roles_.end(), Role::kOwner));
  std::size_t workers = std::clamp<std::size_t>(settings_.jobs, 1, std::max<std::size_t>(total, 1));
  reporter_.StartProgress(total);

  std::optional<Printer> printer;
  if (settings_.print)
    printer.emplace(print, workers * kFilesAheadPerWorker, inputs_.Size() > 1, inputs_, reporter_);
  Printer* p = printer ? &*printer : nullptr;

  RunRecipeWorkers(
      pool_, workers, inputs_.Size(), reporter_, stop_,
      // The file's report the loop hands over is reporter_.ForFile(index),
      // taken here as the Reporter it is.
      [this, p](TRecipeManagement& recipe, std::size_t index, RunReport&) {
        ConvertTaken(recipe, static_cast<std::uint32_t>(index), p, reporter_.ForFile(index));
      },
      p ? std::function<void(std::size_t)>([p](std::size_t index) { p->Emit(index); })
        : std::function<void(std::size_t)>(),
      // Printed texts wait for their turn in memory: keep their window small.
      p ? FileOrder::kInOrder : FileOrder::kSpread);
  reporter_.FinishProgress();
}

}  // namespace m2l
