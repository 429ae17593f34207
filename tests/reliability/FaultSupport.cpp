/*
 * Builds the scenes in which an output file cannot be written, and the exact messages and folder
 * contents tests compare against. An OutputFaultScene lays out its folders, recipe and old output
 * in the constructor, closing the output folder last. Conditions() then turns the same fault into
 * settings for the child process, and after the child has run, ExpectNothingLost() or
 * OldOutputKept() compares the disk with the bytes remembered in old_bytes_. The free functions
 * make files, list trees and prepare environments for the scene and for other tests.
 */
#include "FaultSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "convert/Conversion.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/support/RciWriter.h"

namespace m2l::test {

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old database that must stay as it is. ";

constexpr fs::perms kReadable =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kWritable =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms kEnterable =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

}  // namespace

void PutFile(const fs::path& path, std::string_view bytes, fs::perms mode) {
  fs::create_directories(path.parent_path());
  WriteFileBytes(path, bytes);
  // Set after the bytes are in, so a mode without write permission does not get in the way of
  // creating the file. It replaces the whole mode, so the umask has no say.
  fs::permissions(path, mode);
}

std::vector<std::string> Listing(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status does not follow links, so a link to a folder is listed as an entry of its
    // own.
    if (!fs::is_directory(entry.symlink_status())) {
      names.push_back(entry.path().lexically_relative(root).string());
    }
  }
  // Directory iteration has no fixed order; sorting lets callers compare whole listings.
  std::sort(names.begin(), names.end());
  return names;
}

ChildSetup WithoutScreen(const fs::path& runtime_dir) {
  ChildSetup setup;
  setup.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  setup.env = {"XDG_RUNTIME_DIR=" + runtime_dir.string(), kTestEpochSetting};
  return setup;
}

fs::path MakeRuntimeDir(const fs::path& path, bool unprivileged) {
  fs::create_directories(path);
  fs::permissions(path, fs::perms::owner_all);
  if (unprivileged) GiveToUnprivileged(path);
  return path;
}

std::string OpenError(const std::string& path) { return "ファイル " + path + " は開けません"; }
std::string CreateError(const std::string& path) {
  return "ファイル " + path + " を作成できません";
}
std::string WriteError() { return "ストリームへの書き込みエラー"; }
std::string TerminalOpenError(const std::string& path) { return "cannot open file " + path; }
std::string TerminalCreateError(const std::string& path) { return "cannot create file " + path; }
std::string TerminalWriteError() { return "write error"; }

OutputFaultScene::OutputFaultScene(const OutputFaultCase& c, bool recipe_inside)
    : case_(c), recipe_inside_(recipe_inside) {
  OpenFolder(Scratch(), /*writable=*/false);
  const bool missing = c.fault == OutputFault::kMissingFolder;
  out_dir_ = Scratch() / (missing ? "nowhere" : "out");
  // A missing output folder needs recipe_inside to be false: with the recipe inside, the next line
  // would create that very folder.
  const fs::path recipe_dir = recipe_inside ? out_dir_ : Scratch() / "in";
  fs::create_directories(recipe_dir);
  OpenFolder(recipe_dir, /*writable=*/true);
  if (!missing) {
    fs::create_directories(out_dir_);
    OpenFolder(out_dir_, /*writable=*/true);
  }
  recipe_ = (recipe_dir / "a.rci").string();
  output_ = (out_dir_ / "a.prc").string();
  PutFile(recipe_, RecipeFile("肉じゃが", {.text_bytes = 40000, .compressible = false}));
  // At least 16384 bytes for a limit of 8192, so the write is cut off well before its end. The
  // recipe's 40000 bytes of incompressible text are there to reach that size.
  if (ExpectedDatabase(recipe_).size() < 2 * kFileSizeLimit) {
    throw std::runtime_error("the database must be longer than the file-size limit");
  }
  if (c.old_size) {
    std::string old;
    while (old.size() < *c.old_size) old += kOldBytes;
    // Whole copies overshoot and are cut back: for 3000 bytes, 79 copies of the 38-byte text make
    // 3002, then 2 are dropped.
    old.resize(*c.old_size);
    old_bytes_ = old;
    // Modes 0444, 0666 and 0644 in turn. With 0666 the child may write the old file itself, so
    // only the folder stands in its way.
    const fs::perms mode = c.fault == OutputFault::kReadOnlyOutput ? kReadable
                           : c.fault == OutputFault::kClosedFolderFullDisk
                               ? kReadable | kWritable
                               : kReadable | fs::perms::owner_write;
    PutFile(output_, old, mode);
  }
  // Owned by root, 0755 holds the unprivileged child out; a test run as an
  // ordinary user closes the folder to itself (0555).
  if (c.fault == OutputFault::kClosedFolder || c.fault == OutputFault::kClosedFolderFullDisk) {
    // Has to follow PutFile, since an ordinary user could no longer create the old output in a
    // 0555 folder. The execute bits stay, so files inside can still be reached.
    fs::permissions(out_dir_, kReadable | kEnterable |
                                  (RunningAsRoot() ? fs::perms::owner_write : fs::perms::none));
  }
}

