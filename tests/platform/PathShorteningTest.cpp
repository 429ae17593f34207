#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PathShortening.h"

namespace m2l {
namespace {

// Every byte is one pixel wide, so a width limit is a length limit.
class ByteWidth : public TextWidthMeasure {
 public:
  int Width(std::string_view text) const override {
    measured.emplace_back(text);
    return static_cast<int>(text.size());
  }
  mutable std::vector<std::string> measured;
};

struct ShortenCase {
  const char* path;
  int max_width;
  const char* shown;
};

TEST(PathShorteningTest, FirstFormThatFitsIsShown) {
  const ShortenCase cases[] = {
      {"/home/me/Documents/Out/", 225, "/home/me/Documents/Out/"},
      {"/home/me/Documents/Out/", 23, "/home/me/Documents/Out/"},
      {"/home/me/Documents/Out/", 22, "/.../me/Documents/Out/"},
      {"/home/me/Documents/Out/", 21, "/.../Documents/Out/"},
      {"/home/me/Documents/Out/", 18, "/.../Out/"},
      {"/home/me/Documents/Out/", 8, "/.../"},
      {"/home/me/Documents/Out/", 4, ".../"},
      {"/home/me/Documents/Out/", 3, ""},
      {"/", 0, ""},
      {"", 0, ""},
      // A path without a final "/" keeps its last part to the end.
      {"/home/me/out", 10, "/.../out"},
      {"/home/me/out", 7, ".../out"},
      {"/home/me/out", 2, "out"},
      // A relative path has no "/" to keep.
      {"out/a/b/", 6, ".../b/"},
      {"out/a/b/", 3, ""},
      // A folder whose name starts with dots is a folder like any other.
      {"/.config/x/", 10, "/.../x/"},
  };
  for (const auto& c : cases) {
    ByteWidth width;
    EXPECT_EQ(ShortenPath(c.path, c.max_width, width), c.shown) << c.path << " in " << c.max_width;
  }
}

TEST(PathShorteningTest, MeasuresEachFormInTurn) {
  ByteWidth width;
  ShortenPath("/home/me/Documents/Out/", 0, width);
  const std::vector<std::string> forms = {"/home/me/Documents/Out/",
                                          "/.../me/Documents/Out/",
                                          "/.../Documents/Out/",
                                          "/.../Out/",
                                          "/.../",
                                          ".../"};
  EXPECT_EQ(width.measured, forms);
}

}  // namespace
}  // namespace m2l
