// The batch's output plan, in process: which input owns an output, which are
// refused and which are dropped as repeats; and the keys that decide it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/OutputPlan.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

struct PlanCase {
  const char* name;
  std::vector<std::string> keys;        // output key of each input
  std::vector<std::string> identities;  // which file each input is
  std::vector<OutputRole> roles;
  std::vector<std::uint32_t> owner;
};

constexpr auto O = OutputRole::kOwner;
constexpr auto P = OutputRole::kRepeat;
constexpr auto R = OutputRole::kRefused;
constexpr auto N = kNoOwner;

const PlanCase kPlanCases[] = {
    {"Empty", {}, {}, {}, {}},
    {"One", {"a"}, {"1"}, {O}, {N}},
    {"AllDifferent", {"a", "b", "c"}, {"1", "2", "3"}, {O, O, O}, {N, N, N}},
    {"LaterInputsOfAnOutputAreRefused",
     {"x", "a", "x", "b", "x"},
     {"1", "2", "3", "4", "5"},
     {O, O, R, O, R},
     {N, N, 0, N, 0}},
    {"TwoOutputsInterleaved",
     {"x", "y", "x", "y"},
     {"1", "2", "3", "4"},
     {O, O, R, R},
     {N, N, 0, 1}},
    {"RepeatOfTheOwnerIsNoRefusal", {"x", "x", "x"}, {"1", "2", "1"}, {O, R, P}, {N, 0, 0}},
    {"RepeatOfTheOnlyInputLeavesOne", {"x", "x"}, {"1", "1"}, {O, P}, {N, 0}},
    {"SameFileUnderDifferentOutputsIsKept", {"x", "y"}, {"1", "1"}, {O, O}, {N, N}},
};

class OutputPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(OutputPlanTest, FirstInputOfAnOutputOwnsIt) {
  const PlanCase& c = GetParam();
  const OutputPlan plan = PlanOutputs(
      c.keys.size(), [&](std::uint32_t i) { return c.keys[i]; },
      [&](std::uint32_t i) {
        InputIdentity identity;
        identity.path = c.identities[i];
        return identity;
      });
  EXPECT_EQ(plan.roles, c.roles);
  EXPECT_EQ(plan.owner, c.owner);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputPlanTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys whose hashes meet are still told apart by the keys themselves: many
// inputs, a handful of outputs.
TEST(OutputPlanManyTest, EveryInputIsRefusedInFavourOfTheOwnerOfItsOwnOutput) {
  constexpr std::uint32_t kInputs = 5000;
  constexpr std::uint32_t kOutputs = 7;
  const OutputPlan plan = PlanOutputs(
      kInputs, [](std::uint32_t i) { return "out/" + std::to_string(i % kOutputs) + ".prc"; },
      [](std::uint32_t i) {
        InputIdentity identity;
        identity.path = std::to_string(i);
        return identity;
      });
  for (std::uint32_t i = 0; i < kInputs; ++i) {
    EXPECT_EQ(plan.roles[i], i < kOutputs ? O : R) << i;
    EXPECT_EQ(plan.owner[i], i < kOutputs ? N : i % kOutputs) << i;
  }
}

TEST(InputIdentityTest, HardLinksAreOneFileAndMissingPathsTheirName) {
  ScratchDir scratch;
  const std::string a = scratch.Write("a.rci", "x");
  const std::string b = (scratch.Path() / "b.rci").string();
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  const std::string c = scratch.Write("c.rci", "x");
  EXPECT_EQ(InputIdentity::Of(a), InputIdentity::Of(b));
  EXPECT_NE(InputIdentity::Of(a), InputIdentity::Of(c));
  const std::string missing = (scratch.Path() / "missing.rci").string();
  EXPECT_EQ(InputIdentity::Of(missing), InputIdentity::Of(missing));
  EXPECT_NE(InputIdentity::Of(missing), InputIdentity::Of(missing + "2"));
}

// Spellings of one output give one key; the keys follow links at the name
// as the writer does, also right after outputs in folders that are not
// there (or are files), whose names are not looked at one by one.
TEST(OutputKeysTest, SpellingsOfOneFileGiveOneKey) {
  ScratchDir scratch;
  const fs::path root = fs::canonical(scratch.Path());
  fs::create_directories(root / "out/sub");
  fs::create_directory_symlink("out", root / "alias");
  fs::create_directory_symlink("out/gone", root / "dangling");
  fs::create_symlink("real.prc", root / "out/link.prc");
  scratch.Write("out/real.prc", "x");
  const std::string r = root.string();

  struct Spelling {
    std::string output;
    std::string key;
  };
  const Spelling kSpellings[] = {
      {r + "/out/a.prc", r + "/out/a.prc"},
      {r + "/out/./a.prc", r + "/out/a.prc"},
      {r + "/out/sub/../a.prc", r + "/out/a.prc"},
      {r + "/alias/a.prc", r + "/out/a.prc"},
      {r + "/out/link.prc", r + "/out/real.prc"},
      {r + "/alias/link.prc", r + "/out/real.prc"},
      {r + "/out/new/a.prc", r + "/out/new/a.prc"},
      {r + "/out/link.prc", r + "/out/real.prc"},
      {r + "/out/new/deeper/a.prc", r + "/out/new/deeper/a.prc"},
      {r + "/dangling/a.prc", r + "/dangling/a.prc"},
      {r + "/out/real.prc/a.prc", r + "/out/real.prc/a.prc"},
      {r + "/alias/link.prc", r + "/out/real.prc"},
  };
  OutputKeys keys;
  for (const Spelling& s : kSpellings) EXPECT_EQ(keys.Key(s.output), s.key) << s.output;
}

}  // namespace
}  // namespace m2l::test
