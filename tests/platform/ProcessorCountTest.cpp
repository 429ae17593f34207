// The processors a process may use: those of its CPU affinity, limited by
// the cgroup v2 CPU quota.

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <string>

#include "platform/ProcessorCount.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

namespace fs = std::filesystem;

struct CpuMaxCase {
  const char* text;
  unsigned limit;
};

// A result of 0 means no limit, which covers "max" as well as text that cannot be read as a
// positive quota and period. A real quota gives at least 1: 1000 / 100000 is 0.01 and rounds up to
// 1, 150000 / 100000 is 1.5 and gives 2. A huge quota is capped at kMaxUsableProcessors.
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
      {"99999999999999 1\n", kMaxUsableProcessors},
  };
  for (const CpuMaxCase& c : cases) EXPECT_EQ(CpuMaxLimit(c.text), c.limit) << c.text;
}

class CgroupCpuLimitTest : public ::testing::Test {
 protected:
  // The cgroup must start with "/". That slash is dropped because appending an absolute path to a
  // filesystem path would replace the scratch folder; "/" alone puts cpu.max in the mount's root.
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
  // The parent's 3 and this 1.5, rounded up to 2, both apply; the smaller holds.
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a/b/c"), 2u) << "the tightest one";
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/", "/a"), 3u) << "a child's limit does not";
  // A container's cgroup shown as the mount's root, without a namespace.
  EXPECT_EQ(CgroupCpuLimit(Mount(), "/x/y", "/x/y/a/b/c"), 2u);
  // The cgroup is the mount's root itself here, which has no cpu.max; those under /a are below it
  // and do not count.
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

TEST(UsableProcessorsTest, CountsTheProcessorsOfTheAffinity) {
  // Made before the affinity is narrowed, so that its destructor restores the old set even when an
  // ASSERT leaves the test early.
  AffinityGuard guard;
  const unsigned unrestricted = UsableProcessors();
  ASSERT_GE(unrestricted, 1u);
  cpu_set_t one;
  CPU_ZERO(&one);
  int first = 0;
  while (!CPU_ISSET(first, &guard.Saved())) ++first;
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableProcessors(), 1u);
  // Not an equality: a CPU quota on the machine running the tests may push the count below the
  // affinity's.
  EXPECT_LE(unrestricted, static_cast<unsigned>(CPU_COUNT(&guard.Saved())));
}

}  // namespace
}  // namespace m2l
