// A loaded recipe for the recipe apps: recipe.json and Paprika's JSON must
// be well-formed JSON in valid UTF-8 without a byte-order mark, Paprika's
// gzip member must give its JSON back, and the archive name must be safe,
// whatever bytes the recipe's strings hold.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "RciInput.h"
#include "platform/Utf8.h"
#include "recipe/RciClass.h"
#include "recipeapps/AppRecipe.h"
#include "recipeapps/ArchiveNames.h"
#include "recipeapps/Gzip.h"
#include "recipeapps/NextcloudRecipe.h"
#include "recipeapps/PaprikaRecipe.h"

namespace {

// A JSON text's syntax (RFC 8259), checked without building anything.
class JsonSyntax {
 public:
  explicit JsonSyntax(std::string_view text) : s_(text) {}

  // Trailing space is skipped first, so anything left after the one value, as in "{}x", fails.
  bool Valid() { return Value(0) && (Space(), at_ == s_.size()); }

 private:
  static constexpr int kMaxDepth = 64;

  void Space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
      ++at_;
  }
  // Skips space before looking, so callers need not; on a mismatch at_ stays at the next non-space
  // character for another try.
  bool Take(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  bool Word(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  // Checks escapes only by form and lets bytes from 0x80 up pass, since ValidUtf8Text covers them.
  // The cast to unsigned char keeps those bytes from comparing below 0x20 where char is signed.
  bool String() {
    if (!Take('"')) return false;
    while (at_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at_ == s_.size()) return false;
      const char e = s_[at_++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++at_) {
          if (at_ == s_.size() ||
              std::string_view("0123456789abcdefABCDEF").find(s_[at_]) == std::string_view::npos)
            return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  // Reads an optional minus and digits only, so the text 1.5 stops at the point and the caller
  // rejects it. A lone minus fails because the last character taken is still '-'.
  bool Number() {
    const std::size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > start && s_[at_ - 1] != '-';
  }
  // Runs after the opening bracket is consumed. Only an immediate close makes an empty sequence;
  // after a comma another item must follow, so in "[1,]" item() meets ']' and fails.
  template <class Item>
  bool Sequence(char close, Item item) {
    if (Take(close)) return true;
    do {
      if (!item()) return false;
    } while (Take(','));
    return Take(close);
  }
  // Recursion ends at kMaxDepth, which keeps deep nesting from exhausting the stack. The outermost
  // value has depth 0, so 65 nested arrays pass and 66 fail.
  bool Value(int depth) {
    if (depth > kMaxDepth) return false;
    Space();
    if (at_ == s_.size()) return false;
    switch (s_[at_]) {
      case '{':
        ++at_;
        return Sequence('}', [&] { return String() && Take(':') && Value(depth + 1); });
      case '[':
        ++at_;
        return Sequence(']', [&] { return Value(depth + 1); });
      case '"':
        return String();
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

bool ValidUtf8Text(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = m2l::ValidUtf8Sequence(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

bool GoodJson(const std::string& json) {
  return !json.starts_with("\xEF\xBB\xBF") && ValidUtf8Text(json) && JsonSyntax(json).Valid();
}

std::string Gunzipped(const std::string& member) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept only a gzip wrapper; a bare zlib stream would
  // end in an error below.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) __builtin_trap();
  std::string out;
  char buffer[1 << 16];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  stream.avail_in = static_cast<uInt>(member.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // A cut-off member leaves the loop with Z_BUF_ERROR, not Z_STREAM_END; bytes left over mean
  // something follows the member.
  if (status != Z_STREAM_END || stream.avail_in != 0) __builtin_trap();
  inflateEnd(&stream);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(m2l::test::RecipeFileFromBlocks(data, size));
  m2l::TRecipeManagement recipe;
  if (!recipe.LoadFromStream(in)) return 0;
  const m2l::AppRecipe app = m2l::MapRecipe(recipe, "fuzz.rci");
  if (!GoodJson(m2l::NextcloudRecipeJson(app))) __builtin_trap();
  const std::string paprika = m2l::PaprikaRecipeJson(app, 0);
  if (!GoodJson(paprika)) __builtin_trap();
  if (Gunzipped(m2l::GzipMember(paprika, 0)) != paprika) __builtin_trap();

  const std::string name = m2l::SafeArchiveName(app.name);
  // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so this bytewise search cannot
  // hit inside one.
  if (name.empty() || !ValidUtf8Text(name) ||
      name.find_first_of("/:?!\"'|&^#\\.$*+()[]{}") != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
