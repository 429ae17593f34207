// The unprivileged child itself: run as root from a work tree that the
// unprivileged user cannot enter (a clone in a private folder), it still
// runs the program, and the program runs as that user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "FaultSupport.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

struct ClosedTreeCase {
  const char* name;
  bool measure_memory;  // the program runs under the peak probe
};

void PrintTo(const ClosedTreeCase& c, std::ostream* os) { *os << c.name; }

class ChildFromClosedTreeTest : public ::testing::TestWithParam<ClosedTreeCase> {};

TEST_P(ChildFromClosedTreeTest, RunsTheProgramAsTheUnprivilegedUser) {
  ScratchDir scratch;
  OpenFolder(scratch.Path(), /*writable=*/false);
  // The tree: closed to everyone but its owner, as a private clone is.
  const fs::path tree = scratch.Path() / "tree";
  fs::create_directory(tree);
  fs::permissions(tree, fs::perms::owner_all);
  const std::string program = (tree / "rci2prc").string();
  fs::copy_file(kRci2prc, program);
  const fs::path work = scratch.Path() / "work";
  PutFile(work / "a.rci", RecipeFile("肉じゃが"));
  OpenFolder(work, /*writable=*/true);

  ChildSetup setup;
  setup.cwd = work.string();
  setup.env = {kTestEpochSetting};
  setup.unprivileged = true;
  setup.measure_memory = GetParam().measure_memory;
  if (const std::string why = WhyChildCannotRun(setup); !why.empty()) GTEST_SKIP() << why;
  if (RunningAsRoot()) {
    EXPECT_NE(WhyUnreachable(tree), "");
  }

  const ChildResult run = RunChild(setup, {program, "-q", "a.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(fs::is_regular_file(work / "a.prc"));
  EXPECT_EQ(ReadFileBytes((work / "a.prc").string()), ExpectedDatabase((work / "a.rci").string()));
  struct stat st {};
  ASSERT_EQ(::stat((work / "a.prc").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, RunningAsRoot() ? UnprivilegedUid() : ::geteuid());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildFromClosedTreeTest,
                         ::testing::Values(ClosedTreeCase{"Program", false},
                                           ClosedTreeCase{"UnderThePeakProbe", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m2l::test
