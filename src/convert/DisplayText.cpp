/*
 * Decodes a built database back to readable UTF-8 text, and escapes that text only for a terminal.
 */
#include "convert/DisplayText.h"

#include <unistd.h>

#include "palmdoc/PalmDocReader.h"
#include "platform/MessageLine.h"
#include "platform/TextEncoding.h"

namespace m2l {

std::string DisplayText(const std::string& database) {
  std::string text = ReadPalmDocText(database);
  std::string lf;
  lf.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF gives one LF and a lone CR gives one too: "a\r\nb\rc" becomes "a\nb\nc".
    if (text[i] != '\r') {
      lf += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      lf += '\n';
    }
  }
  return SjisToUtf8(lf);
}

std::string PrintedText(std::FILE* out, std::string text) {
  if (::isatty(::fileno(out)) != 1) return text;
  return EscapeControls(text);
}

}  // namespace m2l
