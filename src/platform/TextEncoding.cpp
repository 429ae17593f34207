#include "platform/TextEncoding.h"

#include <cstdint>

#include "platform/Errors.h"
#include "platform/SjisTable.h"
#include "platform/Translation.h"
#include "platform/Utf8.h"

namespace m2l {
namespace {

using sjis_table::kNone;

constexpr std::uint16_t kReplacement = 0xFFFD;
constexpr int kByteValues = 256;

void AppendUtf8(std::string& out, std::uint16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, sizeof bytes);
  } else {
    const char bytes[] = {static_cast<char>(0xE0 | c >> 12),
                          static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))};
    out.append(bytes, sizeof bytes);
  }
}

// The BMP character at the start of utf8, removed from it; kNone for
// anything else (bytes that are not UTF-8, a character past U+FFFF).
std::uint16_t TakeCharacter(std::string_view& utf8) {
  auto byte = [&utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char b0 = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t least = 0;
  if (b0 < 0x80) {
    length = 1, value = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2, value = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, value = b0 & 0x0F, least = 0x800;
  } else {
    return kNone;
  }
  if (utf8.size() < length) return kNone;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kNone;
    value = value << 6 | (byte(i) & 0x3F);
  }
  if (value < least || (value >= 0xD800 && value <= 0xDFFF)) return kNone;
  utf8.remove_prefix(length);
  return static_cast<std::uint16_t>(value);
}

// The Shift-JIS code of the BMP character c, or kNone.
std::uint16_t SjisCode(std::uint16_t c) {
  return sjis_table::kBlocks[sjis_table::kBlockOf[c >> 8] * kByteValues + (c & 0xFF)];
}

void AppendSjis(std::string& out, std::uint16_t code) {
  if (code >= kByteValues) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

}  // namespace

std::string Sjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::string_view in = utf8; !in.empty();) {
    const std::uint16_t c = TakeCharacter(in);
    const std::uint16_t code = c == kNone ? kNone : SjisCode(c);
    if (code == kNone)
      throw Exception(LocalText{TrNoop("no Shift-JIS form for \"%s\""), {std::string(utf8)}});
    AppendSjis(out, code);
  }
  return out;
}

namespace {

// The character of the Shift-JIS text at `i` (kNone when its bytes are not
// one), and `i` moved past it: two bytes for a lead byte and a trail that
// decode together, else one.
std::uint16_t TakeSjisCharacter(std::string_view sjis, std::size_t& i) {
  const auto b = static_cast<unsigned char>(sjis[i]);
  std::uint16_t c = sjis_table::kSingle[b];
  const std::uint16_t row = sjis_table::kLeadRow[b];
  if (c == kNone && row != kNone && i + 1 < sjis.size()) {
    c = sjis_table::kRows[row * kByteValues + static_cast<unsigned char>(sjis[i + 1])];
    if (c != kNone) ++i;
  }
  ++i;
  return c;
}

}  // namespace

std::string SjisOrGeta(std::string_view utf8) {
  constexpr std::uint16_t kGeta = 0x81AC;  // 〓
  std::string out;
  out.reserve(utf8.size());
  for (std::string_view in = utf8; !in.empty();) {
    const std::uint16_t c = TakeCharacter(in);
    const std::uint16_t code = c == kNone ? kNone : SjisCode(c);
    if (c == kNone) {
      // One mark for the whole sequence: its first byte and the
      // continuation bytes after it.
      in.remove_prefix(1);
      while (!in.empty() && (static_cast<unsigned char>(in[0]) & 0xC0) == 0x80) in.remove_prefix(1);
    }
    AppendSjis(out, code == kNone ? kGeta : code);
  }
  return out;
}

std::string ReadableFileName(std::string_view name) {
  bool utf8 = true;
  for (std::size_t i = 0; i < name.size() && utf8;) {
    const std::size_t length = ValidUtf8Sequence(name.substr(i));
    utf8 = length != 0;
    i += length;
  }
  if (utf8) return std::string(name);
  std::string out;
  bool two_bytes = false;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t at = i;
    const std::uint16_t c = TakeSjisCharacter(name, i);
    two_bytes = two_bytes || i - at == 2;
    if (c == kNone) return std::string(name);
    AppendUtf8(out, c);
  }
  return two_bytes ? out : std::string(name);
}

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size();) {
    const std::uint16_t c = TakeSjisCharacter(sjis, i);
    AppendUtf8(out, c == kNone ? kReplacement : c);
  }
  return out;
}

}  // namespace m2l
