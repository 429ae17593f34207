#include "platform/PathShortening.h"

#include "platform/Paths.h"

namespace m2l {
namespace {

constexpr std::string_view kEllipsis = "...";
constexpr char kDelimiter = kPathDelimiter;

// One step of the folder part: drops its first folder, or the "..." that
// stands for the folders dropped before, and puts ".../" in front of what is
// left; a leading delimiter stays. "/" and a part without a delimiter left
// become empty.
std::string CutFirstFolder(std::string dir) {
  if (dir.size() == 1 && dir[0] == kDelimiter) return "";
  bool root = !dir.empty() && dir.front() == kDelimiter;
  if (root) dir.erase(0, 1);
  if (dir.starts_with(kEllipsis) && dir.size() > kEllipsis.size() &&
      dir[kEllipsis.size()] == kDelimiter) {
    dir.erase(0, kEllipsis.size() + 1);
  }
  std::size_t delimiter = dir.find(kDelimiter);
  if (delimiter == std::string::npos) {
    dir.clear();
  } else {
    dir = std::string(kEllipsis) + kDelimiter + dir.substr(delimiter + 1);
  }
  return root ? kDelimiter + dir : dir;
}

}  // namespace

std::string ShortenPath(std::string_view path, int max_width, const TextWidthMeasure& measure) {
  const std::size_t name_start = NameStart(path);
  std::string dir(path.substr(0, name_start));
  const std::string name(path.substr(name_start));
  const std::string all_cut = std::string(1, kDelimiter) + std::string(kEllipsis) + kDelimiter;

  std::string result(path);
  while (!dir.empty() && measure.Width(result) > max_width) {
    // "/.../" loses its leading delimiter before it goes altogether.
    dir = dir == all_cut ? all_cut.substr(1) : CutFirstFolder(dir);
    result = dir + name;
  }
  return result;
}

}  // namespace m2l
