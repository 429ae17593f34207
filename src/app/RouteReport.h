#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace m2l {

// What became of one input of a window route.
struct RouteFile {
  std::string input;   // the path as dropped or chosen (the system's bytes)
  std::string output;  // the file written; empty when nothing was
  std::string why;     // UTF-8: why nothing was written; empty when written
};

// The error that ended a route: the system's message, the file it is about
// and the system's reason (UTF-8, may be empty).
struct RouteError {
  std::string message;
  std::string file;
  std::string reason;
};

// The error as a route reports it: its message and, for our own errors,
// their reason (translated where it is one of ours).
RouteError ErrorAbout(const std::string& file, const std::exception& error);

// What one route of the window did, for the status line and the list of
// its files.
struct RouteReport {
  std::vector<RouteFile> files;
  std::size_t converted = 0;
  std::size_t skipped = 0;
  std::optional<RouteError> error;
};

// The status line before any route: what the window takes.
std::string IdleStatusText();
// The status line while a route runs: "変換中 12 / 500 件".
std::string ProgressText(std::size_t done, std::size_t total);
// The status line after a route: "変換 3 件、スキップ 1 件", with the
// error's end when one stopped it.
std::string StatusText(const RouteReport& report);
// The box's detail under the error's message: which file, and why (each
// line left out when it is not known).
std::string ErrorDetail(const RouteError& error);

}  // namespace m2l
