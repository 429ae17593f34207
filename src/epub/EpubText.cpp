#include "epub/EpubText.h"

#include <array>

#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8.h"

namespace m2l {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kXhtmlBreak = "<br/>";
constexpr std::string_view kLineBreakSpace = " ";

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// C1 control characters U+0080 .. U+009F are C2 80 .. C2 9F in UTF-8.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;

// The bytes that AppendEscaped does not copy as they are: XML's markup
// characters, line breaks, control characters but the tab, and the lead
// byte of the C1 controls' sequences.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned c = 0; c < kFirstPrintable; ++c) special[c] = c != static_cast<unsigned>(kTab);
  for (unsigned char c : {'&', '<', '>', '"'}) special[c] = true;
  special[kDelete] = true;
  special[kC1Lead] = true;
  return special;
}();

// Appends valid UTF-8 text escaped, with its line breaks as `line_break` and
// the control characters XML cannot carry (or HTML calls errors) as U+FFFD.
// Runs of plain bytes are copied whole.
void AppendEscaped(std::string& out, std::string_view utf8, std::string_view line_break) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t plain = i;
    while (plain < utf8.size() && !kSpecial[static_cast<unsigned char>(utf8[plain])]) ++plain;
    out.append(utf8.substr(i, plain - i));
    i = plain;
    if (i == utf8.size()) break;
    const char c = utf8[i++];
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case kCr:
        if (i < utf8.size() && utf8[i] == kLf) ++i;
        out += line_break;
        continue;
      case kLf:
        out += line_break;
        continue;
      default:
        break;
    }
    if (static_cast<unsigned char>(c) != kC1Lead) {
      out += kReplacement;
    } else if (i < utf8.size() && static_cast<unsigned char>(utf8[i]) >= kC1First &&
               static_cast<unsigned char>(utf8[i]) <= kC1Last) {
      out += kReplacement;
      ++i;
    } else {
      out += c;
    }
  }
}

}  // namespace

void AppendXhtmlText(std::string& out, std::string_view sjis) {
  AppendEscaped(out, SjisToUtf8(LineCursor::BeforeNul(sjis)), kXhtmlBreak);
}

std::string XhtmlText(std::string_view sjis) {
  std::string out;
  AppendXhtmlText(out, sjis);
  return out;
}

void AppendXmlLine(std::string& out, std::string_view sjis) {
  AppendEscaped(out, SjisToUtf8(LineCursor::BeforeNul(sjis)), kLineBreakSpace);
}

std::string XmlLine(std::string_view sjis) {
  std::string out;
  AppendXmlLine(out, sjis);
  return out;
}

std::string XmlLineFromUtf8(std::string_view utf8) {
  std::string out;
  AppendEscaped(out, ValidUtf8(utf8), kLineBreakSpace);
  return out;
}

}  // namespace m2l
