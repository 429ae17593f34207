#pragma once

#include <ctime>

namespace m2l {

// The source of "now" for the output's dates; tests give a fixed one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t Now() const = 0;
};

// The system's time, or the time SOURCE_DATE_EPOCH gives when it is set to a
// valid number of seconds since 1970 UTC (a malformed value is ignored).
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
