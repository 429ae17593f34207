/*
 * Takes the time from SOURCE_DATE_EPOCH or the system, reading the environment anew at each call;
 * an empty variable counts as unset both for the clock and for the check that reports a refused
 * value.
 */
#include "platform/Clock.h"

#include <charconv>
#include <cstdlib>

namespace m2l {
namespace {

const char* SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<std::time_t> ParseSourceDateEpoch(std::string_view text) {
  // from_chars alone would take a leading minus.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::time_t t = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), t);
  // from_chars stops at the first non-digit and reports overflow in error, so end must be the
  // text's end: "12a" stops at "a" and is refused.
  if (error != std::errc() || end != text.data() + text.size() || t > kLastOutputTime)
    return std::nullopt;
  return t;
}

std::optional<std::string> InvalidSourceDateEpoch() {
  const char* value = SourceDateEpoch();
  if (value == nullptr || ParseSourceDateEpoch(value)) return std::nullopt;
  return std::string(value);
}

std::time_t SystemClock::Now() const {
  if (const char* value = SourceDateEpoch())
    if (const auto t = ParseSourceDateEpoch(value)) return *t;
  return std::time(nullptr);
}

}  // namespace m2l
