/*
 * Converts recipe text to UTF-8 and then cleans it in one pass over the bytes. The public
 * functions differ only in their decoding step and in what they put for a line break; Cleaned does
 * the rest and relies on getting valid UTF-8.
 */
#include "recipeapps/AppText.h"

#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8.h"

namespace m2l {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// C1 control characters U+0080 .. U+009F are C2 80 .. C2 9F in UTF-8.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;

// Valid UTF-8 with its line breaks as line_break and its control characters
// as U+FFFD.
std::string Cleaned(std::string_view utf8, std::string_view line_break) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n') {
      // Skips the LF of a CR LF pair, so that "a\r\nb" gets one line break, not two.
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out += line_break;
    } else if (c == '\t') {
      out += c;
    } else if (u < kFirstPrintable || u == kDelete) {
      out += kReplacement;
    } else if (u == kC1Lead && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= kC1First &&
               static_cast<unsigned char>(utf8[i + 1]) <= kC1Last) {
      // One U+FFFD stands for both bytes of the C1 character; the extra step keeps the second byte
      // from being copied alone, which would be invalid UTF-8.
      out += kReplacement;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string AppText(std::string_view sjis) {
  return Cleaned(SjisToUtf8(LineCursor::BeforeNul(sjis)), "\n");
}

std::string AppLine(std::string_view sjis) {
  return Cleaned(SjisToUtf8(LineCursor::BeforeNul(sjis)), " ");
}

std::string AppLineFromUtf8(std::string_view utf8) { return Cleaned(ValidUtf8(utf8), " "); }

}  // namespace m2l
