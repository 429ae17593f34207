#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace m2l {

// A version 5 UUID (RFC 4122: SHA-1 of a namespace and a name).
using Uuid = std::array<std::uint8_t, 16>;

// The namespace of single recipes' identifiers: the version 5 UUID of the
// URL "urn:mirel2lekto:epub:recipe" in RFC 4122's URL namespace.
inline constexpr Uuid kRecipeNamespace = {0x4d, 0xa8, 0xd3, 0x32, 0x90, 0x8d, 0x5f, 0xda,
                                          0xb0, 0xbf, 0x12, 0x92, 0x13, 0x55, 0x89, 0xbe};

// The identity of what a load used: the UUID, in kRecipeNamespace, of the
// pieces' total length (8 bytes, big-endian) followed by the pieces one
// after another. The same bytes give the same UUID, and a different
// cutting of them into pieces does not change it.
Uuid LoadedBytesUuid(std::span<const std::span<const std::uint8_t>> pieces);

// Sets the version and variant bits of a SHA-1 digest's first 16 bytes.
Uuid UuidFromSha1(std::span<const std::uint8_t, 20> digest);

}  // namespace m2l
