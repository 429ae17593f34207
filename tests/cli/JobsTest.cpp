// The default number of conversions at once: the processors of the CPU
// affinity, limited by the cgroup v2 CPU quota; and the order in which the
// workers take the files.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Options.h"
#include "cli/Rci2prc.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

struct CpuMaxCase {
  const char* text;
  unsigned limit;
};

TEST(CpuMaxLimitTest, IsTheQuotaInProcessorsRoundedUp) {
  const CpuMaxCase cases[] = {
      {"max 100000\n", 0},
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},
      {"100000 100000", 1},
      {"1000 100000\n", 1},
      {"50000 100000\n", 1},
      {"400000 100000 \n", 4},
      {"", 0},
      {"garbage\n", 0},
      {"100000 0\n", 0},
      {"-100000 100000\n", 0},
      {"100000 abc\n", 0},
      {"99999999999999 1\n", kMaxJobs},
  };
  for (const CpuMaxCase& c : cases) EXPECT_EQ(CpuMaxLimit(c.text), c.limit) << c.text;
}

class CgroupCpuLimitTest : public ::testing::Test {
 protected:
  void Limit(const std::string& cgroup, const std::string& cpu_max) {
    fs::create_directories(scratch_.Path() / cgroup.substr(1));
    scratch_.Write(cgroup.substr(1) + (cgroup.size() > 1 ? "/" : "") + "cpu.max", cpu_max);
  }
  std::string Mount() const { return scratch_.Path().string(); }

  test::ScratchDir scratch_;
};

TEST_F(CgroupCpuLimitTest, TightestLimitOnThePathToTheRootHolds) {
  fs::create_directories(scratch_.Path() / "a/b/c");
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a/b/c"), 0u) << "no cpu.max anywhere";
  Limit("/a/b/c", "max 100000\n");
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a/b/c"), 0u) << "max is no limit";
  Limit("/a", "300000 100000\n");
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a/b/c"), 3u) << "a parent's limit holds";
  Limit("/a/b", "150000 100000\n");
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a/b/c"), 2u) << "the tightest one";
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a"), 3u) << "a child's limit does not";
  // A container's cgroup shown as the mount's root, without a namespace.
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/x/y", "/x/y/a/b/c"), 2u);
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/x/y", "/x/y"), 0u);
  EXPECT_EQ(CgroupCpuLimit(Mount() + "/missing", "/", "/a/b/c"), 0u);
}

// Restores the calling thread's CPU affinity at the end of a test.
class AffinityGuard {
 public:
  AffinityGuard() { sched_getaffinity(0, sizeof saved_, &saved_); }
  ~AffinityGuard() { sched_setaffinity(0, sizeof saved_, &saved_); }
  const cpu_set_t& Saved() const { return saved_; }

 private:
  cpu_set_t saved_{};
};

TEST(DefaultJobsTest, CountsTheProcessorsOfTheAffinity) {
  AffinityGuard guard;
  const unsigned unrestricted = DefaultJobs();
  ASSERT_GE(unrestricted, 1u);
  cpu_set_t one;
  CPU_ZERO(&one);
  int first = 0;
  while (!CPU_ISSET(first, &guard.Saved())) ++first;
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(DefaultJobs(), 1u);
  EXPECT_LE(unrestricted, static_cast<unsigned>(CPU_COUNT(&guard.Saved())));
}

// Every file is taken once, and the files taken one after another (as many
// as 15 workers have in progress, and some more for those that lag) lie far
// apart in the list, so in different folders of a mirrored tree.
TEST(TakeStrideTest, TakesEveryFileOnceAndSpreadsFilesTakenTogether) {
  constexpr std::size_t kInProgress = 20;
  for (const std::size_t n :
       {1u, 2u, 3u, 4u, 15u, 16u, 100u, 1000u, 6667u, 10000u, 65536u, 100000u}) {
    SCOPED_TRACE(n);
    const std::size_t stride = TakeStride(n);
    std::vector<bool> taken(n);
    for (std::size_t t = 0; t < n; ++t) {
      const std::size_t file = t * stride % n;
      EXPECT_FALSE(taken[file]) << "taken twice: " << file;
      taken[file] = true;
    }
    if (n < 100 * kInProgress) continue;
    for (std::size_t start = 0; start + kInProgress <= n; start += n / 97) {
      std::vector<std::size_t> files;
      for (std::size_t t = start; t < start + kInProgress; ++t) files.push_back(t * stride % n);
      std::sort(files.begin(), files.end());
      std::size_t closest = files.front() + n - files.back();
      for (std::size_t k = 1; k < files.size(); ++k) {
        closest = std::min(closest, files[k] - files[k - 1]);
      }
      EXPECT_GE(closest, n / (4 * kInProgress)) << "from take " << start;
    }
  }
}

}  // namespace
}  // namespace m2l
