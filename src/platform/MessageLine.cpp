/*
 * Builds lines for a terminal out of messages, reasons and paths, so that control bytes in them
 * show as visible escapes. Messages and reasons are UTF-8 and are converted to the locale's
 * character set, while paths are read as bytes already in that set and are escaped without
 * conversion. The error lines join a start, the error's text and its reason, and the caller adds
 * the line end.
 */
#include "platform/MessageLine.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

}  // namespace

// i must be below text.size(), since the lead byte is read unchecked. code may be changed even
// when 0 is returned, so it counts only with a non-zero length. For E3 81 82 the lead gives 3, the
// next byte 0xC1 and the last 0x3042, with length 3.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, std::uint32_t& code) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char lead = byte(0);
  std::size_t length;
  std::uint32_t min;
  // 0xC0 and 0xC1 could start only overlong forms, and 0xF5 and above only values past U+10FFFF,
  // so none of them is taken as a lead.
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
  // min catches the overlong forms that the lead byte lets through: E0 80 AF decodes to 0x2F,
  // below the 0x800 that three bytes must reach.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

namespace {

// A name shows every byte it has: backslashes doubled, line ends and tabs
// named. A printed text keeps its line feeds, tabs and backslashes as they
// are, for the reader.
enum class Escaping { kName, kText };

std::string Escape(std::string_view text, Escaping escaping) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // A carriage return is not let through here: in a printed text it falls to the control branch
    // below and becomes "\x0d", as it could move the cursor back over what was shown.
    if (escaping == Escaping::kText && (c == '\\' || c == '\n' || c == '\t')) {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r' && escaping == Escaping::kName) {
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
      // Just this one byte is escaped, and decoding starts again at the next, so a valid character
      // right after a broken sequence is kept.
      if (length == 0) {
        AppendHexEscape(out, c);
      } else if (code <= 0x9F) {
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

}  // namespace

std::string EscapeForTerminal(std::string_view text) { return Escape(text, Escaping::kName); }

std::string EscapeControls(std::string_view text) { return Escape(text, Escaping::kText); }

std::string EscapeName(std::string_view name) {
  if (LocaleCharsetIsUtf8()) return EscapeForTerminal(name);
  std::string out;
  out.reserve(name.size());
  std::mbstate_t state{};
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // i moves past whole characters, so a byte below 0x80 that is the second half of a decoded
    // character does not come here: a 0x5C inside a Shift-JIS pair is not doubled as a backslash.
    if (c < 0x80) {
      out += EscapeForTerminal(name.substr(i, 1));
      ++i;
      continue;
    }
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, name.data() + i, name.size() - i, &state);
    // The values -1 and -2 stand for an invalid and an incomplete character; neither is a length
    // to advance by. After them the state may be undefined or hold half a character, so it is
    // cleared before the next byte.
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
        length == 0) {
      // The next byte starts afresh.
      AppendHexEscape(out, c);
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    if (std::iswprint(static_cast<wint_t>(character))) {
      out.append(name.substr(i, length));
    } else {
      for (std::size_t k = 0; k < length; ++k)
        AppendHexEscape(out, static_cast<unsigned char>(name[i + k]));
    }
    i += length;
  }
  return out;
}

namespace {

// "PROGRAM: " and the path's "PATH: " when there is one.
std::string LineStart(std::string_view program, const std::string_view* path) {
  std::string line = ToLocaleCharset(program);
  line += ": ";
  if (path != nullptr) {
    line += EscapeName(*path);
    line += ": ";
  }
  return line;
}

void AppendReason(std::string& line, std::string_view reason) {
  if (reason.empty()) return;
  line += " (";
  // Escaping comes before conversion because it reads UTF-8; in another character set the
  // converted bytes would look invalid and be escaped.
  line += ToLocaleCharset(EscapeForTerminal(reason));
  line += ")";
}

std::string ErrorLineFrom(std::string line, const std::exception& error) {
  line += LocaleMessage(error);
  // An exception from outside the Exception family, such as a standard library one, has no reason,
  // and its line ends after the message.
  const auto* own = dynamic_cast<const Exception*>(&error);
  if (own != nullptr) AppendReason(line, own->Reason());
  return line;
}

}  // namespace

std::string FileLine(std::string_view program, std::string_view path, std::string_view message,
                     std::string_view reason) {
  std::string line = LineStart(program, &path);
  line += ToLocaleCharset(EscapeForTerminal(message));
  AppendReason(line, reason);
  return line;
}

std::string FormatWithPaths(std::string_view message, std::span<const std::string> paths) {
  // The placeholders are ASCII, which every set the programs meet keeps as
  // it is; so the message is converted whole and the paths put in after.
  std::vector<std::string> escaped;
  escaped.reserve(paths.size());
  for (std::string_view path : paths) escaped.push_back(EscapeName(path));
  // The views point into escaped, which must be complete before they are taken and must live until
  // Format returns.
  std::vector<std::string_view> values(escaped.begin(), escaped.end());
  return Format(ToLocaleCharset(message), values);
}

std::string FormatWithPaths(std::string_view message,
                            std::initializer_list<std::string_view> paths) {
  std::vector<std::string> copies(paths.begin(), paths.end());
  return FormatWithPaths(message, std::span<const std::string>(copies));
}

std::string LocaleMessage(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  // Errors with a LocalText go this way even when what() holds the same words, since there the
  // data are already mixed into the message and would be converted along with it. Here the pattern
  // is converted and the data keep their own bytes.
  if (own != nullptr && own->Text()) {
    return FormatWithPaths(Tr(own->Text()->pattern), std::span(own->Text()->data));
  }
  return ToLocaleCharset(EscapeForTerminal(error.what()));
}

std::string ErrorLine(std::string_view program, std::string_view path,
                      const std::exception& error) {
  return ErrorLineFrom(LineStart(program, &path), error);
}

std::string ErrorLine(std::string_view program, const std::exception& error) {
  return ErrorLineFrom(LineStart(program, nullptr), error);
}

}  // namespace m2l
