#pragma once

#include <string>

namespace m2l {

// The text of a built database as --print shows it: read back through the
// decoder, line ends LF, UTF-8 (bytes that do not decode become U+FFFD).
// Raises EPalmDocFormat for bytes that are not such a database.
std::string DisplayText(const std::string& database);

}  // namespace m2l
