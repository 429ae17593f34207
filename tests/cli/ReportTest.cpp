// The reporter's lines and counts, written to a memory stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "cli/Report.h"
#include "platform/Errors.h"
#include "platform/Translation.h"
#include "tests/support/TestLocale.h"

namespace m2l {
namespace {

// A stream whose bytes the test can read back.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&data_, &size_)) {}
  // Closing comes first because it flushes and may still move the buffer; the buffer then belongs
  // to the caller and has to be freed.
  ~MemoryStream() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* File() const { return file_; }
  std::string Text() {
    // data_ and size_ are only up to date after a flush. The bytes are copied, since a later write
    // may move the buffer, and taken by length, so a zero byte would not end them early.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  // Declared last so that data_ and size_ have had their initial values before open_memstream
  // receives their addresses.
  std::FILE* file_;
};

struct LineCase {
  const char* name;
  std::function<void(Reporter&)> report;
  std::string line;
};

TEST(ReporterTest, EveryLineAboutAPathIsEscapedAndCarriesItsReason) {
  // Control characters become visible escapes in paths and in reasons alike: a newline turns into
  // \n, byte 0x1b into \x1b. Valid UTF-8 such as 日本 stays readable, while the bytes 0x93 0xf8,
  // which are not UTF-8, are escaped one by one.
  const LineCase cases[] = {
      {"FailedWithReason",
       [](Reporter& r) { r.Failed("x.rci", EFOpenError("x.rci", "Permission denied")); },
       "rci2prc: x.rci: cannot open file x.rci (Permission denied)\n"},
      {"FailedWithoutReason", [](Reporter& r) { r.Failed("out/x.prc", EWriteError()); },
       "rci2prc: out/x.prc: write error\n"},
      {"FailedOtherError", [](Reporter& r) { r.Failed("a\nb.rci", std::runtime_error("boom")); },
       "rci2prc: a\\nb.rci: boom\n"},
      {"PathInMessageEscaped",
       [](Reporter& r) { r.Failed("\x1b[2J.rci", EFOpenError("\x1b[2J.rci", "x")); },
       "rci2prc: \\x1b[2J.rci: cannot open file \\x1b[2J.rci (x)\n"},
      {"Skipped", [](Reporter& r) { r.Skipped("t\tab.rci", SkipReason::kNotRecipeFile); },
       "rci2prc: t\\tab.rci: skipped: not a recipe file\n"},
      {"SkippedWithDetail",
       [](Reporter& r) {
         r.Skipped("d.rci", SkipReason::kDamagedContents,
                   "the dish photograph is not a valid JPEG: Bogus\x1b marker (bytes 80..99)");
       },
       "rci2prc: d.rci: skipped: damaged recipe file (the dish photograph is not a valid JPEG: "
       "Bogus\\x1b marker (bytes 80..99))\n"},
      {"NoRecipeFile", [](Reporter& r) { r.NoRecipeFile("e\rmpty"); },
       "rci2prc: warning: e\\rmpty: no recipe file found\n"},
      {"Refused", [](Reporter& r) { r.Refused("b/日本.rci", "out/\x7f.prc", "a/\x93\xf8.rci"); },
       "rci2prc: b/日本.rci: not converted: its output out/\\x7f.prc is the output of "
       "a/\\x93\\xf8.rci\n"},
  };
  for (const LineCase& c : cases) {
    // A fresh stream and reporter for each case, so the comparison covers the whole output, final
    // newline included.
    MemoryStream err;
    Reporter reporter(err.File(), false, false);
    c.report(reporter);
    EXPECT_EQ(err.Text(), c.line) << c.name;
    EXPECT_FALSE(reporter.ErrorStreamFailed()) << c.name;
  }
}

TEST(ReporterTest, SummaryCountsEachReasonOfSkippingInItsOrder) {
  MemoryStream err;
  Reporter reporter(err.File(), true, false);
  reporter.Converted();
  reporter.Skipped("a.rci", SkipReason::kDamagedContents, "block 2 ends before block 3");
  reporter.Skipped("b.txt", SkipReason::kNotRecipeFileName);
  reporter.Skipped("c.rci", SkipReason::kDamagedContents, "x");
  reporter.Failed("d.rci", "boom");
  // Marks where the lines printed so far end, so that only what Summary adds is compared.
  const std::size_t lines_end = err.Text().size();
  reporter.Summary();
  // The reasons come in a fixed order, not that of arrival: the file name reason is listed first
  // although a damaged file was reported before it. Reasons with no files are left out. The recap
  // below does follow the order of the calls.
  EXPECT_EQ(err.Text().substr(lines_end),
            "rci2prc: 1 converted, 3 skipped (1 not a recipe file name, 2 damaged), 1 failed\n"
            "rci2prc: skipped or failed:\n"
            "  a.rci: skipped: damaged recipe file (block 2 ends before block 3)\n"
            "  b.txt: skipped: not a recipe file name\n"
            "  c.rci: skipped: damaged recipe file (x)\n"
            "  d.rci: boom\n");
  EXPECT_FALSE(reporter.AllConverted());

  // With nothing skipped or failed, the brackets and the recap both disappear.
  MemoryStream clean;
  Reporter all(clean.File(), true, false);
  all.Converted();
  all.Summary();
  EXPECT_EQ(clean.Text(), "rci2prc: 1 converted, 0 skipped, 0 failed\n");
  EXPECT_TRUE(all.AllConverted());
}

// The recap below the summary lists the first kRecapFiles files skipped or
// failed, in the order of their lines, and counts the rest; the lines that
// count neither (warnings, -v) are not in it.
TEST(ReporterTest, SummaryListsTheFirstFilesSkippedOrFailedAndCountsTheRest) {
  struct RecapCase {
    const char* name;
    std::size_t bad;
    const char* more;  // the last line, or nothing
  };
  // Sized around the limit: exactly kRecapFiles must print no "more" line, and one file above it
  // must print "and 1 more".
  const RecapCase cases[] = {
      {"none", 0, nullptr},
      {"all listed", Reporter::kRecapFiles, nullptr},
      {"one more", Reporter::kRecapFiles + 1, "  and 1 more\n"},
      {"many more", Reporter::kRecapFiles + 25, "  and 25 more\n"},
  };
  for (const RecapCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream err;
    Reporter reporter(err.File(), true, false, true);
    reporter.NoRecipeFile("empty");
    std::string expected;
    for (std::size_t i = 0; i < c.bad; ++i) {
      const std::string name = std::to_string(i) + ".rci";
      reporter.Wrote("good.rci", "good.prc");
      // Even files are skipped and odd ones failed, which shows that both kinds share one list and
      // one limit.
      if (i % 2 == 0) {
        reporter.Skipped(name, SkipReason::kNotRecipeFile);
        if (i < Reporter::kRecapFiles) expected += "  " + name + ": skipped: not a recipe file\n";
      } else {
        reporter.Failed(name, EWriteError());
        if (i < Reporter::kRecapFiles) expected += "  " + name + ": write error\n";
      }
    }
    const std::size_t lines_end = err.Text().size();
    reporter.Summary();
    const std::string recap = err.Text().substr(lines_end);
    // Steps over the line of counts, leaving just the recap.
    const std::size_t summary_end = recap.find('\n') + 1;
    // The warning about the empty folder was printed, yet it must not bring up a recap heading.
    if (c.bad == 0) {
      EXPECT_EQ(recap.substr(summary_end), "");
      continue;
    }
    EXPECT_EQ(recap.substr(summary_end),
              "rci2prc: skipped or failed:\n" + expected + (c.more ? c.more : ""));
  }
}

// A file's reporter holds its lines until the run's writes them, so that the
// lines come in the order WriteHeld is called whatever file is told first;
// counts reach the run's reporter, and so does the recap, in that order.
TEST(ReporterTest, FileReportersHoldTheirLinesUntilWrittenInOrder) {
  MemoryStream err;
  Reporter reporter(err.File(), true, false);
  reporter.HoldLines(4);
  // Files 0..3 in progress, told in the order 2, 0, 3, 1.
  reporter.ForFile(2).Failed("2.rci", "boom");
  reporter.ForFile(0).Skipped("0.rci", SkipReason::kNotRecipeFile);
  // A converted file has no line to hold; only its count reaches the run's reporter.
  reporter.ForFile(3).Converted();
  reporter.ForFile(1).Skipped("1.rci", SkipReason::kDamagedContents, "cut");
  EXPECT_EQ(err.Text(), "");
  // File 0's lines must be written before file 4 is told, since both use the same slot.
  for (std::size_t i = 0; i < 4; ++i) reporter.WriteHeld(i);
  // The slot of file 0 serves file 4.
  reporter.ForFile(4).Failed("4.rci", "late");
  // With four slots, file 4 comes round to the slot of file 0, hence the same address.
  EXPECT_EQ(&reporter.ForFile(4), &reporter.ForFile(0));
  reporter.WriteHeld(4);
  const std::string lines =
      "rci2prc: 0.rci: skipped: not a recipe file\n"
      "rci2prc: 1.rci: skipped: damaged recipe file (cut)\n"
      "rci2prc: 2.rci: boom\n"
      "rci2prc: 4.rci: late\n";
  EXPECT_EQ(err.Text(), lines);
  reporter.Summary();
  EXPECT_EQ(err.Text(), lines +
                            "rci2prc: 1 converted, 2 skipped (1 not a recipe file, 1 damaged), "
                            "2 failed\n"
                            "rci2prc: skipped or failed:\n"
                            "  0.rci: skipped: not a recipe file\n"
                            "  1.rci: skipped: damaged recipe file (cut)\n"
                            "  2.rci: boom\n"
                            "  4.rci: late\n");
}

struct ProgressCase {
  const char* name;
  std::size_t done, total;
  double seconds;
  int width;
  std::string line;
};

TEST(FormatProgressTest, FitsTheBarAndTheRateIntoTheWidth) {
  // The bar is never wider than 40 cells here, even when the terminal has room for more.
  const std::string bar_40_empty = " [" + std::string(40, ' ') + "]";
  // The last column stays free, so 80 columns allow 79. In the second case the text before the bar
  // takes 25, the brackets and their space 3 and the rate 23, leaving 28 cells; 1234 of 10000
  // fills 3 of them. The 8766 files left at 850 a second give 0:10. In the hour case 9999 seconds
  // are 166 minutes and 39 seconds.
  const ProgressCase cases[] = {
      {"at the start: no rate yet, the widest bar", 0, 10, 0.0, 80,
       "rci2prc: 0/10 files" + bar_40_empty},
      {"under way: the bar as wide as the rest allows", 1234, 10000, 1234.0 / 850.0, 80,
       "rci2prc: 1234/10000 files [===" + std::string(25, ' ') + "] 850 files/s, 0:10 left"},
      {"done: the bar full", 10, 10, 2.0, 80,
       "rci2prc: 10/10 files [" + std::string(35, '=') + "] 5 files/s, 0:00 left"},
      {"more than an hour left counts in minutes", 1, 10000, 1.0, 80,
       "rci2prc: 1/10000 files [" + std::string(31, ' ') + "] 1 files/s, 166:39 left"},
      {"no total: no bar", 0, 0, 0.0, 80, "rci2prc: 0/0 files"},
      {"too narrow for a bar: the line cut before the last column", 5, 10, 1.0, 40,
       "rci2prc: 5/10 files 5 files/s, 0:01 lef"},
      {"no width known: nothing cut", 5, 10, 1.0, 1, "rci2prc: 5/10 files 5 files/s, 0:01 left"},
  };
  for (const ProgressCase& c : cases) {
    EXPECT_EQ(FormatProgress(c.done, c.total, c.seconds, c.width), c.line) << c.name;
    // Width 1 stands for an unknown width, where the line is left uncut. The other lines are plain
    // ASCII, so bytes equal columns.
    if (c.width > 1) {
      EXPECT_LT(c.line.size(), static_cast<std::size_t>(c.width)) << c.name;
    }
  }
}

TEST(ReporterTest, AFailedWriteToTheErrorStreamIsRemembered) {
  // On Linux every write to this device fails with "no space left", though stdio may only notice
  // when its buffer is flushed.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  {
    // The inner block ends the reporter's life before the stream it writes to is closed.
    Reporter reporter(full, true, false);
    reporter.Converted();
    EXPECT_FALSE(reporter.ErrorStreamFailed()) << "nothing written yet";
    reporter.Summary();
    EXPECT_TRUE(reporter.ErrorStreamFailed());
    EXPECT_TRUE(reporter.AllConverted()) << "the counts stay what they are";
  }
  std::fclose(full);
}

// The bar's words in Japanese take two columns a character: the line still
// fits the terminal, and is never cut inside a character.
TEST(FormatProgressTest, JapaneseLineFitsTheTerminal) {
  ::setenv("LOCPATH", M2L_TEST_LOCALES, 1);
  InitTranslation();  // the catalogue beside this program, in bin/locale
  test::UseUtf8CharacterSet();
  test::ScopedLocale japanese(LC_MESSAGES, "ja_JP.UTF-8");
  // Checks that the Japanese catalogue is really in use, as the loop below would prove little with
  // English text. Half done fills 20 of the 40 cells, and zero seconds give no rate.
  ASSERT_EQ(FormatProgress(1, 2, 0, 200),
            "rci2prc: 1/2 ファイル [" + std::string(20, '=') + std::string(20, ' ') + "]");
  // The widths sit around the places where a cut matters. The count and ファイル take 28 columns:
  // width 24 allows 23, so only one of the wide characters fits after the first 20, while width 25
  // allows 24 and takes two. With the rate the text is 57 columns, which width 58 just holds and
  // width 57 does not.
  for (int width : {10, 24, 25, 30, 40, 57, 58, 60, 80, 120}) {
    const std::string line = FormatProgress(1234, 10000, 10.0, width);
    int columns = 0;
    for (std::size_t i = 0; i < line.size();) {
      auto lead = static_cast<unsigned char>(line[i]);
      // The lead byte of a UTF-8 character tells its length, so the loop moves by whole
      // characters.
      std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ASSERT_LE(i + length, line.size()) << width << ": cut inside a character: " << line;
      for (std::size_t k = 1; k < length; ++k)
        ASSERT_EQ(static_cast<unsigned char>(line[i + k]) & 0xC0, 0x80) << width << ": " << line;
      // Counting two columns for whatever is not ASCII holds for this text, whose other characters
      // are kana, kanji and full-width punctuation.
      columns += lead < 0x80 ? 1 : 2;
      i += length;
    }
    EXPECT_LT(columns, width) << line;
    // A narrow line must be a beginning of this text, and a wide one must begin with it.
    EXPECT_TRUE(std::string("rci2prc: 1234/10000 ファイル").starts_with(line) ||
                line.starts_with("rci2prc: 1234/10000 ファイル"))
        << line;
  }
  // 1234 files in 10 seconds are 123.4 a second, shown as 123; the remaining 8766 then need about
  // 71 seconds, or 1:11.
  EXPECT_NE(FormatProgress(1234, 10000, 10.0, 120).find(" 毎秒 123 ファイル、残り 1:11"),
            std::string::npos);
}

}  // namespace
}  // namespace m2l
