#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace m2l {

// Appends utf8 as a JSON string: the quotation mark, the backslash and every
// control character below U+0020 escaped ("\n", "\t", "\u001f", ...), all
// else as it stands. The text must be valid UTF-8 (AppText.h makes it so).
void AppendJsonString(std::string& out, std::string_view utf8);

// Appends items as a JSON array of strings.
void AppendJsonStrings(std::string& out, std::span<const std::string> items);

// Writes one JSON object, member by member in the order given, on one line
// and without a byte-order mark. Keys are ours and are written as they stand.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  JsonObject& String(std::string_view key, std::string_view utf8);
  JsonObject& Integer(std::string_view key, std::int64_t value);
  JsonObject& Null(std::string_view key);
  JsonObject& Strings(std::string_view key, std::span<const std::string> items);
  // A value that is already JSON (a nested object or array).
  JsonObject& Raw(std::string_view key, std::string_view json);
  // Writes the key and hands back the text, for a value the caller appends
  // itself, already JSON (a large string made in place).
  std::string& Value(std::string_view key) {
    Key(key);
    return out_;
  }
  // The members of another object (its text without the braces).
  JsonObject& Members(std::string_view object_json);
  // Ends the object; call it once, last.
  void Close() { out_ += '}'; }

 private:
  void Key(std::string_view key);

  std::string& out_;
  bool first_ = true;
};

}  // namespace m2l
