// The reporter's lines and counts, written to a memory stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "cli/Report.h"
#include "platform/Errors.h"

namespace m2l {
namespace {

// A stream whose bytes the test can read back.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryStream() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* File() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

struct LineCase {
  const char* name;
  std::function<void(Reporter&)> report;
  std::string line;
};

TEST(ReporterTest, EveryLineAboutAPathIsEscapedAndCarriesItsReason) {
  const LineCase cases[] = {
      {"FailedWithReason",
       [](Reporter& r) { r.Failed("x.rci", EFOpenError("x.rci", "Permission denied")); },
       "rci2prc: x.rci: ファイル x.rci は開けません (Permission denied)\n"},
      {"FailedWithoutReason", [](Reporter& r) { r.Failed("out/x.prc", EWriteError()); },
       "rci2prc: out/x.prc: ストリームへの書き込みエラー\n"},
      {"FailedOtherError", [](Reporter& r) { r.Failed("a\nb.rci", std::runtime_error("boom")); },
       "rci2prc: a\\nb.rci: boom\n"},
      {"PathInMessageEscaped",
       [](Reporter& r) { r.Failed("\x1b[2J.rci", EFOpenError("\x1b[2J.rci", "x")); },
       "rci2prc: \\x1b[2J.rci: ファイル \\x1b[2J.rci は開けません (x)\n"},
      {"Skipped", [](Reporter& r) { r.Skipped("t\tab.rci", SkipReason::kDamagedContents); },
       "rci2prc: t\\tab.rci: skipped: damaged contents\n"},
      {"NoRecipeFile", [](Reporter& r) { r.NoRecipeFile("e\rmpty"); },
       "rci2prc: warning: e\\rmpty: no recipe file found\n"},
      {"Replaced", [](Reporter& r) { r.Replaced("out/\x7f.prc", "a/\x93\xf8.rci", "b/日本.rci"); },
       "rci2prc: warning: out/\\x7f.prc: output of a/\\x93\\xf8.rci replaced by b/日本.rci\n"},
  };
  for (const LineCase& c : cases) {
    MemoryStream err;
    Reporter reporter(err.File(), false, false);
    c.report(reporter);
    EXPECT_EQ(err.Text(), c.line) << c.name;
    EXPECT_FALSE(reporter.ErrorStreamFailed()) << c.name;
  }
}

TEST(ReporterTest, AFailedWriteToTheErrorStreamIsRemembered) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  {
    Reporter reporter(full, true, false);
    reporter.Converted();
    EXPECT_FALSE(reporter.ErrorStreamFailed()) << "nothing written yet";
    reporter.Summary();
    EXPECT_TRUE(reporter.ErrorStreamFailed());
    EXPECT_TRUE(reporter.AllConverted()) << "the counts stay what they are";
  }
  std::fclose(full);
}

}  // namespace
}  // namespace m2l
