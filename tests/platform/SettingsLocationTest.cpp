/*
 * Checks where the program keeps its settings file and where its output goes by default, given the
 * executable's path, the user's folders and whether the copy is installed.
 * UserFoldersFromEnvironment turns HOME and XDG_CONFIG_HOME into a UserFolders, and
 * FindSettingsLocation combines one of those with the executable's path and an installed flag, the
 * question that IsInstalled answers from a marker file. DesktopFolder works from a UserFolders
 * too. The path rules are tested with tables of plain strings, while the marker and desktop tests
 * build real folders in a scratch directory, where each step relies on what the earlier ones left
 * there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/SettingsLocation.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

// Only a dot in the last path component starts an extension. The one in "/opt/m.d/prog" belongs to
// a folder, so ".ini" is added after "prog" and the folder's name stays whole.
TEST(SettingsLocationTest, SettingsFileReplacesTheExtension) {
  EXPECT_EQ(SettingsFileBeside("/opt/m/mirel2lekto"), "/opt/m/mirel2lekto.ini");
  EXPECT_EQ(SettingsFileBeside("/opt/m/prog.bin"), "/opt/m/prog.ini");
  EXPECT_EQ(SettingsFileBeside("/opt/m.d/prog"), "/opt/m.d/prog.ini");
}

TEST(SettingsLocationTest, InstalledInTheConfigFolderWhoeverRunsItElseBesideTheProgram) {
  const UserFolders user{"/cfg", "/home/me"};
  const struct {
    const char* name;
    const char* executable;
    bool installed;
    const char* settings_file;
    const char* default_output_folder;
  } cases[] = {
      {"installed", "/usr/bin/mirel2lekto", true, "/cfg/mirel2lekto/mirel2lekto.ini", "/home/me/"},
      {"installed in a folder of one's own", "/home/me/.local/bin/mirel2lekto", true,
       "/cfg/mirel2lekto/mirel2lekto.ini", "/home/me/"},
      {"a build tree", "/src/m/build/bin/mirel2lekto", false, "/src/m/build/bin/mirel2lekto.ini",
       "/src/m/build/bin/"},
      // Not writable, and still beside: only the install step makes a copy
      // "installed".
      {"a copy in a closed folder", "/usr/bin/mirel2lekto", false, "/usr/bin/mirel2lekto.ini",
       "/usr/bin/"},
  };
  for (const auto& c : cases) {
    // The flag is an argument, so the same /usr/bin/mirel2lekto can be asked about both ways: true
    // gives /cfg/mirel2lekto/mirel2lekto.ini, false gives /usr/bin/mirel2lekto.ini. The output
    // folder is expected with its final slash.
    const SettingsLocation location = FindSettingsLocation(c.executable, user, c.installed);
    EXPECT_EQ(location.settings_file, c.settings_file) << c.name;
    EXPECT_EQ(location.default_output_folder, c.default_output_folder) << c.name;
  }
}

TEST(SettingsLocationTest, InstalledMeansTheMarkerBesideTheProgramsData) {
  const test::ScratchDir folder;
  const fs::path& scratch = folder.Path();
  fs::create_directories(scratch / "prefix/bin");
  const std::string exe = (scratch / "prefix/bin/mirel2lekto").string();
  EXPECT_FALSE(IsInstalled(exe));
  // Makes "installed" itself a folder, and with it the share/mirel2lekto above it.
  fs::create_directories(scratch / "prefix/share/mirel2lekto/installed");
  EXPECT_FALSE(IsInstalled(exe)) << "a folder is no marker";
  // Removes only the last, empty folder. Its parent stays, so the next line can write a regular
  // file of the same name there.
  fs::remove(scratch / "prefix/share/mirel2lekto/installed");
  test::WriteFileBytes(scratch / "prefix/share/mirel2lekto/installed", "x\n");
  EXPECT_TRUE(IsInstalled(exe));
  // The build gives the marker's place for its own install layout.
  EXPECT_FALSE(IsInstalled(exe, "../lib/mirel2lekto/installed"));
}

TEST(SettingsLocationTest, DesktopFolderFromTheUserDirsFileElseHome) {
  const struct {
    const char* name;
    const char* text;
    // nullopt means the text names no usable desktop. A value counts only in double quotes and
    // when it is absolute or begins with $HOME; leading spaces and a CR at the line's end do no
    // harm.
    std::optional<std::string> desktop;
  } cases[] = {
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/me/Desktop"},
      {"absolute, among others",
       "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n  XDG_DESKTOP_DIR=\"/srv/desk\"\r\n",
       "/srv/desk"},
      {"the last one counts", "XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n",
       "/home/me/b"},
      {"home itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/me"},
      {"unquoted", "XDG_DESKTOP_DIR=$HOME/Desktop\n", std::nullopt},
      {"relative", "XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt},
      {"none", "XDG_MUSIC_DIR=\"$HOME/m\"\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopDirFromUserDirs(c.text, "/home/me"), c.desktop) << c.name;
  }

  const test::ScratchDir folder;
  const fs::path& scratch = folder.Path();
  fs::create_directories(scratch / "cfg");
  // Neither the home folder nor user-dirs.dirs exists yet, so the first check below also shows
  // that the home folder is returned without having to exist.
  const UserFolders user{(scratch / "cfg").string(), (scratch / "home").string()};
  EXPECT_EQ(DesktopFolder(user), user.home + "/") << "no user-dirs.dirs";
  test::WriteFileBytes(scratch / "cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n");
  EXPECT_EQ(DesktopFolder(user), user.home + "/") << "a desktop folder that does not exist";
  // Creates the home folder along with the desktop, so the unchanged user-dirs.dirs now names a
  // folder that exists and the answer switches from the home folder to the desktop.
  fs::create_directories(scratch / "home/デスクトップ");
  EXPECT_EQ(DesktopFolder(user), user.home + "/デスクトップ/");

  // Without a home folder (a relative HOME), "$HOME/..." names nothing, and
  // the current folder stands in for the home folder.
  EXPECT_EQ(DesktopDirFromUserDirs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""), std::nullopt);
  const std::string current = fs::current_path().string() + "/";
  // The config folder still holds the "$HOME/..." line written above, so this call meets a desktop
  // entry it cannot expand. The next call has no config folder to read from, and both end at the
  // current folder.
  EXPECT_EQ(DesktopFolder({(scratch / "cfg").string(), {}, "rel"}), current);
  EXPECT_EQ(DesktopFolder({{}, {}, "rel"}), current);
}

// A relative HOME or XDG_CONFIG_HOME would name a folder below wherever the
// program was started: neither counts.
TEST(SettingsLocationTest, ConfigHomeAndHomeFollowTheXdgRules) {
  const struct {
    const char* home;
    const char* xdg;
    const char* config_home;
    const char* user_home;
    // Holds a HOME value that was turned down for being relative, and is empty when HOME is
    // usable. Exactly one of user_home and relative_home is set in each row.
    const char* relative_home;
  } cases[] = {
      {"/home/me", nullptr, "/home/me/.config", "/home/me", ""},
      {"/home/me", "", "/home/me/.config", "/home/me", ""},
      {"/home/me", "relative/cfg", "/home/me/.config", "/home/me", ""},
      {"/home/me", "/xdg/cfg", "/xdg/cfg", "/home/me", ""},
      {"relhome", nullptr, "", "", "relhome"},
      {"relhome", "relative/cfg", "", "", "relhome"},
      {"relhome", "/xdg/cfg", "/xdg/cfg", "", "relhome"},
      {"./home/me", nullptr, "", "", "./home/me"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " " + (c.xdg ? c.xdg : "(unset)"));
    // A null xdg is the unset case. Unset, empty and relative values all lead to $HOME/.config,
    // provided HOME is absolute. Both guards are named variables so that they live until the
    // environment has been read.
    const test::ScopedEnv home("HOME", c.home);
    const test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    const UserFolders user = UserFoldersFromEnvironment();
    EXPECT_EQ(user.config_home, c.config_home);
    EXPECT_EQ(user.home, c.user_home);
    EXPECT_EQ(user.relative_home, c.relative_home);
  }
}

// An installed program with no configuration folder keeps no settings and
// says which setting left it none; without a home folder its outputs go to
// the current folder.
TEST(SettingsLocationTest, InstalledWithARelativeHomeKeepsNoSettings) {
  const std::string current = fs::current_path().string() + "/";
  const struct {
    const char* name;
    UserFolders user;
    const char* settings_file;
    std::string default_output_folder;
    // Written as NAME=value, and filled only when no settings file can be placed. In the second
    // row HOME is just as relative, but XDG_CONFIG_HOME supplies a folder, so there is nothing to
    // report.
    const char* unusable_setting;
  } cases[] = {
      {"relative HOME", {{}, {}, "relhome"}, "", current, "HOME=relhome"},
      {"relative HOME, absolute XDG_CONFIG_HOME",
       {"/xdg", {}, "relhome"},
       "/xdg/mirel2lekto/mirel2lekto.ini",
       current,
       ""},
  };
  for (const auto& c : cases) {
    const SettingsLocation location = FindSettingsLocation("/usr/bin/mirel2lekto", c.user, true);
    EXPECT_EQ(location.settings_file, c.settings_file) << c.name;
    EXPECT_EQ(location.default_output_folder, c.default_output_folder) << c.name;
    EXPECT_EQ(location.unusable_setting, c.unusable_setting) << c.name;
  }
  // A copy that is not installed keeps them beside itself whatever HOME is.
  const SettingsLocation beside =
      FindSettingsLocation("/opt/m/mirel2lekto", {{}, {}, "relhome"}, false);
  EXPECT_EQ(beside.settings_file, "/opt/m/mirel2lekto.ini");
  EXPECT_EQ(beside.default_output_folder, "/opt/m/");
}

TEST(SettingsLocationTest, ExecutablePathIsThisProgram) {
  std::string exe = ExecutablePath();
  EXPECT_TRUE(exe.starts_with("/"));
  // Compares the files themselves rather than the spelling of their paths, since /proc/self/exe is
  // a symbolic link to the running program.
  EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
}

}  // namespace
}  // namespace m2l
