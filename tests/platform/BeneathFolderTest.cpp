// The rule for outputs under an output folder, with the hostile pieces
// owned by another user: the resolver runs as the unprivileged user, so
// that "the user", "root" and "another user" are three owners. And the
// writes through what it resolved, which no later change of the tree can
// lead elsewhere.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/BeneathFolder.h"
#include "platform/SafeFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

enum class Owner { kUser, kRoot, kOther };

// One piece of the tree: a folder, or a link with its target, below the
// output folder (or beside it: "outside/..."), made by root and given to its
// owner.
struct Piece {
  const char* path;
  const char* link_to;  // null: a folder
  Owner owner;
};

struct BeneathCase {
  const char* name;
  std::vector<Piece> pieces;
  const char* write;  // below the output folder
  const char* why;    // "" when the write may go ahead
  const char* lands;  // where it then lands, from the case's root
};

constexpr const char* kOk = "";
constexpr const char* kOther =
    "refusing to write through a folder or link that another user controls";
constexpr const char* kLeaves = "the link leads outside the output folder";

const BeneathCase kCases[] = {
    {"user's folder", {{"out/sub", nullptr, Owner::kUser}}, "sub/a.prc", kOk, "out/sub/a.prc"},
    {"root's folder", {{"out/sub", nullptr, Owner::kRoot}}, "sub/a.prc", kOk, "out/sub/a.prc"},
    {"another user's folder", {{"out/sub", nullptr, Owner::kOther}}, "sub/a.prc", kOther, nullptr},
    {"another user's folder deeper",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/deep", nullptr, Owner::kOther}},
     "sub/deep/a.prc",
     kOther,
     nullptr},
    {"a folder not there yet", {}, "sub/deeper/a.prc", kOk, "out/sub/deeper/a.prc"},
    {"another user's link in place of the folder",
     {{"outside", nullptr, Owner::kUser}, {"out/sub", "../outside", Owner::kOther}},
     "sub/a.prc",
     kOther,
     nullptr},
    {"the user's link to a folder inside",
     {{"out/real", nullptr, Owner::kUser}, {"out/sub", "real", Owner::kUser}},
     "sub/a.prc",
     kOk,
     "out/real/a.prc"},
    {"the user's link to a folder outside",
     {{"outside", nullptr, Owner::kUser}, {"out/sub", "../outside", Owner::kUser}},
     "sub/a.prc",
     kLeaves,
     nullptr},
    {"root's absolute link inside",
     {{"out/real", nullptr, Owner::kRoot}, {"out/sub", "@/out/real", Owner::kRoot}},
     "sub/a.prc",
     kOk,
     "out/real/a.prc"},
    {"root's absolute link outside",
     {{"outside", nullptr, Owner::kRoot}, {"out/sub", "@/outside", Owner::kRoot}},
     "sub/a.prc",
     kLeaves,
     nullptr},
    {"the user's link through another user's link",
     {{"out/real", nullptr, Owner::kUser},
      {"out/hop", "real", Owner::kOther},
      {"out/sub", "hop", Owner::kUser}},
     "sub/a.prc",
     kOther,
     nullptr},
    {"another user's link at the output's name",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/a.prc", "b.prc", Owner::kOther}},
     "sub/a.prc",
     kOther,
     nullptr},
    {"the user's link at the name to a file inside",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/a.prc", "../b.prc", Owner::kUser}},
     "sub/a.prc",
     kOk,
     "out/b.prc"},
    {"the user's link at the name to a file outside",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/a.prc", "../../notes.txt", Owner::kUser}},
     "sub/a.prc",
     kLeaves,
     nullptr},
    {"a link that loops",
     {{"out/sub", "sub", Owner::kUser}},
     "sub/a.prc",
     "Too many levels of symbolic links",
     nullptr},
};

// Root makes the pieces; the resolver runs in a child as "the user".
class BeneathFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give pieces to other users";
    const test::ChildSetup setup = ChildConditions();
    if (const std::string why = test::WhyChildCannotRun(setup); !why.empty()) GTEST_SKIP() << why;
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    user_ = nobody->pw_uid;
    other_ = nobody->pw_uid + 1;
    ::chmod(scratch_.Path().c_str(), 0755);
  }

  static test::ChildSetup ChildConditions() {
    test::ChildSetup setup;
    setup.unprivileged = true;
    setup.time_limit_seconds = 10;
    return setup;
  }

  uid_t OwnerId(Owner owner) const {
    return owner == Owner::kUser ? user_ : owner == Owner::kRoot ? 0 : other_;
  }

  // Resolves `write` below `folder` in the child and writes through what
  // it resolved: the refusal, or "" once written.
  static test::ChildResult ResolveAndWrite(const std::string& folder, const std::string& write) {
    return test::RunChild(ChildConditions(), [&]() -> std::string {
      const OutputTarget target = BeneathFolder(folder).Resolve(write);
      if (!target.refusal.empty()) return target.refusal;
      WriteFileReplacing(
          write, [](int fd) { ASSERT_EQ(::write(fd, "x", 1), 1); }, nullptr, &target);
      return "";
    });
  }

  test::ScratchDir scratch_;
  uid_t user_ = 0;
  uid_t other_ = 0;
};

