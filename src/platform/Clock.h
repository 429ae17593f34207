#pragma once

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace m2l {

// The last second an output can carry: 9999-12-31 23:59:59 UTC (an EPUB's
// dates have four-digit years), or the last a time_t holds where it has 32
// bits (the web core).
inline constexpr std::time_t kLastOutputTime = static_cast<std::time_t>(
    std::min<long long>(253402300799, std::numeric_limits<std::time_t>::max()));

// The time of a SOURCE_DATE_EPOCH value, as the reproducible-builds
// convention has it: decimal digits only, seconds since 1970-01-01 00:00:00
// UTC, here no later than kLastOutputTime. nullopt for anything else (a
// sign, spaces, letters, a later time).
std::optional<std::time_t> ParseSourceDateEpoch(std::string_view text);

// SOURCE_DATE_EPOCH's value when it is set to something that
// ParseSourceDateEpoch refuses; nullopt when it is unset, empty or valid.
// The programs look at it once at start (rci2prc refuses it, the window
// program says that it uses the clock).
std::optional<std::string> InvalidSourceDateEpoch();

// The source of "now" for the output's dates; tests give a fixed one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t Now() const = 0;
};

// The time SOURCE_DATE_EPOCH gives when it is valid, else the system's time
// (an invalid value is ignored here).
class SystemClock : public Clock {
 public:
  std::time_t Now() const override;
};

// A clock that always answers the same time.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::time_t t) : t_(t) {}
  std::time_t Now() const override { return t_; }

 private:
  std::time_t t_;
};

}  // namespace m2l
