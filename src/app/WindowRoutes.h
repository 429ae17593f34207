#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/RouteReport.h"
#include "convert/OutputFormat.h"
#include "platform/Clock.h"

namespace m2l {

class ThreadPool;

// The window's choices as a route takes them when it starts.
struct RouteChoices {
  std::string output_folder;  // a plain prefix of every output path
  bool use_compression = true;
  const OutputFormat* format = &DefaultOutputFormat();
};

// Told of a route's course, on the thread that runs it.
struct RouteObserver {
  // done of total inputs have been handled.
  std::function<void(std::size_t done, std::size_t total)> advanced;
  // An input is about to be loaded.
  std::function<void(const std::string& input)> before_file;
};

// The drop route: the dropped paths in drop order. A recipe file (by its
// name) is loaded and written into the output folder in the chosen format;
// one that is not a recipe file or is damaged is skipped and listed with
// why, as is a path whose name is no recipe file's. The first error (a
// file that cannot be opened, an output that cannot be written) ends the
// route: it is the report's error, and the outputs already written stay.
// Between files the route ends once stop is set. No output replaces one of
// the dropped files. The work of a long document or a book is split on the
// pool when one is given.
RouteReport RunDropRoute(const std::vector<std::string>& paths, const RouteChoices& choices,
                         const Clock& clock, const std::atomic<bool>& stop,
                         const RouteObserver& observer, ThreadPool* pool = nullptr);

// The recipe button's route for the chosen file, whatever its extension: a
// file that does not load ends in the error "読み込みに失敗しました。" with
// why as its reason.
RouteReport RunChosenFileRoute(const std::string& path, const RouteChoices& choices,
                               const Clock& clock, const RouteObserver& observer,
                               ThreadPool* pool = nullptr);

}  // namespace m2l