// Runs before scratch_ is destroyed and gives the owner write permission back, without which an
// ordinary user could not remove files from the folder. The error code keeps a missing folder from
// throwing here.
OutputFaultScene::~OutputFaultScene() {
  std::error_code ignored;
  fs::permissions(out_dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
}

ChildSetup OutputFaultScene::Conditions(ChildSetup setup) const {
  setup.cwd = Scratch().string();
  setup.unprivileged = case_.fault == OutputFault::kClosedFolder ||
                       case_.fault == OutputFault::kReadOnlyOutput ||
                       case_.fault == OutputFault::kClosedFolderFullDisk;
  // Otherwise the limit passed in by the caller stays.
  if (FullDisk()) setup.file_size_limit = kFileSizeLimit;
  return setup;
}

bool OutputFaultScene::FullDisk() const {
  return case_.fault == OutputFault::kFileSizeLimit ||
         case_.fault == OutputFault::kClosedFolderFullDisk;
}

std::string OutputFaultScene::Message() const {
  // A closed folder is refused before anything is written, full disk or not:
  // the old output is never written in place.
  return case_.fault == OutputFault::kFileSizeLimit ? WriteError() : CreateError(output_);
}

std::string OutputFaultScene::TerminalMessage() const {
  return case_.fault == OutputFault::kFileSizeLimit ? TerminalWriteError()
                                                    : TerminalCreateError(output_);
}

std::string OutputFaultScene::Reason() const {
  switch (case_.fault) {
    case OutputFault::kMissingFolder:
      return "No such file or directory";
    case OutputFault::kFileSizeLimit:
      return "File too large";
    case OutputFault::kClosedFolder:
    case OutputFault::kReadOnlyOutput:
    case OutputFault::kClosedFolderFullDisk:
      break;
  }
  return "Permission denied";
}

bool OutputFaultScene::OldOutputKept() const {
  // True without an old output, even if a new one has appeared; ExpectNothingLost() checks for
  // that.
  return !old_bytes_ || (fs::is_regular_file(output_) && ReadFileBytes(output_) == *old_bytes_);
}

void OutputFaultScene::ExpectNothingLost() const {
  if (case_.fault == OutputFault::kMissingFolder) {
    // Returns early because listing a folder that does not exist would throw.
    EXPECT_FALSE(fs::exists(out_dir_)) << "the output folder was made";
    return;
  }
  std::vector<std::string> expected;
  // Pushed in sorted order, as Listing() returns them.
  if (old_bytes_) expected.push_back("a.prc");
  if (recipe_inside_) expected.push_back("a.rci");
  EXPECT_EQ(Listing(out_dir_), expected);
  if (old_bytes_) {
    EXPECT_EQ(ReadFileBytes(output_), *old_bytes_) << "the old output changed";
  }
}

}  // namespace m2l::test
