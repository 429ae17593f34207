// The window program under a real X server: files and folders dragged from
// a second program (tests/app/DragSource.cpp), the pointer moved by
// xdotool, so that the drop comes through the X drag-and-drop protocol as a
// file manager's does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "FormTestSupport.h"
#include "XvfbServer.h"
#include "tests/support/ChildProcess.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitSeconds = 60;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class WindowDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "no xdotool (scripts/deps installs it)";
    ASSERT_TRUE(server_.Up()) << "Xvfb did not start";
    fs::create_directories(Bin());
    fs::create_directories(Out());
    fs::copy_file(M2L_BIN_DIR "/mirel2lekto", Bin() / "mirel2lekto");
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all);
  }

  // Writes a file of the scratch folder, making its folders; its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    fs::create_directories((scratch_.Path() / name).parent_path());
    return scratch_.Write(name, bytes);
  }
  fs::path Bin() const { return scratch_.Path() / "bin"; }
  fs::path Out() const { return scratch_.Path() / "out"; }
  fs::path Runtime() const { return scratch_.Path() / "runtime"; }
  std::vector<std::string> Env() const {
    return {"XDG_RUNTIME_DIR=" + Runtime().string(), kTestEpochSetting};
  }

  // xdotool's standard output, on the server's display.
  std::string XDoTool(const std::vector<std::string>& args) {
    ChildSetup setup;
    setup.unset = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
    setup.env = {"DISPLAY=" + server_.Display()};
    setup.time_limit_seconds = kWaitSeconds;
    std::vector<std::string> all{"/usr/bin/xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    const ChildResult run = RunChild(setup, all);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return run.out;
  }

  // The first visible window whose class or name matches, once it is shown.
  Geometry FindWindow(const std::string& how, const std::string& pattern) {
    std::istringstream ids(XDoTool({"search", "--sync", "--onlyvisible", how, pattern}));
    std::string id;
    ids >> id;
    std::istringstream shell(XDoTool({"getwindowgeometry", "--shell", id}));
    Geometry geometry;
    for (std::string line; std::getline(shell, line);) {
      const auto value = [&line](const char* key) {
        return line.starts_with(key) ? std::stoi(line.substr(std::string(key).size())) : -1;
      };
      if (int v = value("X="); v >= 0) geometry.x = v;
      if (int v = value("Y="); v >= 0) geometry.y = v;
      if (int v = value("WIDTH="); v >= 0) geometry.width = v;
      if (int v = value("HEIGHT="); v >= 0) geometry.height = v;
    }
    return geometry;
  }

  // Drags the paths from a second program onto the window's centre, and
  // waits until that program has seen the drop accepted.
  void DragOntoWindow(const Geometry& window, const std::vector<std::string>& paths) {
    std::vector<std::string> args{M2L_BIN_DIR "/m2l_drag_source", "20", "20"};
    for (const std::string& path : paths) args.push_back(FileUrl(path));
    ScreenProgram source(server_, args, Env());
    const Geometry from = FindWindow("--name", "^m2l drag source$");
    const std::string fx = std::to_string(from.x + from.width / 2);
    const std::string fy = std::to_string(from.y + from.height / 2);
    const std::string tx = std::to_string(window.x + window.width / 2);
    const std::string ty = std::to_string(window.y + window.height / 2);
    // The pointer moves in steps, as a hand does, so that each side of the
    // protocol sees the drag enter and move over the window.
    XDoTool({"mousemove",
             "--sync",
             fx,
             fy,
             "mousedown",
             "1",
             "sleep",
             "0.2",
             "mousemove",
             "--sync",
             std::to_string(from.x + from.width / 2 + 20),
             fy,
             "sleep",
             "0.2",
             "mousemove",
             "--sync",
             tx,
             ty,
             "sleep",
             "0.3",
             "mousemove",
             "--sync",
             std::to_string(window.x + window.width / 2 + 4),
             ty,
             "sleep",
             "0.3",
             "mouseup",
             "1"});
    EXPECT_EQ(source.Wait(kWaitSeconds), 0) << "the drag did not end";
  }

  // Waits for a file that the window writes (put in place whole).
  std::optional<std::string> AwaitOutput(const fs::path& path) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return FileBytes(path);
  }

  // What rci2prc writes with these arguments, at the tests' date.
  std::optional<std::string> Rci2prc(const std::vector<std::string>& args, const fs::path& output) {
    ChildSetup setup;
    setup.env = {kTestEpochSetting};
    std::vector<std::string> all{M2L_BIN_DIR "/rci2prc", "-q"};
    all.insert(all.end(), args.begin(), args.end());
    const ChildResult run = RunChild(setup, all);
    EXPECT_LE(run.exit_status, 1) << run.err;
    return FileBytes(output);
  }

  ScratchDir scratch_;
  XvfbServer server_;
};

