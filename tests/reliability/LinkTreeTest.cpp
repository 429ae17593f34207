// rci2prc over random trees of recipes and links at output names (dangling,
// to folders, to inputs, chains of them): one worker and four leave the same
// files, say the same, and never touch an input. The batch plans which
// inputs share an output with the writer's own resolver, so the two agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTrees = 25;
const char* const kFolders[] = {"a", "b", "a/c"};
const char* const kNames[] = {"p", "q", "r", "s", "t"};

// What is at every path under root: a file's bytes, a link's target, or a
// folder.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      contents[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      contents[name] = "folder";
    } else {
      contents[name] = "file " + ReadFileBytes(entry.path().string());
    }
  }
  return contents;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A random tree under root/tree: recipes, recipes reached twice through
// links, old outputs, and links at output names that lead to other outputs'
// names (there or not yet), to folders, to inputs, to links, or nowhere.
void MakeTree(const fs::path& tree, std::mt19937& random) {
  auto pick = [&](auto& items) { return items[random() % std::size(items)]; };
  auto other_output = [&] {
    return std::string("../") + pick(kFolders) + "/" + pick(kNames) + ".prc";
  };
  for (const char* folder : kFolders) fs::create_directories(tree / folder);
  int dish = 0;
  for (const char* folder : kFolders) {
    for (const char* name : kNames) {
      const fs::path recipe = tree / folder / (std::string(name) + ".rci");
      const fs::path output = tree / folder / (std::string(name) + ".prc");
      switch (random() % 4) {
        case 0:
          break;
        case 1:
          PutFile(recipe, RecipeFile("料理" + std::to_string(++dish)));
          break;
        default:
          PutFile(recipe, RecipeFile("料理" + std::to_string(++dish)));
          if (random() % 2 == 0) PutFile(output, "old output");
          break;
      }
      if (random() % 5 == 0 && !fs::exists(fs::symlink_status(recipe))) {
        // The same recipe under a second name.
        fs::create_symlink(std::string("../") + pick(kFolders) + "/" + pick(kNames) + ".rci",
                           recipe);
      }
      if (fs::exists(fs::symlink_status(output))) continue;
      switch (random() % 9) {
        case 0:  // to the output name of another input, there or not yet
        case 1:
          fs::create_symlink(other_output(), output);
          break;
        case 2:  // dangling into this folder
          fs::create_symlink(std::string(pick(kNames)) + ".prc", output);
          break;
        case 3:  // to a folder
          fs::create_symlink(std::string("../") + pick(kFolders), output);
          break;
        case 4:  // to an input
          fs::create_symlink(std::string(pick(kNames)) + ".rci", output);
          break;
        case 5:  // to nowhere at all
          fs::create_symlink("../missing/x.prc", output);
          break;
        case 6:  // through a link to a folder
          fs::create_symlink(std::string("../") + pick(kFolders) + "/../b/" + pick(kNames) + ".prc",
                             output);
          break;
        default:
          break;
      }
    }
  }
}

// Runs rci2prc with -j1 and with -j4, each in its own copy of the folder
// scratch, with `args` after the -j option, and expects the same status,
// messages and files, and every .rci file under `inputs` (a path inside
// scratch, "" for all) as it was.
// `given_away` (paths inside scratch) belong to another user in each copy.
void ExpectOneWorkerAndFourAgree(const fs::path& scratch, const std::vector<std::string>& args,
                                 const std::string& inputs = "",
                                 const std::vector<std::string>& given_away = {}) {
  const std::map<std::string, std::string> before = Contents(scratch);
  std::map<std::string, std::string> after[2];
  ChildResult runs[2];
  const char* const kJobs[] = {"-j1", "-j4"};
  for (int k = 0; k < 2; ++k) {
    const fs::path copy = scratch.parent_path() / (scratch.filename().string() + std::to_string(k));
    fs::create_directory(copy);
    fs::copy(scratch, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const std::string& piece : given_away) GiveToUnprivileged(copy / piece);
    ChildSetup setup;
    setup.cwd = copy.string();
    setup.env = {kTestEpochSetting};
    std::vector<std::string> argv = {kRci2prc, kJobs[k]};
    argv.insert(argv.end(), args.begin(), args.end());
    runs[k] = RunChild(setup, argv);
    after[k] = Contents(copy);
  }
  EXPECT_EQ(runs[0].exit_status, runs[1].exit_status);
  EXPECT_EQ(SortedLines(runs[0].err), SortedLines(runs[1].err)) << "-j1:\n"
                                                                << runs[0].err << "-j4:\n"
                                                                << runs[1].err;
  EXPECT_EQ(after[0], after[1]);
  for (const auto& [name, what] : before) {
    if (!name.ends_with(".rci") || !name.starts_with(inputs)) continue;
    for (const auto& run : after) {
      const auto now = run.find(name);
      EXPECT_TRUE(now != run.end() && now->second == what) << name << " changed";
    }
  }
}

