// The rule for outputs under an output folder, with the hostile pieces
// owned by another user: the resolver runs as the unprivileged user, so
// that "the user", "root" and "another user" are three owners.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/BeneathFolder.h"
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
};

constexpr const char* kOk = "";
constexpr const char* kOther =
    "refusing to write through a folder or link that another user controls";
constexpr const char* kLeaves = "the link leads outside the output folder";

const BeneathCase kCases[] = {
    {"user's folder", {{"out/sub", nullptr, Owner::kUser}}, "sub/a.prc", kOk},
    {"root's folder", {{"out/sub", nullptr, Owner::kRoot}}, "sub/a.prc", kOk},
    {"another user's folder", {{"out/sub", nullptr, Owner::kOther}}, "sub/a.prc", kOther},
    {"another user's folder deeper",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/deep", nullptr, Owner::kOther}},
     "sub/deep/a.prc",
     kOther},
    {"a folder not there yet", {}, "sub/deeper/a.prc", kOk},
    {"another user's link in place of the folder",
     {{"outside", nullptr, Owner::kUser}, {"out/sub", "../outside", Owner::kOther}},
     "sub/a.prc",
     kOther},
    {"the user's link to a folder inside",
     {{"out/real", nullptr, Owner::kUser}, {"out/sub", "real", Owner::kUser}},
     "sub/a.prc",
     kOk},
    {"the user's link to a folder outside",
     {{"outside", nullptr, Owner::kUser}, {"out/sub", "../outside", Owner::kUser}},
     "sub/a.prc",
     kLeaves},
    {"root's absolute link inside",
     {{"out/real", nullptr, Owner::kRoot}, {"out/sub", "@/out/real", Owner::kRoot}},
     "sub/a.prc",
     kOk},
    {"root's absolute link outside",
     {{"outside", nullptr, Owner::kRoot}, {"out/sub", "@/outside", Owner::kRoot}},
     "sub/a.prc",
     kLeaves},
    {"the user's link through another user's link",
     {{"out/real", nullptr, Owner::kUser},
      {"out/hop", "real", Owner::kOther},
      {"out/sub", "hop", Owner::kUser}},
     "sub/a.prc",
     kOther},
    {"another user's link at the output's name",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/a.prc", "b.prc", Owner::kOther}},
     "sub/a.prc",
     kOther},
    {"the user's link at the name to a file inside",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/a.prc", "../b.prc", Owner::kUser}},
     "sub/a.prc",
     kOk},
    {"the user's link at the name to a file outside",
     {{"out/sub", nullptr, Owner::kUser}, {"out/sub/a.prc", "../../notes.txt", Owner::kUser}},
     "sub/a.prc",
     kLeaves},
    {"a link that loops",
     {{"out/sub", "sub", Owner::kUser}},
     "sub/a.prc",
     "Too many levels of symbolic links"},
};

class BeneathFolderTest : public ::testing::TestWithParam<mode_t> {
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

  test::ScratchDir scratch_;
  uid_t user_ = 0;
  uid_t other_ = 0;
};

// The output folder's own mode (sticky and shared, or neither) changes
// nothing: the rule is the owners', whatever fs.protected_symlinks says.
TEST_P(BeneathFolderTest, OnlyTheUsersAndRootsFoldersAndLinksInsideAreUsed) {
  for (const BeneathCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path root = scratch_.Path() / std::to_string(&c - kCases);
    fs::create_directories(root / "out");
    ASSERT_EQ(::chmod((root / "out").c_str(), GetParam()), 0);
    for (const Piece& piece : c.pieces) {
      const fs::path path = root / piece.path;
      if (piece.link_to == nullptr) {
        fs::create_directory(path);
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
      } else {
        std::string target = piece.link_to;
        if (target.starts_with('@')) target = root.string() + target.substr(1);
        fs::create_symlink(target, path);
      }
      ASSERT_EQ(::lchown(path.c_str(), OwnerId(piece.owner), OwnerId(piece.owner)), 0);
    }
    const std::string folder = (root / "out").string() + "/";
    const std::string write = folder + c.write;
    const test::ChildResult run =
        test::RunChild(ChildConditions(), [&] { return WhyNotBeneath(folder, write); });
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, c.why);
  }
}

INSTANTIATE_TEST_SUITE_P(FolderModes, BeneathFolderTest, ::testing::Values(01777, 0755),
                         [](const auto& info) {
                           return info.param == 01777 ? "StickyShared" : "Plain";
                         });

}  // namespace
}  // namespace m2l
