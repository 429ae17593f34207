#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/SettingsLocation.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

TEST(SettingsLocationTest, SettingsFileReplacesTheExtension) {
  EXPECT_EQ(SettingsFileBeside("/opt/m/mirel2lekto"), "/opt/m/mirel2lekto.ini");
  EXPECT_EQ(SettingsFileBeside("/opt/m/prog.bin"), "/opt/m/prog.ini");
  EXPECT_EQ(SettingsFileBeside("/opt/m.d/prog"), "/opt/m.d/prog.ini");
}

TEST(SettingsLocationTest, BesideAWritableExecutableElseInTheConfigFolder) {
  fs::path scratch = fs::temp_directory_path() / ("m2l-location-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const std::string exe = (scratch / "mirel2lekto").string();
  const UserFolders user{"/cfg", "/home/me"};

  SettingsLocation own = FindSettingsLocation(exe, user);
  EXPECT_EQ(own.settings_file, exe + ".ini");
  EXPECT_EQ(own.default_output_folder, scratch.string() + "/");

  // A folder the user cannot write, as /usr/bin is for an installed program;
  // /proc/self/ is one that root cannot write either.
  SettingsLocation installed = FindSettingsLocation("/proc/self/mirel2lekto", user);
  EXPECT_EQ(installed.settings_file, "/cfg/mirel2lekto/mirel2lekto.ini");
  EXPECT_EQ(installed.default_output_folder, "/home/me/");
  fs::remove_all(scratch);
}

TEST(SettingsLocationTest, ConfigHomeFollowsTheXdgRules) {
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  std::string config = saved_config ? saved_config : "";
  std::string home = saved_home ? saved_home : "";

  setenv("HOME", "/home/me", 1);
  const struct {
    const char* xdg;
    const char* config_home;
  } cases[] = {{nullptr, "/home/me/.config"},
               {"", "/home/me/.config"},
               {"relative/cfg", "/home/me/.config"},
               {"/xdg/cfg", "/xdg/cfg"}};
  for (const auto& c : cases) {
    if (c.xdg) {
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    UserFolders user = UserFoldersFromEnvironment();
    EXPECT_EQ(user.config_home, c.config_home) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(user.home, "/home/me");
  }

  if (saved_config)
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (saved_home)
    setenv("HOME", home.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(SettingsLocationTest, ExecutablePathIsThisProgram) {
  std::string exe = ExecutablePath();
  EXPECT_TRUE(exe.starts_with("/"));
  EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
}

}  // namespace
}  // namespace m2l