TEST(Rci2prcLinkTreeTest, OneWorkerAndFourLeaveTheSameTreeAndNeverTouchAnInput) {
  for (int seed = 1; seed <= kTrees; ++seed) {
    SCOPED_TRACE("tree " + std::to_string(seed));
    ScratchDir scratch;
    std::mt19937 random(static_cast<unsigned>(seed));
    const fs::path root = scratch.Path() / "run";
    MakeTree(root, random);
    ExpectOneWorkerAndFourAgree(root, {"a", "b"});
    if (HasFailure()) break;
  }
}

// As root, pieces of the output tree that another user controls, or a link
// that leads out of it: a folder or an output name's link given away, or in
// place of a missing output folder a link of ours outside or another user's
// inside. Returns what was given away, relative to root.
std::vector<std::string> AddHostilePieces(const fs::path& root, std::mt19937& random) {
  if (!RunningAsRoot()) return {};
  std::vector<std::string> given_away;
  const auto give = [&](const std::string& piece) {
    GiveToUnprivileged(root / piece);
    given_away.push_back(piece);
  };
  const bool b_missing = !fs::exists(fs::symlink_status(root / "out/b"));
  switch (random() % 4) {
    case 0:
      for (const char* folder : {"out/a/c", "out/b", "out/a"}) {
        if (fs::is_directory(fs::symlink_status(root / folder))) {
          give(folder);
          break;
        }
      }
      break;
    case 1:
      for (const auto& entry : fs::recursive_directory_iterator(root / "out")) {
        if (entry.is_symlink()) {
          give(entry.path().lexically_relative(root).string());
          break;
        }
      }
      break;
    case 2:
      if (b_missing) {
        fs::create_directory(root / "elsewhere");
        fs::create_symlink("../elsewhere", root / "out/b");
      }
      break;
    default:
      if (b_missing) {
        fs::create_symlink("a", root / "out/b");
        give("out/b");
      }
      break;
  }
  return given_away;
}

// Under -o DIR, output folders that are there hold links at output names;
// others are not there yet, and their outputs are planned without looking
// at each name; as root, some pieces belong to another user or lead out.
TEST(Rci2prcLinkTreeTest, UnderAnOutputFolderOneWorkerAndFourLeaveTheSameTree) {
  for (int seed = 1; seed <= kTrees; ++seed) {
    SCOPED_TRACE("tree " + std::to_string(seed));
    ScratchDir scratch;
    std::mt19937 random(static_cast<unsigned>(seed));
    const fs::path root = scratch.Path() / "run";
    MakeTree(root / "in", random);
    MakeTree(root / "out", random);
    // Each output folder is missing in a third of the trees. A link that
    // leads into one of them, or to where one would be, is taken away: the
    // run makes those folders as it goes, and such a link is the case below.
    std::vector<fs::path> removed;
    for (const char* folder : {"a/c", "b", "a"}) {
      if (random() % 3 == 0) {
        fs::remove_all(root / "out" / folder);
        removed.push_back(root / "out" / folder);
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / "out")) {
      if (!entry.is_symlink()) continue;
      const fs::path to =
          (entry.path().parent_path() / fs::read_symlink(entry.path())).lexically_normal();
      for (const fs::path& folder : removed) {
        const auto [end, ignored] =
            std::mismatch(folder.begin(), folder.end(), to.begin(), to.end());
        if (end == folder.end()) fs::remove(entry.path());
        if (end == folder.end()) break;
      }
    }
    ExpectOneWorkerAndFourAgree(root, {"-o", "out", "in"}, "in/", AddHostilePieces(root, random));
    if (HasFailure()) break;
  }
}

// A link at an output name that leads into an output folder which is not
// there when the run begins is refused, also after another output has made
// that folder: with one worker the folder came after the link's output, with
// four before it.
TEST(Rci2prcLinkTreeTest, ALinkIntoAFolderTheRunMakesIsRefusedWhateverTheOrder) {
  ScratchDir scratch;
  const fs::path root = scratch.Path() / "run";
  PutFile(root / "in/a/q.rci", RecipeFile("料理1"));
  for (const char* name : {"p", "q", "r", "s", "t"}) {
    PutFile(root / "in/b" / (std::string(name) + ".rci"), RecipeFile(name));
  }
  fs::create_directories(root / "out/a");
  fs::create_symlink("../b/t.prc", root / "out/a/q.prc");
  ExpectOneWorkerAndFourAgree(root, {"-o", "out", "in"}, "in/");
  ChildSetup setup;
  setup.cwd = root.string();
  setup.env = {kTestEpochSetting};
  const ChildResult run = RunChild(setup, {kRci2prc, "-j4", "-o", "out", "in"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("out/a/q.prc"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(the link leads into a folder that does not exist)"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace m2l::test
