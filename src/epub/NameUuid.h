#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "recipe/LoadedBytesUuid.h"

namespace m2l {

// The namespace of books' identifiers: the version 5 UUID of the URL
// "urn:mirel2lekto:epub:book" in RFC 4122's URL namespace. Single recipes
// have their own (kRecipeNamespace), so that a recipe and a book of it never
// share an identifier.
inline constexpr Uuid kBookNamespace = {0x1e, 0xa8, 0xc2, 0x8f, 0x0b, 0x51, 0x50, 0x01,
                                        0xa4, 0x76, 0xa8, 0xbc, 0xc1, 0x25, 0x18, 0x18};

// A name-based UUID (RFC 4122 version 5: SHA-1 of a namespace and a name)
// whose name is a run of bytes given in pieces. The same bytes give the
// same UUID.
class NameUuid {
 public:
  explicit NameUuid(const Uuid& name_space);
  ~NameUuid();
  NameUuid(const NameUuid&) = delete;
  NameUuid& operator=(const NameUuid&) = delete;

  void Add(std::string_view bytes);

  // "urn:uuid:" and the UUID in lower-case hexadecimal with hyphens. Ends
  // the adding; call it once.
  std::string Urn();

  // The same form for a UUID made elsewhere.
  static std::string UrnOf(const Uuid& uuid);

 private:
  struct Hash;
  std::unique_ptr<Hash> hash_;
};

}  // namespace m2l
