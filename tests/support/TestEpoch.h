#pragma once

#include <ctime>
#include <string>

namespace m2l::test {

// The date of every database the tests build or have the programs write
// (SOURCE_DATE_EPOCH): 2000-01-01 00:00:00 UTC.
inline constexpr std::time_t kTestEpoch = 946684800;
inline const std::string kTestEpochSetting = "SOURCE_DATE_EPOCH=" + std::to_string(kTestEpoch);

}  // namespace m2l::test
