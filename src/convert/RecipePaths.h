#pragma once

#include <string>
#include <string_view>

namespace m2l {

inline constexpr std::string_view kRecipeExtension = ".rci";
inline constexpr std::string_view kOutputExtension = ".prc";

// True when the path's extension is ".rci", ASCII letter case ignored.
bool IsRecipeFile(std::string_view path);

// The path's file name with its extension replaced by ".prc" (a name without
// "." gets ".prc" appended).
std::string OutputFileName(std::string_view path);
// The same rule with another extension (".epub"), given with its ".".
std::string OutputFileName(std::string_view path, std::string_view extension);

}  // namespace m2l
