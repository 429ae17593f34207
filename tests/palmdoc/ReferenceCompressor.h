#pragma once

#include <string>
#include <string_view>

namespace m2l {

// PalmDoc record compression coded the plain way the format's description
// gives it: a candidate grows byte by byte while a backward scan finds it
// again within the window, codes go first into an intermediate buffer of
// escape units, and a last pass merges those into literal runs. Quadratic in
// the record's length; the oracle that the production compressor must match
// to the byte, and its baseline in the benchmark.
std::string ReferenceCompress(std::string_view record);

}  // namespace m2l
