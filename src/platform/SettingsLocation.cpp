/*
 * Works out where the window program's settings file and default output folder lie, and which
 * folder is the user's desktop. UserFoldersFromEnvironment reduces the environment to absolute
 * folders or empty strings, and FindSettingsLocation and DesktopFolder choose from that result,
 * taking an empty string as "none". Whether the program counts as installed is passed in as a
 * flag, so the choice itself reads no marker. No state is kept between calls.
 */
#include "platform/SettingsLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Paths.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

// An unset variable and an empty one both come back as "", so callers need only one test.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == kPathDelimiter; }

// The home folder, or the current folder when there is none; ends with "/".
std::string HomeOrCurrentFolder(const UserFolders& user) {
  if (!user.home.empty()) return WithFinalDelimiter(user.home);
  // The error_code overload does not throw when the current folder is gone; "./" then stands in
  // for it.
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? "./" : WithFinalDelimiter(current.string());
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
  UserFolders user;
  user.home = Environment("HOME");
  // The account's folder is asked for only when HOME is unset or empty; a relative HOME does not
  // fall back to it.
  if (user.home.empty()) {
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) {
      user.home = account->pw_dir;
    }
  }
  // Moves a relative HOME aside and leaves home empty. This has to come before the config_home
  // fallback, which would otherwise build a relative path from it.
  if (!IsAbsolute(user.home)) user.relative_home = std::exchange(user.home, {});
  user.config_home = Environment("XDG_CONFIG_HOME");
  if (!IsAbsolute(user.config_home)) {
    user.config_home = user.home.empty() ? "" : WithFinalDelimiter(user.home) + ".config";
  }
  return user;
}

std::string ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    throw Exception(Format(Tr("cannot find the program's own path: %s"), {error.message()}));
  return path.string();
}

std::string SettingsFileBeside(const std::string& executable) {
  return ReplaceExtension(executable, ".ini");
}

bool IsInstalled(const std::string& executable, const std::string& marker) {
  struct stat info {};
  return ::stat((FolderWithDelimiter(executable) + marker).c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

SettingsLocation FindSettingsLocation(const std::string& executable, const UserFolders& user,
                                      bool installed) {
  if (!installed) return {SettingsFileBeside(executable), FolderWithDelimiter(executable), {}};
  if (user.config_home.empty())
    return {{}, HomeOrCurrentFolder(user), "HOME=" + user.relative_home};
  return {WithFinalDelimiter(user.config_home) + "mirel2lekto/mirel2lekto.ini",
          HomeOrCurrentFolder(user),
          {}};
}

std::optional<std::string> DesktopDirFromUserDirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  std::optional<std::string> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a last newline the rest is one line; npos + 1 would wrap to 0 and the loop would
    // never end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    while (!value.empty() &&
           (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
      value.remove_suffix(1);
    }
    // The file's own format: one double-quoted value, "$HOME/..." or absolute.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME/") || value == "$HOME") {
      if (home.empty()) continue;  // no home folder to put in
      // Drops the five characters of "$HOME" and keeps the slash: with home "/home/u",
      // "$HOME/Desk" gives "/home/u/Desk". A later usable line replaces an earlier one, while an
      // unusable one leaves it standing.
      found = home + std::string(value.substr(5));
    } else if (value.starts_with("/")) {
      found = std::string(value);
    }
  }
  return found;
}

std::string DesktopFolder(const UserFolders& user) {
  // The file is a few lines; a larger one is not read beyond that.
  constexpr std::size_t kMaxUserDirsSize = 64 * 1024;
  if (user.config_home.empty()) return HomeOrCurrentFolder(user);
  const FileRead dirs =
      ReadFileToMemory(WithFinalDelimiter(user.config_home) + "user-dirs.dirs", kMaxUserDirsSize);
  const std::string& text = dirs.bytes;
  // Trailing slashes go because the value brings its own; a home of "/" stays whole.
  std::string home = user.home;
  while (home.size() > 1 && home.back() == kPathDelimiter) home.pop_back();
  if (auto desktop = DesktopDirFromUserDirs(text, home)) {
    struct stat info {};
    if (::stat(desktop->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return WithFinalDelimiter(*desktop);
    }
  }
  return HomeOrCurrentFolder(user);
}

}  // namespace m2l
