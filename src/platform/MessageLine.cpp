/*
 * Builds one-line messages for a terminal out of text that may hold control characters or broken
 * UTF-8. EscapeForTerminal makes such bytes visible, with Utf8SequenceLength deciding which bytes
 * above 0x7F may pass. FileLine and FormatWithPaths combine escaped paths, which keep their own
 * bytes, with message text converted to the locale's charset.
 */
#include "platform/MessageLine.h"

#include <cstdint>
#include <vector>

#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at text[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, std::uint32_t& code) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char lead = byte(0);
  std::size_t length;
  std::uint32_t min;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 on only values past
  // U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(k) & 0x3F);
  }
  // The bytes E0 80 80 have the right shape but give code 0, below the 0x800 a three-byte form
  // must reach, so they are refused.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // Doubling the backslash keeps a literal backslash and n in the text distinct from an escaped
    // newline.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexEscape(out, c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      std::uint32_t code = 0;
      std::size_t length = Utf8SequenceLength(text, i, code);
      if (length == 0) {
        // Only this byte is escaped and the scan resumes at the next one, so E3 81 41 comes out as
        // \xe3\x81A with the letter kept.
        AppendHexEscape(out, c);
      } else if (code <= 0x9F) {
        // U+0080 to U+009F are control characters too, though validly encoded: C2 9B is written as
        // \xc2\x9b.
        for (std::size_t k = 0; k < length; ++k)
          AppendHexEscape(out, static_cast<unsigned char>(text[i + k]));
        i += length;
        continue;
      } else {
        out.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    ++i;
  }
  return out;
}

std::string FileLine(std::string_view program, std::string_view path, std::string_view message,
                     std::string_view reason) {
  std::string line = ToLocaleCharset(program);
  line += ": ";
  line += EscapeForTerminal(path);
  line += ": ";
  line += ToLocaleCharset(EscapeForTerminal(message));
  if (!reason.empty()) {
    line += " (";
    line += ToLocaleCharset(EscapeForTerminal(reason));
    line += ")";
  }
  return line;
}

std::string FormatWithPaths(std::string_view message,
                            std::initializer_list<std::string_view> paths) {
  // The placeholders are ASCII, which every set the programs meet keeps as
  // it is; so the message is converted whole and the paths put in after.
  std::vector<std::string> escaped;
  escaped.reserve(paths.size());
  for (std::string_view path : paths) escaped.push_back(EscapeForTerminal(path));
  // These views point into escaped, which must stay unchanged until Format has returned.
  std::vector<std::string_view> values(escaped.begin(), escaped.end());
  return Format(ToLocaleCharset(message), values);
}

}  // namespace m2l
