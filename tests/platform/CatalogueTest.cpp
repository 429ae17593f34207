/*
 * Looks messages up in the Japanese catalogue that the build made, then puts the same lookup to
 * damaged copies of its bytes. A message without a translation comes back as the very pointer
 * passed in, and both tests tell a miss by that.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Catalogue.h"
#include "tests/support/ScratchFile.h"

namespace m2l {
namespace {

// The programs' Japanese catalogue as the build compiles it with msgfmt.
std::string BuiltCatalogue() {
  return test::ReadFileBytes(std::string(M2L_BIN_DIR) + "/locale/ja/LC_MESSAGES/mirel2lekto.mo");
}

TEST(CatalogueTest, FindsEveryKindOfMessage) {
  const std::string bytes = BuiltCatalogue();
  const Catalogue catalogue(bytes);
  EXPECT_STREQ(catalogue.Find("skipped: %s"), "スキップ: %s");
  EXPECT_STREQ(catalogue.Find("damaged recipe file"), "破損したレシピファイル");
  EXPECT_STREQ(catalogue.Find("not a recipe file name"), "拡張子が .rci ではない");
  const char* unknown = "no such message";
  // Compares the pointers, not the characters, so an equal copy of the text would fail.
  EXPECT_EQ(catalogue.Find(unknown), unknown);
}

TEST(CatalogueTest, DamagedBytesTranslateNothing) {
  const std::string bytes = BuiltCatalogue();
  const char* message = "skipped: %s";
  std::string wrong_magic = bytes;
  wrong_magic[0] ^= 1;
  std::string lying_count = bytes;
  // Byte 9 is the second of the count's four; in little-endian order 0x7F there means at least
  // 0x7F00 = 32512 strings.
  lying_count[9] = '\x7F';  // the string count, far past the tables' end
  for (const std::string& damaged : {std::string(), bytes.substr(0, 12), wrong_magic, lying_count,
                                     bytes.substr(0, bytes.size() / 2)}) {
    EXPECT_EQ(Catalogue(damaged).Find(message), message) << damaged.size();
  }
}

}  // namespace
}  // namespace m2l
