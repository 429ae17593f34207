#include "platform/SettingsLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Errors.h"

namespace m2l {
namespace {

constexpr char kDelimiter = '/';

std::string WithDelimiter(std::string folder) {
  if (folder.empty() || folder.back() != kDelimiter) folder += kDelimiter;
  return folder;
}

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
  if (error) throw Exception("cannot find the program's own path: " + error.message());
  return path.string();
}

std::string SettingsFileBeside(const std::string& executable) {
  std::size_t name_start = executable.rfind(kDelimiter);
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  std::size_t dot = executable.rfind('.');
  std::string base =
      dot != std::string::npos && dot >= name_start ? executable.substr(0, dot) : executable;
  return base + ".ini";
}

SettingsLocation FindSettingsLocation(const std::string& executable, const UserFolders& user) {
  const std::string folder = FolderOf(executable);
  if (!folder.empty() && access(folder.c_str(), W_OK) == 0) {
    return {SettingsFileBeside(executable), folder};
  }
  return {WithDelimiter(user.config_home) + "mirel2lekto/mirel2lekto.ini",
          WithDelimiter(user.home)};
}

}  // namespace m2l
