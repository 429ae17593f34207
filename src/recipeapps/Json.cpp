/*
 * Builds JSON text by appending to a string the caller owns. A JsonObject opens its brace when
 * constructed, first_ tells Key and Members whether a comma must come first, and Close ends the
 * object. String values are escaped in AppendJsonString; keys are not escaped.
 */
#include "recipeapps/Json.h"

namespace m2l {

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // where the run of bytes not yet copied starts
  // Text is copied in runs: a byte that needs escaping first flushes the run before it.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Unsigned, since a signed char would make bytes from 0x80 up negative, thus below 0x20, and
    // escape parts of UTF-8 characters.
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
  }
  out.append(utf8.substr(plain));
  out += '"';
}

void AppendJsonStrings(std::string& out, std::span<const std::string> items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    AppendJsonString(out, items[i]);
  }
  out += ']';
}

void JsonObject::Key(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += key;
  out_ += "\":";
}

JsonObject& JsonObject::String(std::string_view key, std::string_view utf8) {
  Key(key);
  AppendJsonString(out_, utf8);
  return *this;
}

JsonObject& JsonObject::Integer(std::string_view key, std::int64_t value) {
  Key(key);
  out_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
  Key(key);
  out_ += "null";
  return *this;
}

JsonObject& JsonObject::Strings(std::string_view key, std::span<const std::string> items) {
  Key(key);
  AppendJsonStrings(out_, items);
  return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  Key(key);
  out_ += json;
  return *this;
}

JsonObject& JsonObject::Members(std::string_view object_json) {
  // Drops the first and last character, so object_json must be a closed object with nothing around
  // its braces; "{}" leaves no members and writes no comma.
  const std::string_view members = object_json.substr(1, object_json.size() - 2);
  if (members.empty()) return *this;
  if (!first_) out_ += ',';
  first_ = false;
  out_ += members;
  return *this;
}

}  // namespace m2l