class BeneathFolderTest : public BeneathFolderFixture,
                          public ::testing::WithParamInterface<mode_t> {};

// The output folder's own mode (root's, sticky and shared, or the user's
// own and neither) changes nothing: the rule is the owners', whatever
// fs.protected_symlinks says. What may go ahead is written, through the
// folder the resolver opened, and lands where the links lead.
TEST_P(BeneathFolderTest, OnlyTheUsersAndRootsFoldersAndLinksInsideAreUsed) {
  const bool shared = GetParam() == 01777;
  for (const BeneathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path root = scratch_.Path() / std::to_string(&c - kCases);
    fs::create_directories(root / "out");
    ASSERT_EQ(::chmod((root / "out").c_str(), GetParam()), 0);
    ASSERT_EQ(::chown((root / "out").c_str(), shared ? 0 : user_, shared ? 0 : user_), 0);
    for (const Piece& piece : c.pieces) {
      const fs::path path = root / piece.path;
      if (piece.link_to == nullptr) {
        fs::create_directory(path);
        // Open to all, so that root's folders take the user's file too.
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
      } else {
        std::string target = piece.link_to;
        if (target.starts_with('@')) target = root.string() + target.substr(1);
        fs::create_symlink(target, path);
      }
      ASSERT_EQ(::lchown(path.c_str(), OwnerId(piece.owner), OwnerId(piece.owner)), 0);
    }
    const std::string folder = (root / "out").string() + "/";
    const std::string write = folder + c.write;
    const test::ChildResult run = ResolveAndWrite(folder, write);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, c.why);
    if (c.lands != nullptr) {
      EXPECT_TRUE(fs::is_regular_file(root / c.lands)) << c.lands;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FolderModes, BeneathFolderTest, ::testing::Values(01777, 0755),
                         [](const auto& info) {
                           return info.param == 01777 ? "StickyShared" : "Plain";
                         });

// In a sticky output folder that everyone may write and another user owns,
// a link is followed as the kernel follows one under
// fs.protected_symlinks=1 (the user's, or the folder owner's), on the way as
// at the name, whatever the machine's setting: root's link there is not.
using SharedBeneathFolderTest = BeneathFolderFixture;

TEST_F(SharedBeneathFolderTest, RootsLinkInAnotherUsersSharedFolderIsNotFollowed) {
  const fs::path& root = scratch_.Path();
  const fs::path out = root / "out";
  fs::create_directories(out / "real");
  ASSERT_EQ(::chmod(out.c_str(), 01777), 0);
  ASSERT_EQ(::chown(out.c_str(), other_, other_), 0);
  ASSERT_EQ(::chmod((out / "real").c_str(), 0777), 0);
  fs::create_symlink("real", out / "sub");
  fs::create_symlink("real/b.prc", out / "b.prc");
  for (const char* write : {"sub/a.prc", "b.prc"}) {
    SCOPED_TRACE(write);
    const test::ChildResult run = ResolveAndWrite(out.string(), out.string() + "/" + write);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "refusing to follow another user's link in a shared folder");
  }
  EXPECT_TRUE(fs::is_empty(out / "real"));
}

// Between the look and the write, the output's folder is swapped for a link
// that leads out of the output folder (what another user could do to a
// folder below it that they may write): the file still goes into the
// folder that was judged, now under its new name, and nothing outside
// changes. A writer that resolved the path again would follow the link.
TEST(BeneathFolderSwapTest, AFolderSwappedForALinkAfterTheLookIsNotFollowed) {
  test::ScratchDir scratch;
  const fs::path& root = scratch.Path();
  fs::create_directories(root / "out/sub/deep");
  fs::create_directories(root / "outside/deep");
  const std::string folder = (root / "out").string();
  const std::string write = folder + "/sub/deep/a.prc";
  const OutputTarget target = BeneathFolder(folder).Resolve(write);
  ASSERT_EQ(target.refusal, "");

  fs::rename(root / "out/sub", root / "out/moved");
  fs::create_symlink("../outside", root / "out/sub");
  WriteFileReplacing(
      write, [](int fd) { ASSERT_EQ(::write(fd, "new", 3), 3); }, nullptr, &target);

  EXPECT_EQ(test::ReadFileBytes((root / "out/moved/deep/a.prc").string()), "new");
  EXPECT_TRUE(fs::is_empty(root / "outside/deep"));
}

}  // namespace
}  // namespace m2l
