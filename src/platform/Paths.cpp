/*
 * Cuts paths up as plain byte strings without asking the file system. Finding the last delimiter
 * is left to NameStart, on which everything but WithFinalDelimiter rests, so the parts always meet
 * at the same byte.
 */
#include "platform/Paths.h"

namespace m2l {

std::size_t NameStart(std::string_view path) {
  const std::size_t last = path.find_last_of(kPathDelimiters);
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view FileNameOf(std::string_view path) { return path.substr(NameStart(path)); }

std::string_view ExtensionOf(std::string_view path) {
  const std::string_view name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  // A leading dot counts too: ".profile" is all extension, so ReplaceExtension turns "a/.profile"
  // into "a/.ini".
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string FolderWithDelimiter(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ContainingFolder(std::string_view path) {
  const std::size_t start = NameStart(path);
  if (start == 0) return ".";
  // For "/c" the delimiter is itself the folder; dropping it would leave an empty string.
  if (start == 1) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, start - 1));
}

std::string WithFinalDelimiter(std::string folder) {
  if (folder.empty() || !IsPathDelimiter(folder.back())) folder += kPathDelimiter;
  return folder;
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  std::string result(path.substr(0, path.size() - ExtensionOf(path).size()));
  result += extension;
  return result;
}

}  // namespace m2l
