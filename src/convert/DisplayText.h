#pragma once

#include <cstdio>
#include <string>

namespace m2l {

// The text of a built database as --print shows it: read back through the
// decoder, line ends LF, UTF-8 (bytes that do not decode become U+FFFD).
// Raises EPalmDocFormat for bytes that are not such a database.
std::string DisplayText(const std::string& database);

// A display text as --print writes it to out: on a terminal with its
// controls escaped (EscapeControls), so that a recipe cannot retitle or clear
// the terminal; into a pipe or a file as it is, since it is data there.
std::string PrintedText(std::FILE* out, std::string text);

}  // namespace m2l
