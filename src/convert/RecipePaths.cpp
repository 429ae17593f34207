/*
 * Splits a path as plain text, without asking the file system: the position after the last
 * delimiter divides folder from name, and the name's last dot begins the extension.
 */
#include <algorithm>
#include <cctype>

#include "convert/Conversion.h"

namespace m2l {
namespace {

constexpr std::string_view kRecipeExtension = ".rci";
constexpr std::string_view kOutputExtension = ".prc";

// Paths use the host's delimiters: "/" here; "\", "/" and the drive colon on
// Windows.
#ifdef _WIN32
constexpr std::string_view kDelimiters = "\\/:";
#else
constexpr std::string_view kDelimiters = "/";
#endif

// "in/a.rci" gives 3; a path ending in a delimiter gives its own length, which substr accepts, so
// the name is empty.
std::size_t NameStart(std::string_view path) {
  std::size_t last = path.find_last_of(kDelimiters);
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view FileName(std::string_view path) { return path.substr(NameStart(path)); }

std::string_view Extension(std::string_view path) {
  // Cutting the folder off first keeps a dot in it, as in "v1.2/soup", from counting.
  std::string_view name = FileName(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // tolower is undefined for negative char values, which Shift-JIS or UTF-8 bytes can be.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

bool IsRecipeFile(std::string_view path) {
  return EqualsIgnoringAsciiCase(Extension(path), kRecipeExtension);
}

std::string OutputFileName(std::string_view path) { return OutputFileName(path, kOutputExtension); }

std::string OutputFileName(std::string_view path, std::string_view extension) {
  std::string_view name = FileName(path);
  std::size_t dot = name.rfind('.');
  // Without a dot, npos keeps the whole name; "a.b.rci" keeps "a.b".
  std::string result(name.substr(0, dot));
  result += extension;
  return result;
}

std::string FolderPart(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

}  // namespace m2l
