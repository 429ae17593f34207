#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/OutputPlan.h"
#include "cli/Report.h"
#include "convert/FileWalk.h"
#include "convert/OutputFormat.h"
#include "platform/BeneathFolder.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "platform/ThreadPool.h"

namespace m2l {

class TRecipeManagement;

// The inputs of a run, kept small for large collections: per file only the
// part its output keeps (the file name, or the path inside its folder PATH),
// and the part before it once for each run of files that share it.
class InputList {
 public:
  void Add(const InputFile& input);
  std::size_t Size() const { return ends_.size(); }
  InputFile operator[](std::size_t index) const;
  std::string Path(std::size_t index) const;

 private:
  std::vector<std::string> prefixes_;
  std::vector<std::uint32_t> prefix_of_;
  std::string kept_;                 // every file's kept part, one after another
  std::vector<std::uint32_t> ends_;  // where each file's kept part ends in kept_
};

struct BatchSettings {
  std::optional<std::string> output_dir;
  WriteSettings write;
  bool print = false;  // write the texts to the print stream instead of files
  unsigned jobs = 1;   // files in progress at once
  const OutputFormat* format = &DefaultOutputFormat();
  // Plan only: "INPUT -> OUTPUT" for each output to the print stream, the
  // refused inputs reported, nothing loaded or written.
  bool dry_run = false;
  // An input whose output exists and is newer is left alone (up to date).
  bool update = false;
};

// The conversions of one run. Files are added in argument order (walk order
// within a folder); Run converts them with up to `jobs` workers, which take
// them spread over a window of that order (RunRecipeWorkers, in order for
// --print), and the lines about them come in that order. Of inputs whose outputs resolve to the same file, the
// first in that order owns the output and every later one is refused
// (decided before anything is converted; reported at its place and counted
// as failed); the same file reached again for its output is converted once,
// at its first place. An output that would replace one of the run's inputs
// (through a link at its name, or a hard link) is refused for that input.
// With print, every added file is converted and the texts are written to the
// print stream in the order of adding, each headed by "==> PATH <==" when
// more than one file was added.
//
// Only the paths and the inputs' identities (16 bytes) are kept per file.
// Each file's conversion is a boundary: whatever it raises becomes that
// file's failure line, and no worker lets an exception out.
class Batch {
 public:
  // The files are planned and converted on the pool (`jobs` of its threads
  // convert files, the others code the records of long documents); without
  // one, on the calling thread.
  Batch(BatchSettings settings, Reporter& reporter, const Clock& clock,
        const std::atomic<bool>& stop, ThreadPool* pool);
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void Add(const InputFile& input) { inputs_.Add(input); }
  std::size_t Size() const { return inputs_.Size(); }

  // Converts every added file, or stops between files once stop is set.
  // `print` receives the texts when settings.print is on.
  void Run(std::FILE* print);

 private:
  class Printer;
  using Role = OutputRole;

  void Plan();
  void ListPlan(std::FILE* out) const;
  // The line of an input that the plan refused, decided before any
  // conversion.
  void ReportRefused(Reporter& report, std::uint32_t index) const;
  // report: reporter_.ForFile(index).
  void ConvertTaken(TRecipeManagement& recipe, std::uint32_t index, Printer* printer,
                    Reporter& report);
  bool ConvertOne(TRecipeManagement& recipe, std::uint32_t index, Printer* printer,
                  Reporter& report);

  BatchSettings settings_;
  Reporter& reporter_;
  const Clock& clock_;
  const std::atomic<bool>& stop_;
  ThreadPool* pool_;
  // The -o folder, opened once, below which every output is resolved.
  std::optional<BeneathFolder> beneath_;

  InputList inputs_;
  // The output plan (cli/OutputPlan.h): each input's role and the owner of
  // its output.
  std::vector<Role> roles_;
  std::vector<std::uint32_t> owner_;
  ProtectedFiles inputs_kept_;
  // The inputs whose outputs the plan found refused as links into a folder
  // that was not there, with the reason; sorted.
  std::vector<std::pair<std::uint32_t, std::string>> refused_;
};

}  // namespace m2l
