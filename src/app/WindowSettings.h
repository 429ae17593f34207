#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "convert/OutputFormat.h"
#include "platform/SettingsLocation.h"

namespace m2l {

// What the settings file keeps between runs.
struct WindowSettings {
  std::string output_folder;
  bool compressed = true;
  const OutputFormat* format = &DefaultOutputFormat();
};

// The format a "Format" value names: "epub" in any letter case is EPUB;
// anything else, and no value, is PalmDoc, so that files written before the
// key existed keep their meaning.
const OutputFormat& FormatOfSetting(const std::optional<std::string>& value);

// The window program's settings file, section "Setting", keys "Path",
// "Compressed" and "Format": read once at start-up, written once at exit. Needs no window
// and no Qt, so that the command-line route without a screen uses it as it
// stands.
class SettingsStore {
 public:
  // log receives the one line about a settings file that is refused.
  SettingsStore(SettingsLocation location, std::ostream& log);

  // The settings, or the defaults (the default output folder, compressed,
  // PalmDoc) for what the file lacks. A file that is refused (not a regular file,
  // larger than 64 KB, unreadable) is not read: the defaults hold, one line
  // goes to log, and Save leaves the file alone. Without a settings file
  // (SettingsLocation::unusable_setting says why) the defaults hold, one
  // line says why, and Save writes nothing.
  WindowSettings Load();

  // Writes the three keys, keeping the file's other lines (read anew, so that
  // hand edits made meanwhile stay). Raises EProfileWriteError when the file
  // cannot be written, and Exception for a folder holding CR or LF; the old
  // file is then left as it was. A refused file is neither read nor written.
  void Save(const WindowSettings& settings);

 private:
  void ReportRefused(const std::string& reason);

  SettingsLocation location_;
  std::ostream& log_;
  bool refused_ = false;
};

}  // namespace m2l
