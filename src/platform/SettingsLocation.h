#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace m2l {

// Where the window program keeps its settings file, and the output folder it
// uses when the file gives none.
struct SettingsLocation {
  std::string settings_file;          // empty: the settings are not kept
  std::string default_output_folder;  // ends with "/"
  // Why there is no settings file: the setting that leaves none ("HOME=x").
  std::string unusable_setting = {};
};

// The folders of the user's environment that the settings may live in. A
// relative path names a folder that changes with the current folder, so it
// counts as none.
struct UserFolders {
  std::string config_home;  // $XDG_CONFIG_HOME, or $HOME/.config; empty when neither is absolute
  std::string home;         // $HOME, or the home folder of the user's account; empty when
                            // HOME is relative
  std::string relative_home = {};  // that relative HOME, which is not used
};

// The file that the install step puts beside the program's other installed
// data, relative to the program's folder (the build gives the place for its
// install layout); a build tree or a copy of the program elsewhere lacks it.
inline constexpr char kInstalledMarker[] = "../share/mirel2lekto/installed";

// The user's folders as the environment gives them: HOME and
// XDG_CONFIG_HOME count only when they are absolute paths.
UserFolders UserFoldersFromEnvironment();

// The program's own full path (from /proc/self/exe); raises Exception when
// the system does not tell it.
std::string ExecutablePath();

// The executable's path with its extension replaced by ".ini" (a name without
// one gets ".ini" appended).
std::string SettingsFileBeside(const std::string& executable);

// True when the installed marker (marker, relative to the executable's
// folder) exists: the program was installed (the package, or cmake --install
// with any prefix or DESTDIR).
bool IsInstalled(const std::string& executable, const std::string& marker = kInstalledMarker);

// For an installed program, whoever runs it (root too):
// <config_home>/mirel2lekto/mirel2lekto.ini with the home folder as default
// output folder; without a config_home (a relative HOME) no settings file,
// and without a home folder the current folder as default output folder.
// For any other copy (a build tree, a portable copy): beside the executable,
// with the executable's folder as default output folder.
SettingsLocation FindSettingsLocation(const std::string& executable, const UserFolders& user,
                                      bool installed);

// The user's desktop folder: XDG_DESKTOP_DIR of <config_home>/user-dirs.dirs
// ("$HOME/..." or an absolute path), when that folder exists; else the home
// folder, or the current folder without one. Ends with "/".
std::string DesktopFolder(const UserFolders& user);

// XDG_DESKTOP_DIR's value in the text of a user-dirs.dirs file, with $HOME
// replaced; nullopt when the file does not set it to "$HOME/..." (with a
// home folder) or an absolute path.
std::optional<std::string> DesktopDirFromUserDirs(std::string_view text, const std::string& home);

}  // namespace m2l
