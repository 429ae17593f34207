#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace m2l {

// A name-based UUID (RFC 4122 version 5: SHA-1 of a namespace and a name)
// whose name is a run of bytes given in pieces, such as the bytes of one or
// more input files one after another. The same bytes give the same UUID.
class NameUuid {
 public:
  // The namespace of our publications' identifiers: the version 5 UUID of
  // the URL "urn:mirel2lekto:epub" in RFC 4122's URL namespace.
  static constexpr std::array<std::uint8_t, 16> kNamespace = {0x9e, 0x73, 0x81, 0x16, 0x08, 0x51,
                                                              0x5a, 0x42, 0xa2, 0x41, 0xb2, 0x8c,
                                                              0x8d, 0x77, 0x77, 0x8a};

  explicit NameUuid(const std::array<std::uint8_t, 16>& name_space = kNamespace);
  ~NameUuid();
  NameUuid(const NameUuid&) = delete;
  NameUuid& operator=(const NameUuid&) = delete;

  void Add(std::string_view bytes);
  // Adds the whole contents of the file at path. Raises EFOpenError when it
  // cannot be opened or read.
  void AddFile(const std::string& path);

  // "urn:uuid:" and the UUID in lower-case hexadecimal with hyphens. Ends
  // the adding; call it once.
  std::string Urn();

 private:
  struct Hash;
  std::unique_ptr<Hash> hash_;
};

}  // namespace m2l
