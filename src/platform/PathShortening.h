#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Measures how wide a text is drawn in some font, in pixels. The text is a
// path in the operating system's bytes.
class TextWidthMeasure {
 public:
  virtual ~TextWidthMeasure() = default;
  virtual int Width(std::string_view text) const = 0;
};

// Shortens a path for display so that it is at most max_width wide: while it
// is wider, its folders are replaced from the left, one at a time, by ".../"
// while a leading "/" stays in front (it stands where the drive stands on
// Windows), so /home/me/Out/ becomes /.../me/Out/, then /.../Out/ and /.../;
// then the "/" goes as well and .../ is shown, and then the file-name part
// alone (empty for a path that ends with "/"). The first form that fits is
// returned; the last form is returned even when it does not fit.
std::string ShortenPath(std::string_view path, int max_width, const TextWidthMeasure& measure);

}  // namespace m2l
