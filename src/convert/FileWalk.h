#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/OutputFormat.h"
#include "convert/RunReport.h"

namespace m2l {

class ThreadPool;

// One recipe file to convert.
struct InputFile {
  // The path to open: a named file as given, or its folder PATH joined with
  // the path found inside it.
  std::string path;
  // path.substr(kept_from) is what the output keeps under -o DIR: the file
  // name of a named file, the path inside its folder PATH for a found one.
  std::uint32_t kept_from = 0;
};

// DIR with a "/" put behind it unless it ends with one.
std::string OutputPrefix(const std::string& output_dir);

// Where input's output goes: beside the input without output_dir; otherwise
// under it, keeping the input's folders inside its folder PATH. The output's
// name is the input's with the format's extension in place of its own. The
// name, and the folders it keeps under DIR, are ReadableFileName's: a code
// page 932 name from an old archive becomes readable UTF-8.
std::string OutputPathFor(const InputFile& input, const std::optional<std::string>& output_dir,
                          const OutputFormat& format = DefaultOutputFormat());

// Takes the PATHs in order. A named folder (or a link to one) is walked
// depth-first in byte order of the names, without following links to folders
// inside it; its files that pass the recipe-file test go to found, the others
// are passed over silently, and a folder that holds none is reported. A named
// file goes to found when its name passes the test and is reported as skipped
// otherwise; a named PATH that does not exist is reported as failed with the
// open error. No file is opened. Returns early once stop is set. With a
// pool, the folders' entries are read on its threads ahead of the walk
// (found is still called on this thread, in the same order).
void WalkPaths(const std::vector<std::string>& paths, RunReport& reporter,
               const std::atomic<bool>& stop, const std::function<void(InputFile)>& found,
               ThreadPool* pool = nullptr);

}  // namespace m2l
