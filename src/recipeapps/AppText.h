#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Recipe values as the recipe apps take them: UTF-8 text, never escaped
// here (the JSON writer does that). A value ends at its first NUL; bytes
// that do not decode become U+FFFD, and so does every control character but
// TAB (C0, DEL and C1) that is not a line break.

// A text that keeps its lines: CR LF, a lone CR and a lone LF each become
// "\n".
std::string AppText(std::string_view sjis);

// A text on one line (names, labels): each line break becomes a space.
std::string AppLine(std::string_view sjis);

// UTF-8 from outside (a file name) made the same: a byte that does not
// begin a valid UTF-8 sequence becomes U+FFFD, line breaks a space, control
// characters U+FFFD, and nothing ends at a NUL.
std::string AppLineFromUtf8(std::string_view utf8);

}  // namespace m2l
