/*
 * Checks NameUuid against fixed URNs: each name is hashed in its namespace and printed, and the
 * last test feeds one name whole and then in pieces. The recipe and book namespaces are themselves
 * checked as names in the URL namespace.
 */
#include <gtest/gtest.h>

#include <string>

#include "epub/NameUuid.h"
#include "recipe/LoadedBytesUuid.h"

namespace m2l {
namespace {

constexpr Uuid kUrlNamespace = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// The figures come from Python's uuid module: uuid5 = SHA-1 of the
// namespace's 16 bytes and the name, version 5.
TEST(NameUuidTest, IsTheVersion5UuidOfTheBytesInItsNamespace) {
  const struct {
    const Uuid& name_space;
    // A std::string, because the third name begins with a NUL, where a C string would end.
    std::string name;
    const char* urn;
  } cases[] = {
      {kRecipeNamespace, "", "urn:uuid:a9488a14-6f71-5e9e-bfdf-089f90bcd449"},
      {kBookNamespace, "abc", "urn:uuid:e10bc950-c401-5c3d-8b6e-0f68b18b4d13"},
      {kBookNamespace, std::string("\x00\xff\x00\xff\x00\xff", 6),
       "urn:uuid:a6c731f0-94d1-50d0-a825-0d6099fcc2e4"},
      // The namespaces are what their comments say they are.
      {kUrlNamespace, "urn:mirel2lekto:epub:recipe",
       "urn:uuid:4da8d332-908d-5fda-b0bf-1292135589be"},
      {kUrlNamespace, "urn:mirel2lekto:epub:book", "urn:uuid:1ea8c28f-0b51-5001-a476-a8bcc1251818"},
  };
  for (const auto& c : cases) {
    NameUuid uuid(c.name_space);
    uuid.Add(c.name);
    EXPECT_EQ(uuid.Urn(), c.urn) << c.name;
  }
  // UrnOf prints the 16 bytes as they are, with no hashing, so this ties the constant to the URL
  // row above.
  EXPECT_EQ(NameUuid::UrnOf(kRecipeNamespace), "urn:uuid:4da8d332-908d-5fda-b0bf-1292135589be");
}

// No length or separator enters the hash: "ab" then "cdef" gives the same UUID as "abc" then
// "def".
TEST(NameUuidTest, PiecesCountAsTheirBytesOneAfterAnother) {
  NameUuid whole(kBookNamespace);
  whole.Add("abcdef");
  NameUuid pieces(kBookNamespace);
  pieces.Add("ab");
  pieces.Add("");
  pieces.Add("cdef");
  EXPECT_EQ(whole.Urn(), pieces.Urn());
}

}  // namespace
}  // namespace m2l
