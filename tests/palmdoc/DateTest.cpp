/*
 * Checks how times become Palm dates, which count the seconds of local civil time since 1904 in 32
 * bits, and how SOURCE_DATE_EPOCH replaces the system clock. Both depend on the process
 * environment, so each test sets the zone or variable through a scoped object that must live until
 * the last conversion.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "palmdoc/DocClass.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/Clock.h"
#include "tests/palmdoc/PalmDocTestData.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEpoch.h"

namespace m2l {
namespace {

using palmdoc::kCreationDateOffset;
using palmdoc::kModificationDateOffset;

// 2000-01-01 00:00:00 in whatever zone is in force.
std::time_t LocalMidnight2000() {
  std::tm tm{};
  tm.tm_year = 100;
  tm.tm_mday = 1;
  // -1 lets mktime decide on summer time, which is in force in January in southern zones such as
  // Lord Howe's.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class LocalDateTest : public testing::TestWithParam<const char*> {};

// 1904 to 2000 is 96 * 365 + 24 = 35064 days, times 86400 seconds = 3029529600. The instant
// differs from zone to zone, but the local reading does not.
TEST_P(LocalDateTest, LocalMidnight2000IsFixedInEveryZone) {
  const test::ScopedTimeZone zone(GetParam());
  const std::time_t t = LocalMidnight2000();
  EXPECT_EQ(PalmDate(t), 3029529600u);

  const FixedClock clock(t);
  TPalmDoc doc(clock);
  const std::string db = doc.BuildDatabase();
  // 3029529600 is B492F400 in hex, stored high byte first. The length is given because the last
  // byte is NUL.
  const std::string date("\xB4\x92\xF4\x00", 4);
  EXPECT_EQ(db.substr(kCreationDateOffset, 4), date);
  EXPECT_EQ(db.substr(kModificationDateOffset, 4), date);
  EXPECT_EQ(db.substr(kModificationDateOffset + 4, 4), std::string(4, '\0'));  // last backup
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalDateTest,
                         testing::Values("UTC", "Asia/Tokyo", "America/New_York",
                                         "Australia/Lord_Howe"),
                         [](const auto& info) {
                           // GoogleTest does not allow "/" in a test name: "Asia/Tokyo" becomes
                           // "Asia_Tokyo".
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '/') c = '_';
                           }
                           return name;
                         });

TEST(DateTest, FixedInstantIsTheLocalCivilTime) {
  constexpr std::time_t kJuly2000Utc = 962409600;  // 2000-07-01 00:00:00 UTC
  {
    const test::ScopedTimeZone zone("Asia/Tokyo");
    EXPECT_EQ(PalmDate(test::kTestEpoch), 3029529600u + 9 * 3600);
  }
  {
    // The offset in force at the instant, summer time included.
    const test::ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(PalmDate(test::kTestEpoch), 3029529600u - 5 * 3600);
    // 1 July is 182 days after 1 January in the leap year 2000, and New York is then 4 hours
    // behind UTC; January's 5 would give a date one hour too early.
    EXPECT_EQ(PalmDate(kJuly2000Utc), 3029529600u + 182 * 86400 - 4 * 3600);
  }
}

TEST(DateTest, WrapsAfter2040) {
  const test::ScopedTimeZone zone("UTC");
  constexpr std::time_t kLastSecond = 2212122495;  // 2040-02-06 06:28:15 UTC
  // 2212122495 plus the 2082844800 seconds from 1904 to 1970 is 4294967295, the largest 32-bit
  // value, so the next second starts again at 0.
  EXPECT_EQ(PalmDate(kLastSecond), 0xFFFFFFFFu);
  EXPECT_EQ(PalmDate(kLastSecond + 1), 0u);
  EXPECT_EQ(PalmDate(kLastSecond + 100), 99u);
  EXPECT_EQ(PalmDate(-palmdoc::kPalmEpochOffset), 0u);  // 1904-01-01 00:00:00
}

TEST(SystemClockTest, SourceDateEpochReplacesNow) {
  {
    const test::ScopedEnv epoch("SOURCE_DATE_EPOCH", "1700000000");
    EXPECT_EQ(SystemClock().Now(), 1700000000);
    // Built without a clock argument, the document takes its time from SOURCE_DATE_EPOCH. The
    // header's date is read only after BuildDatabase has run.
    TPalmDoc doc;
    doc.BuildDatabase();
    EXPECT_EQ(doc.Header.CreationDate, PalmDate(1700000000));
  }
  {
    // Zero is a valid time and must not be taken for an unset variable.
    const test::ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
    EXPECT_EQ(SystemClock().Now(), 0);
  }
}

TEST(SystemClockTest, SourceDateEpochFrom1970ToTheEndOf9999) {
  const struct {
    const char* text;
    std::optional<std::time_t> time;
  } cases[] = {
      {"0", 0},
      {"1700000000", 1700000000},
      {"253402300799", kLastOutputTime},  // 9999-12-31 23:59:59 UTC
      {"253402300800", std::nullopt},     // the year 10000
      {"9223372036854775807", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12x", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1.5", std::nullopt},
  };
  // The accepted range ends at 253402300799. The next two numbers still fit in 64 bits and are
  // refused for their size, while the one of 23 digits would overflow. Signs, spaces and trailing
  // characters are refused too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSourceDateEpoch(c.text), c.time);
    // InvalidSourceDateEpoch reads the environment itself, so the variable is set first. For "12x"
    // it returns "12x"; for "0" and for the empty text it returns nothing.
    const test::ScopedEnv epoch("SOURCE_DATE_EPOCH", c.text);
    // Empty counts as unset; every other refused value is reported.
    EXPECT_EQ(InvalidSourceDateEpoch(),
              c.time || *c.text == '\0' ? std::nullopt : std::optional<std::string>(c.text));
  }
  const test::ScopedEnv unset("SOURCE_DATE_EPOCH", nullptr);
  EXPECT_EQ(InvalidSourceDateEpoch(), std::nullopt);
}

TEST(SystemClockTest, MalformedSourceDateEpochIsIgnored) {
  for (const char* value : {"", "abc", "12x", "-5", "+5", " 5", "5 ", "1.5",
                            "99999999999999999999999", "253402300800", "9223372036854775807"}) {
    SCOPED_TRACE(value);
    const test::ScopedEnv epoch("SOURCE_DATE_EPOCH", value);
    // A refused value must leave the real time, so Now has to fall between two readings of the
    // system clock.
    const std::time_t before = std::time(nullptr);
    const std::time_t now = SystemClock().Now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
  }
  const test::ScopedEnv unset("SOURCE_DATE_EPOCH", nullptr);
  EXPECT_GE(SystemClock().Now(), 1700000000);
}

}  // namespace
}  // namespace m2l
