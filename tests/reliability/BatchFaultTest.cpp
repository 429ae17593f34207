// rci2prc over large collections: stopped by a signal in the middle, and with
// every tenth file damaged. tests/cli holds the smaller cases (Rci2prcStopTest:
// one recipe through 400 links, beside the inputs, no old outputs).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "tests/support/Rci2prcLines.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

// "f03/r042", the path of file `index` inside the collection, without its
// extension; `per_folder` files to a folder.
std::string Stem(int index, int per_folder) {
  char name[32];
  std::snprintf(name, sizeof name, "f%02d/r%04d", index / per_folder, index % per_folder);
  return name;
}

// Standard error's lines apart from the last (the summary), sorted: parallel
// workers report in the order they finish.
struct StopCase {
  const char* name;
  int signal;
  int files;
  int written_before_stop;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// SIGINT on a large batch; the other signals that ask a program to end on
// smaller ones.
const StopCase kStopCases[] = {
    {"IntLargeBatch", SIGINT, 2000, 20},
    {"Term", SIGTERM, 300, 5},
    {"Hup", SIGHUP, 300, 5},
    {"Quit", SIGQUIT, 300, 5},
};

class Rci2prcInterruptTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(Rci2prcInterruptTest, StoppedBatchLeavesEveryOutputOldOrCompleteAndNoTemporaryFile) {
  const int kFiles = GetParam().files;
  constexpr int kPerFolder = 100;
  const int kWrittenBeforeStop = GetParam().written_before_stop;
  const int kSignal = GetParam().signal;
  ScratchDir scratch;
  const fs::path in = scratch.Path() / "in";
  const fs::path out = scratch.Path() / "out";
  // Every odd file has an old output, with bytes of its own.
  std::map<std::string, std::string> old_outputs;
  for (int i = 0; i < kFiles; ++i) {
    const std::string stem = Stem(i, kPerFolder);
    PutFile(in / (stem + ".rci"), RecipeFile("料理" + std::to_string(i),
                                             {.text_bytes = static_cast<std::size_t>(i % 5) * 4000,
                                              .compressible = false}));
    if (i % 2 == 1) {
      old_outputs[stem] = "old output of " + stem;
      PutFile(out / (stem + ".prc"), old_outputs[stem]);
    }
  }
  const std::vector<std::string> inputs = Listing(in);

  ChildSetup setup;
  setup.cwd = scratch.Path().string();
  setup.env = {kTestEpochSetting};
  setup.time_limit_seconds = 120;
  Child child(setup, std::vector<std::string>{kRci2prc, "-j4", "-o", "out", "in"});
  // Stopped once the first outputs have been written. The workers take the
  // files in an order of their own, so any file without an old output counts.
  auto written = [&] {
    int n = 0;
    for (int i = 0; i < kFiles; i += 2) n += fs::exists(out / (Stem(i, kPerFolder) + ".prc"));
    return n;
  };
  for (int i = 0; i < 30000 && written() < kWrittenBeforeStop; ++i) ::usleep(2000);
  child.Signal(kSignal);
  const ChildResult run = child.Wait();
  EXPECT_EQ(run.term_signal, 0);
  EXPECT_EQ(run.exit_status, 128 + kSignal);
  EXPECT_NE(run.err.find("rci2prc: interrupted by signal " + std::to_string(kSignal) + "\n"),
            std::string::npos)
      << run.err;

  int complete = 0;
  int untouched = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string stem = Stem(i, kPerFolder);
    const fs::path output = out / (stem + ".prc");
    const auto old = old_outputs.find(stem);
    if (!fs::exists(output)) {
      EXPECT_EQ(old, old_outputs.end()) << stem << ": the old output went";
      ++untouched;
      continue;
    }
    const std::string bytes = ReadFileBytes(output.string());
    if (old != old_outputs.end() && bytes == old->second) {
      ++untouched;
    } else {
      EXPECT_EQ(bytes, ExpectedDatabase((in / (stem + ".rci")).string())) << stem;
      ++complete;
    }
  }
  EXPECT_GE(complete, kWrittenBeforeStop);
  EXPECT_GT(untouched, 0) << "the batch ended before it was stopped";
  // Nothing but outputs in the output tree: no temporary file anywhere.
  for (const std::string& name : Listing(out)) {
    EXPECT_TRUE(name.ends_with(".prc") && fs::path(name).filename().string()[0] == 'r')
        << "left behind: " << name;
  }
  EXPECT_EQ(Listing(in), inputs);
}

INSTANTIATE_TEST_SUITE_P(Signals, Rci2prcInterruptTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rci2prcDamagedFilesTest, EveryGoodFileOfTenThousandIsConvertedAndEveryDamagedOneNamed) {
  constexpr int kFiles = 10000;
  constexpr int kPerFolder = 100;
  ScratchDir scratch;
  const fs::path in = scratch.Path() / "in";
  const fs::path out = scratch.Path() / "out";
  std::vector<std::string> expected_lines;
  std::vector<std::string> expected_outputs;
  std::map<std::string, int> skipped;
  for (int i = 0; i < kFiles; ++i) {
    const std::string stem = Stem(i, kPerFolder);
    if (i % 10 == 9) {
      const Damage damage = kDamages[(i / 10) % std::size(kDamages)];
      PutFile(in / (stem + ".rci"), DamagedRecipeFile(damage));
      expected_lines.push_back("rci2prc: in/" + stem + ".rci: skipped: " + SkipReason(damage) +
                               "\n");
      ++skipped[SkipCountWord(damage)];
    } else {
      PutFile(in / (stem + ".rci"), RecipeFile("料理" + std::to_string(i)));
      expected_outputs.push_back(stem + ".prc");
    }
  }
  fs::create_directory(out);
  ASSERT_EQ(skipped["not a recipe file"], 400);
  ASSERT_EQ(skipped["damaged"], 600);

  ChildSetup setup;
  setup.cwd = scratch.Path().string();
  setup.env = {kTestEpochSetting};
  setup.time_limit_seconds = 240;
  const ChildResult run = RunChild(setup, {kRci2prc, "-o", "out", "in"});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1);
  // Every damaged file named, in input order, and the first ten again below
  // the summary.
  EXPECT_TRUE(run.err ==
              Joined(expected_lines) +
                  "rci2prc: 9000 converted, 1000 skipped (400 not a recipe file, 600 damaged), 0 "
                  "failed\n" +
                  Recap(expected_lines))
      << run.err.substr(run.err.size() > 1500 ? run.err.size() - 1500 : 0);
  EXPECT_EQ(Listing(out), expected_outputs);
  for (int i = 0; i < kFiles; i += 97) {
    if (i % 10 == 9) continue;
    const std::string stem = Stem(i, kPerFolder);
    EXPECT_EQ(ReadFileBytes((out / (stem + ".prc")).string()),
              ExpectedDatabase((in / (stem + ".rci")).string()))
        << stem;
  }
}

}  // namespace
}  // namespace m2l::test
