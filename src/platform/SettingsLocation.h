#pragma once

#include <string>

namespace m2l {

// Where the window program keeps its settings file, and the output folder it
// uses when the file gives none.
struct SettingsLocation {
  std::string settings_file;
  std::string default_output_folder;  // ends with "/"
};

// The folders of the user's environment that the settings may live in.
struct UserFolders {
  std::string config_home;  // $XDG_CONFIG_HOME, or $HOME/.config
  std::string home;         // $HOME, or the home folder of the user's account
};

// The user's folders as the environment gives them: XDG_CONFIG_HOME counts
// only when it is an absolute path.
UserFolders UserFoldersFromEnvironment();

// The program's own full path (from /proc/self/exe); raises Exception when
// the system does not tell it.
std::string ExecutablePath();

// The executable's path with its extension replaced by ".ini" (a name without
// one gets ".ini" appended).
std::string SettingsFileBeside(const std::string& executable);

// Beside the executable, with the executable's folder as default output
// folder, when that folder is writable (a build tree, a copy of the program
// in a folder of one's own). Otherwise, for an installed program, in
// <config_home>/mirel2lekto/mirel2lekto.ini with the home folder as default
// output folder.
SettingsLocation FindSettingsLocation(const std::string& executable, const UserFolders& user);

}  // namespace m2l
