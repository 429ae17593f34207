/*
 * Makes recipe names fit for use as archive entries and keeps them distinct within one archive.
 * SafeArchiveName replaces, trims and cuts; UniqueArchiveNames::Take then compares the folded form
 * of that name with those already given out and adds a number on a clash. The folded form serves
 * only as a key, so the returned name keeps its own letter case and script. Lengths count UTF-8
 * characters, not bytes.
 */
#include "recipeapps/ArchiveNames.h"

#include <cstdint>

namespace m2l {
namespace {

constexpr std::string_view kReplaced = "/:?!\"'|&^#\\.$*+()[]{}";
constexpr char kReplacement = '_';

// The length of the UTF-8 sequence that starts with lead (1 for a byte that
// starts none: the text is valid, so that is ASCII).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The first `characters` characters of a valid UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
    at += SequenceLength(static_cast<unsigned char>(text[at]));
  }
  return text.substr(0, at);
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < text.size(); ++n) {
    at += SequenceLength(static_cast<unsigned char>(text[at]));
  }
  return n;
}

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The key under which two names count as the same.
std::string Folded(std::string_view name) {
  constexpr std::uint32_t kFullWidthFirst = 0xFF01, kFullWidthLast = 0xFF5E;
  constexpr std::uint32_t kFullWidthOffset = 0xFF01 - 0x21;
  constexpr std::uint32_t kKatakanaFirst = 0x30A1, kKatakanaLast = 0x30F6;
  constexpr std::uint32_t kKatakanaOffset = 0x30A1 - 0x3041;
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto lead = static_cast<unsigned char>(name[at]);
    const std::size_t length = SequenceLength(lead);
    // Keeps the payload bits of the lead byte: for a three-byte sequence the mask is 0xFF >> 4, or
    // 0x0F. The loop below then adds six bits from each following byte.
    std::uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
      c = c << 6 | (static_cast<unsigned char>(name[at + i]) & 0x3F);
    }
    at += length;
    // Full-width folding must precede the letter case step: U+FF21 becomes "A" here and "a" two
    // lines on. Katakana moves down by 0x60, so U+30A2 becomes U+3042.
    if (c >= kFullWidthFirst && c <= kFullWidthLast) c -= kFullWidthOffset;
    if (c >= kKatakanaFirst && c <= kKatakanaLast) c -= kKatakanaOffset;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

std::string SafeArchiveName(std::string_view name) {
  std::string safe(TrimSpaces(name));
  // Going byte by byte cannot damage a multi-byte character, as the replaced characters are all
  // ASCII and the bytes of such a sequence are all 0x80 or above.
  for (char& c : safe) {
    if (kReplaced.find(c) != std::string_view::npos) c = kReplacement;
  }
  // Trimmed again because the cut can fall right after a space inside the name.
  return std::string(TrimSpaces(FirstCharacters(safe, kMaxArchiveNameCharacters)));
}

std::string UniqueArchiveNames::Take(std::string_view name) {
  const std::string safe = SafeArchiveName(name);
  const std::string key = Folded(safe);
  if (taken_.insert(key).second) return safe;
  // Numbering starts at 2, and the reference updates the stored counter, so later clashes on this
  // key don't retry numbers already passed.
  std::size_t& next = next_.try_emplace(key, 2).first->second;
  // Loops because a numbered name may itself be taken, for instance by a recipe really called
  // "Soup 2". "Soup", "Soup" and "soup" in turn give "Soup", "Soup 2" and "soup 3".
  for (;; ++next) {
    const std::string suffix = " " + std::to_string(next);
    // The suffix counts towards the limit: " 2" leaves 98 characters for the name, " 10" leaves
    // 97.
    const std::size_t room = kMaxArchiveNameCharacters - CharacterCount(suffix);
    std::string candidate = std::string(TrimSpaces(FirstCharacters(safe, room))) + suffix;
    if (taken_.insert(Folded(candidate)).second) {
      ++next;
      return candidate;
    }
  }
}

}  // namespace m2l
