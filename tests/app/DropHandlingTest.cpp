/*
 * Checks how file URLs and text/uri-list data become local paths, calling the functions in
 * DropHandling directly without a window. Paths are compared as raw bytes, so names that are no
 * valid UTF-8 must come through unchanged.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <optional>
#include <string>

#include "platform/gui/DropHandling.h"

namespace m2l {
namespace {

TEST(DropHandlingTest, FileUrlsGiveTheirPathsBytes) {
  // A nullopt path means the URL is refused. Escapes are decoded once, so "100%25%20sure" becomes
  // "100% sure", while malformed ones such as "%zz" or a cut-off "%4" stay as typed. An escaped
  // NUL refuses the whole URL.
  const struct {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/a.rci", "/tmp/a.rci"},
      {"file://localhost/tmp/a.rci", "/tmp/a.rci"},
      {"FILE://LocalHost/tmp/a.rci", "/tmp/a.rci"},
      {"file:/tmp/a.rci", "/tmp/a.rci"},
      {"file:///tmp/%93%F7%82%b6.rci", "/tmp/\x93\xf7\x82\xb6.rci"},
      {"file:///tmp/100%25%20sure.rci", "/tmp/100% sure.rci"},
      {"file:///tmp/%E8%82%89.rci", "/tmp/肉.rci"},
      {"file:///tmp/bad%zz%4.rci", "/tmp/bad%zz%4.rci"},
      {"file:///tmp/x.rci#part", "/tmp/x.rci"},
      {"file:///tmp/%00.rci", std::nullopt},
      {"file://server/share/a.rci", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:relative.rci", std::nullopt},
      {"https://example.org/a.rci", std::nullopt},
      {"/tmp/a.rci", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPathOfFileUrl(c.url), c.path) << c.url;
}

TEST(DropHandlingTest, UriListLinesInOrderWithoutCommentsOrOtherSchemes) {
  // Covers a comment, a blank line, another scheme, blanks around a URL and a last line without a
  // line break.
  const std::string list =
      "# a comment\r\nfile:///a.rci\r\n\r\nhttps://x/b.rci\r\n  file:///c%20d.rci  \nfile:///e.rci";
  EXPECT_EQ(LocalPathsOfUriList(list), (std::vector<std::string>{"/a.rci", "/c d.rci", "/e.rci"}));

  QMimeData data;
  data.setData("text/uri-list", QByteArray("file:///x/%93%F7.rci\r\n"));
  EXPECT_EQ(LocalDroppedPaths(data), std::vector<std::string>{"/x/\x93\xf7.rci"});
  EXPECT_TRUE(LocalDroppedPaths(QMimeData()).empty());
}

}  // namespace
}  // namespace m2l
