// The order in which the batch's workers take the files.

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
