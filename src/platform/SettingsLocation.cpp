/*
 * Picks the settings file, either beside the executable or under the user's configuration folder,
 * and the folder where output goes by default. The environment is read into a UserFolders value
 * that the later functions take as an argument, so they don't consult the variables themselves.
 * Its folders may come with or without a trailing "/", since WithDelimiter is applied before a
 * name is appended.
 */
#include "platform/SettingsLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr char kDelimiter = '/';

// An empty folder becomes "/", so an unknown home ends up as the root folder.
std::string WithDelimiter(std::string folder) {
  if (folder.empty() || folder.back() != kDelimiter) folder += kDelimiter;
  return folder;
}

// Keeps the final "/". A bare file name gives an empty string, which makes a name appended to it
// relative to the current directory.
std::string FolderOf(const std::string& path) {
  std::size_t last = path.rfind(kDelimiter);
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
  UserFolders user;
  user.home = Environment("HOME");
  if (user.home.empty()) {
    // getpwuid returns storage that a later call may overwrite, so the folder is copied at once.
    // Without an account entry home stays empty.
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) {
      user.home = account->pw_dir;
    }
  }
  user.config_home = Environment("XDG_CONFIG_HOME");
  if (user.config_home.empty() || user.config_home.front() != kDelimiter) {
    user.config_home = WithDelimiter(user.home) + ".config";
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
  std::size_t name_start = executable.rfind(kDelimiter);
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  // The last dot may belong to a folder, hence the test against name_start: "/opt/app.d/tool"
  // becomes "/opt/app.d/tool.ini", while "/opt/tool.bin" becomes "/opt/tool.ini".
  std::size_t dot = executable.rfind('.');
  std::string base =
      dot != std::string::npos && dot >= name_start ? executable.substr(0, dot) : executable;
  return base + ".ini";
}

bool IsInstalled(const std::string& executable, const std::string& marker) {
  struct stat info {};
  return ::stat((FolderOf(executable) + marker).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

SettingsLocation FindSettingsLocation(const std::string& executable, const UserFolders& user,
                                      bool installed) {
  if (!installed) return {SettingsFileBeside(executable), FolderOf(executable)};
  return {WithDelimiter(user.config_home) + "mirel2lekto/mirel2lekto.ini",
          WithDelimiter(user.home)};
}

std::optional<std::string> DesktopDirFromUserDirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  // The scan runs on after a match, so the last usable assignment wins; a malformed later one
  // leaves the earlier value standing.
  std::optional<std::string> found;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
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
      // Dropping five characters removes "$HOME" but keeps the slash: with home "/home/u",
      // "$HOME/Desktop" gives "/home/u/Desktop".
      found = home + std::string(value.substr(5));
    } else if (value.starts_with("/")) {
      found = std::string(value);
    }
  }
  return found;
}

std::string DesktopFolder(const UserFolders& user) {
  std::string text;
  const std::string dirs = WithDelimiter(user.config_home) + "user-dirs.dirs";
  struct stat dirs_info {};
  // The type is checked before opening because fopen on a FIFO would block until a writer appears.
  std::FILE* file = ::stat(dirs.c_str(), &dirs_info) == 0 && S_ISREG(dirs_info.st_mode)
                        ? std::fopen(dirs.c_str(), "re")
                        : nullptr;
  if (file) {
    // The file is a few lines; a larger one is not read beyond that.
    char buffer[4096];
    std::size_t n = 0;
    while (text.size() < 65536 && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, n);
    }
    std::fclose(file);
  }
  std::string home = user.home;
  while (home.size() > 1 && home.back() == kDelimiter) home.pop_back();
  // Without a readable file the text is empty, which yields nullopt and so the home folder.
  if (auto desktop = DesktopDirFromUserDirs(text, home)) {
    struct stat info {};
    if (::stat(desktop->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return WithDelimiter(*desktop);
    }
  }
  return WithDelimiter(user.home);
}

}  // namespace m2l
