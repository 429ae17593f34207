/*
 * Checks how path strings are split, rebuilt and compared. One table gives a path together with
 * what five helpers must return for it, so the helpers have to agree on where the name starts and
 * where its extension starts. The case-folding checks work on bytes and hold the comparison to
 * ASCII letters.
 */
#include <gtest/gtest.h>

#include "platform/AsciiCase.h"
#include "platform/Paths.h"

namespace m2l {
namespace {

struct PathCase {
  const char* path;
  const char* name;
  const char* extension;
  const char* folder_with_delimiter;
  // Differs from the field above: it drops the final "/" except for the root, and a bare name
  // gives "." where the other gives "".
  const char* containing_folder;
  const char* with_ini;
};

TEST(PathsTest, PartsOfAPath) {
  const PathCase cases[] = {
      {"a/b/c.rci", "c.rci", ".rci", "a/b/", "a/b", "a/b/c.ini"},
      {"c.rci", "c.rci", ".rci", "", ".", "c.ini"},
      {"/c", "c", "", "/", "/", "/c.ini"},
      {"/", "", "", "/", "/", "/.ini"},
      {"a.b/c", "c", "", "a.b/", "a.b", "a.b/c.ini"},
      {"d/.hidden", ".hidden", ".hidden", "d/", "d", "d/.ini"},
      {"d/x.tar.gz", "x.tar.gz", ".gz", "d/", "d", "d/x.tar.ini"},
      {"d/", "", "", "d/", "d", "d/.ini"},
      {"", "", "", "", ".", ".ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
    EXPECT_EQ(FolderWithDelimiter(c.path), c.folder_with_delimiter) << c.path;
    EXPECT_EQ(ContainingFolder(c.path), c.containing_folder) << c.path;
    // The dot is sought in the name, not the folder: "a.b/c" gains ".ini", while "d/.hidden"
    // counts as all extension and becomes "d/.ini".
    EXPECT_EQ(ReplaceExtension(c.path, ".ini"), c.with_ini) << c.path;
  }
}

TEST(PathsTest, WithFinalDelimiterAddsOneWhereNoneIs) {
  EXPECT_EQ(WithFinalDelimiter("/home/u"), "/home/u/");
  EXPECT_EQ(WithFinalDelimiter("/home/u/"), "/home/u/");
  // Empty text becomes the root, not the current folder.
  EXPECT_EQ(WithFinalDelimiter(""), "/");
}

TEST(AsciiCaseTest, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase(".RcI", ".rci"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(".rci", ".rc"));
  // Latin-1 and Shift-JIS bytes stay as they are, whatever the locale says.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC9", "\xE9"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\x82\x60", "\x82\x81"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("FILE:///x", "file://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("fil", "file://"));
}

}  // namespace
}  // namespace m2l
