/*
 * Holds an INI file as a list of lines, each with its own line end, and answers every lookup by
 * scanning that list afresh. The constructor loads the bytes and Parse splits them; reading goes
 * through FindSection, FindKey and ParseKeyLine, and WriteString changes or inserts single lines.
 * Because the list is the only copy of the data, untouched lines come back out unchanged. Edits
 * stay in memory until UpdateFile joins the lines with Text and replaces the file on disk.
 */
#include "platform/ProfileFile.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/AsciiCase.h"
#include "platform/FileRead.h"
#include "platform/SafeFile.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr std::size_t kNone = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The trimmed name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  // Text after the "]" is ignored, so "[a] x" names "a". A line with "[" but no "]" is no header
  // and, since ParseKeyLine rejects it too, does not end the section it stands in.
  std::size_t close = line.find(']');
  if (close == kNone) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1));
}

// Both views point into the line that was parsed and die with any change to its text.
struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  std::string_view trimmed = TrimBlanks(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c".
  std::size_t eq = trimmed.find('=');
  if (eq == kNone) return std::nullopt;
  return KeyLine{TrimBlanks(trimmed.substr(0, eq)), TrimBlanks(trimmed.substr(eq + 1))};
}

std::string_view Unquote(std::string_view value) {
  // The size test keeps a lone quote character from counting as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = FoldAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

EProfileWriteError::EProfileWriteError(const std::string& path, std::string reason)
    : Exception(path + " に書き込めません", {TrNoop("cannot write %s"), {path}},
                std::move(reason)) {}

// The sign comes before the hexadecimal prefix: "-$10" gives -16. A sign or prefix with no digits
// after it gives nullopt, as does a blank anywhere.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = false;
  if (!text.empty() && text.front() == '$') {
    hex = true;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && FoldAscii(text[1]) == 'x') {
    hex = true;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;

  // Decimal values must fit a signed 32-bit integer; hexadecimal ones any 32
  // bits, which then read as their two's-complement value ($FFFFFFFF is -1).
  const std::uint64_t limit =
      hex ? 0xFFFFFFFFull
          : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) +
                (negative ? 1 : 0);
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so value is at most 32 bits wide before the next multiplication
    // and the 64-bit arithmetic cannot wrap, however long the text.
    if (value > limit) return std::nullopt;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  // Negated as unsigned because 2147483648 has no positive signed form; its bits come out as
  // 0x80000000, which reads as -2147483648.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
  auto refuse = [this](std::string reason) {
    state_ = ProfileState::kRefused;
    refused_reason_ = std::move(reason);
  };
  FileRead read = ReadFileToMemory(path_, kMaxProfileSize);
  switch (read.status) {
    case FileReadStatus::kMissing:
      // state_ keeps its initial kMissing and lines_ stays empty, so lookups find nothing.
      return;
    case FileReadStatus::kFailed:
      refuse(std::move(read.reason));
      return;
    case FileReadStatus::kTooLarge:
      // The text repeats the value of kMaxProfileSize; change both together.
      refuse(Tr("larger than 64 KB"));
      return;
    case FileReadStatus::kRead:
      break;
  }
  state_ = ProfileState::kRead;
  Parse(read.bytes);
}

ProfileFile ProfileFile::FromText(std::string_view text) {
  ProfileFile file;
  file.Parse(text);
  return file;
}

// A final line end opens no further line: "a\n" gives one line, "a" gives one with an empty end.
// Joining each text and end restores the input exactly.
void ProfileFile::Parse(std::string_view text) {
  lines_.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == kNone) {
      lines_.push_back({std::string(text.substr(pos)), ""});
      break;
    }
    std::size_t end_size =
        (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1;
    lines_.push_back(
        {std::string(text.substr(pos, brk - pos)), std::string(text.substr(brk, end_size))});
    pos = brk + end_size;
  }
}

