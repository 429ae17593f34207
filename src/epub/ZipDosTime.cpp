/*
 * Packs a UTC time into the two 16-bit DOS fields of a ZIP header, clamped to the years they can
 * hold.
 */
#include "epub/ZipDosTime.h"

namespace m2l {

DosTime ToDosTime(std::time_t t) {
  std::tm utc{};
  // A time gmtime_r cannot express lies beyond every year it can.
  int year = gmtime_r(&t, &utc) != nullptr ? utc.tm_year + 1900 : kDosLastYear + 1;
  if (year < kDosFirstYear) return {0, static_cast<std::uint16_t>(1 << 5 | 1)};  // 1980-01-01
  if (year > kDosLastYear) {
    utc = std::tm{};
    utc.tm_mon = 11, utc.tm_mday = 31, utc.tm_hour = 23, utc.tm_min = 59, utc.tm_sec = 58;
    year = kDosLastYear;
  }
  auto time = static_cast<std::uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
  // Years count from 1980 and months from 1: 2024-03-05 packs as 44 << 9 | 3 << 5 | 5, which is
  // 22629.
  auto date =
      static_cast<std::uint16_t>((year - kDosFirstYear) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
  return {time, date};
}

}  // namespace m2l