TEST_F(WindowDragTest, DraggedFileAndFolderBecomeTheEpubsRci2prcWrites) {
  const std::string recipe = Put("in/x.rci", RecipeFile("肉じゃが", {.photo = true}));
  Put("in/和食/a.rci", RecipeFile("親子丼"));
  Put("in/和食/b/c.rci", RecipeFile("豚汁", {.photo = true}));
  Put("in/和食/d.rci", DamagedRecipeFile(Damage::kBadPhoto));
  const std::string folder = (scratch_.Path() / "in/和食").string();
  Put("bin/mirel2lekto.ini",
      "[Setting]\nPath=" + Out().string() + "/\nCompressed=1\nFormat=epub\n");
  ScreenProgram window(server_, {(Bin() / "mirel2lekto").string()}, Env());
  const Geometry form = FindWindow("--class", "^mirel2lekto$");
  EXPECT_EQ(form.width, 280);
  EXPECT_EQ(form.height, 132);

  DragOntoWindow(form, {recipe});
  const auto epub = AwaitOutput(Out() / "x.epub");
  ASSERT_TRUE(epub.has_value()) << "the dragged file was not converted";
  fs::create_directories(scratch_.Path() / "cli");
  EXPECT_EQ(epub, Rci2prc({"--format", "epub", "-o", (scratch_.Path() / "cli").string(), recipe},
                          scratch_.Path() / "cli/x.epub"));

  DragOntoWindow(form, {folder});
  const auto book = AwaitOutput(Out() / "和食.epub");
  ASSERT_TRUE(book.has_value()) << "the dragged folder made no book";
  const fs::path cli_book = scratch_.Path() / "cli/和食.epub";
  EXPECT_EQ(book, Rci2prc({"--format", "epub", "--book", cli_book.string(), "--title", "和食",
                           folder + "/"},
                          cli_book));
  EXPECT_FALSE(fs::exists(Out() / "x.prc"));
}

// On a screen with a device pixel ratio of 2 the window is drawn at twice
// its size, and takes drops there as anywhere.
TEST_F(WindowDragTest, AtAPixelRatioOfTwoTheWindowIsTwiceItsSizeAndTakesDrops) {
  const std::string recipe = Put("in/x.rci", RecipeFile("肉じゃが"));
  Put("bin/mirel2lekto.ini", "[Setting]\nPath=" + Out().string() + "/\n");
  std::vector<std::string> env = Env();
  env.push_back("QT_SCALE_FACTOR=2");
  ScreenProgram window(server_, {(Bin() / "mirel2lekto").string()}, env);
  const Geometry form = FindWindow("--class", "^mirel2lekto$");
  EXPECT_EQ(form.width, 2 * 280);
  EXPECT_EQ(form.height, 2 * 132);
  DragOntoWindow(form, {recipe});
  EXPECT_EQ(AwaitOutput(Out() / "x.prc"), ExpectedDatabase(recipe, true));
}

}  // namespace
}  // namespace m2l::test
