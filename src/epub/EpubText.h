#pragma once

#include <string>
#include <string_view>

namespace m2l {

// The one place where recipe values become XML text. Every function returns
// UTF-8 that may stand as element content or inside a double-quoted
// attribute: "&", "<", ">" and '"' are escaped, and no character is left that
// XML or HTML cannot carry.

// A Shift-JIS value for an XHTML content document. The value ends at its
// first NUL; bytes that do not decode become U+FFFD; CR LF, a lone CR and a
// lone LF each become "<br/>"; other control characters but TAB (C0, DEL and
// C1) become U+FFFD.
void AppendXhtmlText(std::string& out, std::string_view sjis);
std::string XhtmlText(std::string_view sjis);

// The same for places that hold one line (metadata, titles, attributes,
// navigation entries): each line break becomes a space.
void AppendXmlLine(std::string& out, std::string_view sjis);
std::string XmlLine(std::string_view sjis);

// UTF-8 from outside (a file name, a title given on the command line) made
// safe in the same way: a byte that does not begin a valid UTF-8 sequence
// becomes U+FFFD, line breaks become a space, other control characters
// U+FFFD. Nothing is cut at a NUL (a command-line argument holds none).
std::string XmlLineFromUtf8(std::string_view utf8);

}  // namespace m2l