std::size_t ProfileFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto name = SectionName(lines_[i].text);
    if (name && EqualsIgnoringAsciiCase(*name, section)) return i;
  }
  return kNone;
}

// Stops at the next header, so a later section with the same name is not searched.
std::size_t ProfileFile::FindKey(std::size_t section_line, std::string_view key) const {
  for (std::size_t i = section_line + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
    auto parsed = ParseKeyLine(lines_[i].text);
    if (parsed && EqualsIgnoringAsciiCase(parsed->key, key)) return i;
  }
  return kNone;
}

std::optional<std::string> ProfileFile::ReadString(std::string_view section,
                                                   std::string_view key) const {
  std::size_t s = FindSection(section);
  if (s == kNone) return std::nullopt;
  std::size_t k = FindKey(s, key);
  if (k == kNone) return std::nullopt;
  // FindKey returns only lines that ParseKeyLine accepts, so the result can be dereferenced
  // unchecked.
  return std::string(Unquote(ParseKeyLine(lines_[k].text)->value));
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view default_value) const {
  auto value = ReadString(section, key);
  return value ? *value : std::string(default_value);
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t default_value) const {
  auto value = ReadString(section, key);
  if (!value) return default_value;
  return ParseProfileInteger(*value).value_or(default_value);
}

std::string ProfileFile::NewLineEnd() const {
  if (!lines_.empty() && !lines_.front().end.empty()) return lines_.front().end;
  return "\n";
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  // A line break would end the line early and make the rest a line of its
  // own: a key or section of the value's choosing.
  for (std::string_view part : {section, key, value}) {
    if (part.find_first_of("\r\n") != std::string_view::npos) {
      throw Exception("設定に改行を書き込めません",
                      {TrNoop("cannot write a line break into the settings"), {}},
                      Tr("a value holding CR or LF"));
    }
  }
  const std::string end = NewLineEnd();
  std::size_t s = FindSection(section);
  if (s != kNone) {
    std::size_t k = FindKey(s, key);
    if (k != kNone) {
      Line& line = lines_[k];
      // The key view points into line.text, so the new text is built in full before it is
      // assigned. Blanks around the key and "=" go: "  Size = 3" set to 5 becomes "Size=5".
      line.text = std::string(ParseKeyLine(line.text)->key) + "=" + std::string(value);
      return;
    }
    // After the section's last non-blank line, so that blank lines between
    // sections stay where they are.
    std::size_t last = s;
    for (std::size_t i = s + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
      if (!TrimBlanks(lines_[i].text).empty()) last = i;
    }
    // Without an end here, the new key would run on from an unterminated last line, as in
    // "a=1b=2".
    if (lines_[last].end.empty()) lines_[last].end = end;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                  Line{std::string(key) + "=" + std::string(value), end});
    return;
  }

  bool has_content = false;
  for (const Line& line : lines_) has_content = has_content || !TrimBlanks(line.text).empty();
  if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = end;
  // Puts one blank line before the new section, unless the file already ends with one or holds
  // only blank lines.
  if (has_content && !TrimBlanks(lines_.back().text).empty()) lines_.push_back({"", end});
  // Appended piece by piece: GCC 12 warns of an overlap that cannot happen
  // in "[" + std::string(section) (its -Wrestrict false positive).
  std::string header;
  header.append("[").append(section).append("]");
  lines_.push_back({std::move(header), end});
  lines_.push_back({std::string(key) + "=" + std::string(value), end});
}

std::string ProfileFile::Text() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.end;
  }
  return text;
}

void ProfileFile::UpdateFile() const {
  try {
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) {
      std::error_code ignored;  // a folder that cannot be made fails the write below
      std::filesystem::create_directories(folder, ignored);
    }
    WriteFileReplacing(path_, Text());
  } catch (const Exception& error) {
    // Raised anew so that the message names the settings file, with the underlying reason kept.
    throw EProfileWriteError(path_, error.Reason());
  }
}

}  // namespace m2l
