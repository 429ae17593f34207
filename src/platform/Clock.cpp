#include "platform/Clock.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace m2l {

namespace {

// SOURCE_DATE_EPOCH as the reproducible-builds convention has it: a decimal
// count of seconds since 1970-01-01 00:00:00 UTC, digits only. Anything else
// (empty, a sign, spaces, letters, a value beyond time_t) is ignored.
std::optional<std::time_t> SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr || *value == '\0') return std::nullopt;
  const char* end = value + std::strlen(value);
  if (*value < '0' || *value > '9') return std::nullopt;
  std::time_t t = 0;
  const auto [ptr, ec] = std::from_chars(value, end, t);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return t;
}

}  // namespace

std::time_t SystemClock::Now() const {
  if (const auto t = SourceDateEpoch()) return *t;
  return std::time(nullptr);
}

}  // namespace m2l
