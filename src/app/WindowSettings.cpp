/*
 * Loads and saves the window's choices in one section of a settings file, with defaults where it
 * cannot be used. A refused file, met in Load or in Save, sets refused_, and from then on Save
 * returns at once, so the file keeps its contents. When the location has no settings file, Load
 * logs the unusable setting and Save does nothing.
 */
#include "app/WindowSettings.h"

#include <ostream>

#include "app/CommandLineRoute.h"
#include "platform/AsciiCase.h"
#include "platform/MessageLine.h"
#include "platform/ProfileFile.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr char kSettingsSection[] = "Setting";
constexpr char kPathKey[] = "Path";
constexpr char kCompressedKey[] = "Compressed";
constexpr char kFormatKey[] = "Format";
// The formats the window offers besides the default.
constexpr std::string_view kOtherFormat = "epub";

constexpr const char* kRefusedMessage =
    TrNoop("settings file not read; the defaults hold and it is kept");
constexpr const char* kNotKeptMessage =
    TrNoop("not an absolute path, ignored; the settings are not kept");

}  // namespace

const OutputFormat& FormatOfSetting(const std::optional<std::string>& value) {
  // "EPUB" and "epub" both match; a missing or unknown value gives the default format instead of
  // an error.
  if (value && EqualsIgnoringAsciiCase(*value, kOtherFormat))
    return *FindOutputFormat(kOtherFormat);
  return DefaultOutputFormat();
}

SettingsStore::SettingsStore(SettingsLocation location, std::ostream& log)
    : location_(std::move(location)), log_(log) {}

void SettingsStore::ReportRefused(const std::string& reason) {
  refused_ = true;
  log_ << FileLine(kProgramName, location_.settings_file, Tr(kRefusedMessage), reason) << '\n'
       << std::flush;
}

WindowSettings SettingsStore::Load() {
  if (location_.settings_file.empty()) {
    log_ << FileLine(kProgramName, location_.unusable_setting, Tr(kNotKeptMessage), {}) << '\n'
         << std::flush;
    return {location_.default_output_folder, true};
  }
  const ProfileFile file(location_.settings_file);
  if (file.State() == ProfileState::kRefused) {
    ReportRefused(file.RefusedReason());
    return {location_.default_output_folder};
  }
  // Any number but 0 counts as compressed: 2 loads as true, and Save later writes it back as "1".
  return {file.ReadString(kSettingsSection, kPathKey, location_.default_output_folder),
          file.ReadInteger(kSettingsSection, kCompressedKey, 1) != 0,
          &FormatOfSetting(file.ReadString(kSettingsSection, kFormatKey))};
}

void SettingsStore::Save(const WindowSettings& settings) {
  if (refused_ || location_.settings_file.empty()) return;
  ProfileFile file(location_.settings_file);
  // The file is opened afresh here, so it can be refused now even though Load accepted it; that is
  // logged and nothing is written.
  if (file.State() == ProfileState::kRefused) return ReportRefused(file.RefusedReason());
  file.WriteString(kSettingsSection, kPathKey, settings.output_folder);
  file.WriteString(kSettingsSection, kCompressedKey, settings.compressed ? "1" : "0");
  file.WriteString(kSettingsSection, kFormatKey, settings.format->name);
  file.UpdateFile();
}

}  // namespace m2l
