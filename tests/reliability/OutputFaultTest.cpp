// rci2prc run as a process while writing its outputs fails. A missing and a
// closed output folder are in tests/cli (MissingOutputFolderIsNotCreated...,
// UnwritableOutputFolderFailsEachFile...); the window program's routes are in
// WindowFaultTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

class Rci2prcOutputFaultTest : public ::testing::TestWithParam<OutputFaultCase> {};

TEST_P(Rci2prcOutputFaultTest, NamesTheFileWithTheSystemsMessageAndLosesNothing) {
  const OutputFaultScene scene(GetParam(), /*recipe_inside=*/false);
  ChildSetup setup = scene.Conditions();
  if (const std::string why = WhyChildCannotRun(setup); !why.empty()) GTEST_SKIP() << why;
  setup.env.push_back(kTestEpochSetting);
  const ChildResult run = RunChild(setup, {kRci2prc, "-o", scene.OutDir(), scene.Recipe()});
  EXPECT_EQ(run.exit_status, 1) << run.err;
  // A failure while writing names the output it is about.
  EXPECT_EQ(run.err, "rci2prc: " + scene.Output() + ": " + scene.Message() +
                         "\nrci2prc: 0 converted, 0 skipped, 1 failed\n");
  scene.ExpectNothingLost();
}

INSTANTIATE_TEST_SUITE_P(Faults, Rci2prcOutputFaultTest,
                         ::testing::Values(kReadOnlyOutputCase, kFullDiskCases[0],
                                           kFullDiskCases[1], kFullDiskCases[2],
                                           kClosedFolderFullDiskCase),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk fills up in the middle of a parallel batch: the outputs that fit
// are written, each one that does not is named and keeps its old bytes.
TEST(Rci2prcFullDiskTest, OutputsThatFitAreWrittenTheOthersNamedAndKept) {
  ScratchDir scratch;
  const fs::path in = scratch.Path() / "in";
  const fs::path out = scratch.Path() / "out";
  constexpr int kFiles = 24;
  std::vector<std::string> names;
  std::string expected_err;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "r" + std::to_string(10 + i);
    names.push_back(name);
    const bool fits = i % 2 == 0;
    PutFile(in / (name + ".rci"),
            RecipeFile("料理" + std::to_string(i),
                       {.text_bytes = fits ? 0u : 30000u, .compressible = false}));
    PutFile(out / (name + ".prc"), "old output of " + name);
    if (!fits) {
      expected_err += "rci2prc: out/" + name + ".prc: " + WriteError() + "\n";
    }
  }
  ChildSetup setup;
  setup.cwd = scratch.Path().string();
  setup.env = {kTestEpochSetting};
  setup.file_size_limit = kFileSizeLimit;
  const ChildResult run = RunChild(setup, {kRci2prc, "-j4", "-o", "out", "in"});
  EXPECT_EQ(run.exit_status, 1);
  // Parallel workers report in the order they finish; the summary comes last.
  const std::string summary = "rci2prc: 12 converted, 0 skipped, 12 failed\n";
  ASSERT_TRUE(run.err.ends_with(summary)) << run.err;
  std::vector<std::string> lines;
  std::string rest = run.err.substr(0, run.err.size() - summary.size());
  for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) {
    lines.push_back(rest.substr(0, at + 1));
  }
  std::sort(lines.begin(), lines.end());
  std::string sorted_err;
  for (const std::string& line : lines) sorted_err += line;
  EXPECT_EQ(sorted_err, expected_err);

  std::vector<std::string> expected_listing;
  for (int i = 0; i < kFiles; ++i) {
    const std::string output = (out / (names[i] + ".prc")).string();
    expected_listing.push_back(names[i] + ".prc");
    if (i % 2 == 0) {
      EXPECT_EQ(ReadFileBytes(output), ExpectedDatabase((in / (names[i] + ".rci")).string()))
          << names[i];
    } else {
      EXPECT_EQ(ReadFileBytes(output), "old output of " + names[i]);
    }
  }
  EXPECT_EQ(Listing(out), expected_listing) << "a temporary file was left";
}

}  // namespace
}  // namespace m2l::test
