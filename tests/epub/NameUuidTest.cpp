/*
 * Checks NameUuid against known identifiers, then shows that only the bytes and their order count,
 * not how they are handed over, and that unreadable paths raise EFOpenError. Content goes in
 * through Add or AddFile, and Urn gives the identifier.
 */
#include <gtest/gtest.h>

#include "epub/NameUuid.h"
#include "platform/Errors.h"
#include "support/ScratchFile.h"

namespace m2l {
namespace {

// The figures come from Python's uuid module over the same namespace:
// uuid5 = SHA-1 of the namespace's 16 bytes and the name, version 5.
TEST(NameUuidTest, IsTheVersion5UuidOfTheBytesInOurNamespace) {
  const struct {
    std::string name;
    const char* urn;
  } cases[] = {
      {"", "urn:uuid:152083f2-6b4f-5001-bd43-61af77f094f4"},
      {"abc", "urn:uuid:53a6e338-f234-5a91-949f-cd175fa77c5e"},
      {std::string("\x00\xff\x00\xff\x00\xff", 6), "urn:uuid:baf98cd7-34fe-52aa-a079-6b35a223599b"},
  };
  for (const auto& c : cases) {
    NameUuid uuid;
    uuid.Add(c.name);
    EXPECT_EQ(uuid.Urn(), c.urn);
  }
  // A namespace given to the constructor replaces the default one, so this case checks the hashing
  // apart from the built-in namespace.
  NameUuid url_namespace_check({0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00,
                                0xc0, 0x4f, 0xd4, 0x30, 0xc8});
  url_namespace_check.Add("urn:mirel2lekto:epub");
  EXPECT_EQ(url_namespace_check.Urn(), "urn:uuid:9e738116-0851-5a42-a241-b28c8d77778a");
}

TEST(NameUuidTest, FilesAndPiecesCountAsTheirBytesOneAfterAnother) {
  test::ScratchDir dir;
  std::string big(200'000, 'x');  // more than one read
  big[123'456] = 'y';
  std::string a = dir.Write("a", "ab");
  std::string b = dir.Write("b", big);
  NameUuid files;
  files.AddFile(a);
  files.AddFile(b);
  NameUuid pieces;
  // Both sides hash "ab" and then big, split once after "ab" and once after "a", so no file
  // boundary or piece length may enter the hash. The single 'y' makes the order of the blocks read
  // from the file matter.
  pieces.Add("a");
  pieces.Add("b" + big);
  EXPECT_EQ(files.Urn(), pieces.Urn());
}

TEST(NameUuidTest, AFileThatCannotBeReadRaisesTheOpenError) {
  test::ScratchDir dir;
  NameUuid uuid;
  std::string missing = (dir.Path() / "missing.rci").string();
  EXPECT_THROW(uuid.AddFile(missing), EFOpenError);
  EXPECT_THROW(uuid.AddFile(dir.Path().string()), EFOpenError);  // a folder: read fails
}

}  // namespace
}  // namespace m2l
