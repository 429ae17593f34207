// The Debian package that scripts/package makes: what it holds and declares,
// what lintian says of it, and its rci2prc run from a scratch root.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "FormTestSupport.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

// The build folder, where scripts/package puts the package made from it;
// M2L_PACKAGE_DIR overrides it.
std::optional<fs::path> FindPackage() {
  const char* set = std::getenv("M2L_PACKAGE_DIR");
  const fs::path dir = set && *set ? fs::path(set) : fs::path(M2L_PACKAGE_DIR);
  if (!fs::is_directory(dir)) return std::nullopt;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("mirel2lekto_") && name.ends_with(".deb")) return entry.path();
  }
  return std::nullopt;
}

std::string Quoted(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command's standard output, and whether it ended with status 0.
std::pair<bool, std::string> Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {false, ""};
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, output};
}

// Every case needs the built package, and skips without one; the unpacked
// cases run its programs from a scratch root.
class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    found_ = FindPackage();
    if (!found_) GTEST_SKIP() << "no package built (scripts/package)";
  }

  const fs::path& Package() const { return *found_; }
  // Unpacks the package into scratch_ and sets *root to where its usr/ is.
  void Unpack(fs::path* root) {
    *root = scratch_.Path() / "root";
    ASSERT_TRUE(
        Capture("dpkg-deb -x " + Quoted(Package().string()) + " " + Quoted(root->string())).first);
  }

  ScratchDir scratch_;

 private:
  std::optional<fs::path> found_;
};

TEST_F(PackageTest, HoldsBothProgramsAndTheirFilesAndDeclaresItsDependencies) {
  auto [listed, contents] = Capture("dpkg-deb -c " + Quoted(Package().string()));
  ASSERT_TRUE(listed);
  for (const char* file :
       {"./usr/bin/mirel2lekto", "./usr/bin/rci2prc",
        "./usr/share/applications/mirel2lekto.desktop", "./usr/share/mime/packages/mirel2lekto.xml",
        "./usr/share/icons/hicolor/48x48/apps/mirel2lekto.png", "./usr/share/man/man1/rci2prc.1.gz",
        "./usr/share/man/man1/mirel2lekto.1.gz", "./usr/share/man/ja/man1/rci2prc.1.gz",
        "./usr/share/man/ja/man1/mirel2lekto.1.gz",
        "./usr/share/locale/ja/LC_MESSAGES/mirel2lekto.mo", "./usr/share/doc/mirel2lekto/copyright",
        "./usr/share/bash-completion/completions/rci2prc",
        "./usr/share/doc/mirel2lekto/changelog.gz"}) {
    EXPECT_NE(contents.find(std::string(file) + "\n"), std::string::npos) << file;
  }

  // Tells the installed window program from a build tree.
  EXPECT_NE(contents.find("./usr/share/mirel2lekto/installed\n"), std::string::npos);

  auto [read, depends] = Capture("dpkg-deb -f " + Quoted(Package().string()) + " Depends");
  ASSERT_TRUE(read);
  // The libraries as dpkg-shlibdeps finds them, and what the window needs
  // without linking it.
  for (const char* dependency : {"fonts-ipafont-gothic", "qt6-translations-l10n", "libqt6widgets6",
                                 "libjpeg62-turbo", "libzip4", "libnettle8", "libstdc++6"}) {
    EXPECT_NE(depends.find(dependency), std::string::npos) << dependency;
  }
}

// Debian's own checks of a package: the copyright file, the changelog, the
// compressed man pages, the hardening of the programs and more.
TEST_F(PackageTest, LintianReportsNoErrorOrWarning) {
  if (!Capture("command -v lintian").first)
    GTEST_SKIP() << "lintian is not installed (scripts/deps)";

  auto [clean, report] =
      Capture("lintian --fail-on error,warning " + Quoted(Package().string()) + " 2>&1");
  EXPECT_TRUE(clean) << report;
  for (std::size_t at = 0; at < report.size();) {
    std::size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(at, end - at);
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    at = end + 1;
  }
}

TEST_F(PackageTest, UnpackedRci2prcConvertsARecipe) {
  fs::path root;
  ASSERT_NO_FATAL_FAILURE(Unpack(&root));

  const std::string recipe = scratch_.Write("curry.rci", RecipeFile("カレーライス"));
  auto [converted, output] =
      Capture("SOURCE_DATE_EPOCH=" + std::to_string(kTestEpoch) + " " +
              Quoted((root / "usr/bin/rci2prc").string()) + " -q " + Quoted(recipe) + " 2>&1");
  EXPECT_TRUE(converted) << output;
  EXPECT_EQ(FileBytes(scratch_.Path() / "curry.prc"), ExpectedDatabase(recipe, true));
}

// Installed, both programs find their catalogue under share/locale.
TEST_F(PackageTest, UnpackedProgramsSpeakJapaneseUnderAJapaneseLocale) {
  fs::path root;
  ASSERT_NO_FATAL_FAILURE(Unpack(&root));
  for (const char* program : {"rci2prc", "mirel2lekto"}) {
    auto [shown, usage] =
        Capture("env -u LC_ALL -u LANGUAGE LANG=ja_JP.UTF-8 LOCPATH=" + Quoted(M2L_TEST_LOCALES) +
                " " + Quoted((root / "usr/bin" / program).string()) + " --help");
    EXPECT_TRUE(shown) << program;
    EXPECT_TRUE(usage.starts_with(std::string("使い方: ") + program)) << usage;
  }
}

// The packaged window program is installed: run by whoever (root too, as the
// tests run here), it keeps its settings in the configuration folder and
// never beside itself in usr/bin.
TEST_F(PackageTest, UnpackedMirel2lektoKeepsItsSettingsInTheConfigFolder) {
  fs::path root;
  ASSERT_NO_FATAL_FAILURE(Unpack(&root));
  const fs::path home = scratch_.Path() / "home";
  fs::create_directories(home);

  const std::string recipe = scratch_.Write("curry.rci", RecipeFile("カレーライス"));
  auto [converted, output] =
      Capture("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME=" + Quoted(home.string()) +
              " SOURCE_DATE_EPOCH=" + std::to_string(kTestEpoch) + " " +
              Quoted((root / "usr/bin/mirel2lekto").string()) + " " + Quoted(recipe) + " 2>&1");
  EXPECT_TRUE(converted) << output;
  EXPECT_EQ(output, "");
  EXPECT_EQ(FileBytes(scratch_.Path() / "curry.prc"), ExpectedDatabase(recipe, true));
  EXPECT_EQ(FileBytes(home / ".config/mirel2lekto/mirel2lekto.ini"),
            "[Setting]\nPath=" + home.string() + "/\nCompressed=1\nFormat=prc\n");
  EXPECT_FALSE(fs::exists(root / "usr/bin/mirel2lekto.ini"));
}

}  // namespace
}  // namespace m2l::test
