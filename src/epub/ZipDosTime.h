#pragma once

#include <cstdint>
#include <ctime>

namespace m2l {

// ZIP entries carry MS-DOS times: years 1980 to 2107, seconds in steps of 2.
struct DosTime {
  std::uint16_t time;
  std::uint16_t date;
};
inline constexpr int kDosFirstYear = 1980;
inline constexpr int kDosLastYear = 2107;

// The DOS fields of t in UTC; a time before 1980 gives 1980-01-01 00:00:00,
// one after 2107 (or one gmtime_r cannot express) 2107-12-31 23:59:58.
DosTime ToDosTime(std::time_t t);

}  // namespace m2l
