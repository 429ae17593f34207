#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

namespace m2l {

// The settings file could not be written: "%s に書き込めません" (on a
// terminal, "cannot write %s").
class EProfileWriteError : public Exception {
 public:
  explicit EProfileWriteError(const std::string& path, std::string reason = {});
};

// How the file was found when it was read.
enum class ProfileState {
  kRead,     // a regular file, read whole
  kMissing,  // no file of that name (or its folder is missing): empty
  kRefused,  // not read and to be left alone: see RefusedReason
};

// A settings file is a few lines; anything larger is not one.
inline constexpr std::size_t kMaxProfileSize = 64 * 1024;

// A profile (INI) file with the rules of the Windows profile functions, kept
// in memory between reading and writing.
//
// Reading: a line "[name]" starts a section; a line "key=value" in a section
// is a key; lines starting with ";" and all other lines are kept but never
// match. Section and key names compare without regard to ASCII letter case,
// with blanks around them ignored. The first matching section is used, and
// in it the first matching key. Blanks around a value are trimmed, and one
// pair of enclosing double or single quotes is removed. Bytes are taken as
// they stand (no code page conversion).
//
// Writing: an existing key's line becomes "<key as spelled in the file>=value";
// a missing key is added after the last non-blank line of its section; a
// missing section is added at the end. Every other line stays byte for byte,
// with its own line end. New lines take the line end of the file's first line
// (LF for a new file).
class ProfileFile {
 public:
  // Reads the file at path. A missing file counts as empty. A file that is
  // not a regular file (a FIFO, a device, a socket, a folder, directly or
  // through a link), is larger than kMaxProfileSize, or cannot be opened or
  // read also counts as empty, but is refused: State() says so, and
  // UpdateFile must not be called. Reading never blocks: nothing but a
  // regular file is opened.
  explicit ProfileFile(std::string path);
  // A profile held in memory only, from its text (for tests and tools).
  static ProfileFile FromText(std::string_view text);

  const std::string& Path() const { return path_; }
  ProfileState State() const { return state_; }
  // Why a refused file was not read, in English; empty otherwise.
  const std::string& RefusedReason() const { return refused_reason_; }

  // The value of the key, or nullopt when the section or the key is missing.
  // A key present with an empty value gives "".
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  // The value read as an integer: an optional sign and decimal digits, or
  // hexadecimal written "$1F" or "0x1F", within 32 bits. Anything else, and
  // a missing key, gives default_value.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t default_value) const;

  // Sets the key's value in memory; the file is written by UpdateFile. A
  // value holding CR or LF cannot be stored in a line: it raises Exception
  // and nothing changes.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // The whole file as it would be written.
  std::string Text() const;

  // Writes Text() to the file through a temporary file renamed into place
  // (WriteFileReplacing, which never writes a file in place), creating the file's
  // folder when it is missing. Raises EProfileWriteError on failure; the old
  // file is then left as it was.
  void UpdateFile() const;

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", "\r", or "" for an unterminated last line
  };

  ProfileFile() = default;
  void Parse(std::string_view text);
  // Index of the header line of the first section named so, or npos.
  std::size_t FindSection(std::string_view section) const;
  // Index of the first line of that section holding the key, or npos.
  std::size_t FindKey(std::size_t section_line, std::string_view key) const;
  std::string NewLineEnd() const;

  std::string path_;
  ProfileState state_ = ProfileState::kMissing;
  std::string refused_reason_;
  std::vector<Line> lines_;
};

// Parses a profile integer as ReadInteger does; nullopt for anything else.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace m2l
