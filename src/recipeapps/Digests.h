#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m2l {

// The SHA-256 of bytes in lower-case hexadecimal (64 digits).
std::string Sha256Hex(std::string_view bytes);

// bytes in base64 (RFC 4648, with padding, no line breaks), appended to out
// or returned.
void AppendBase64(std::string& out, std::string_view bytes);
// The length of the base64 of that many bytes.
constexpr std::size_t Base64Size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
std::string Base64(std::string_view bytes);

}  // namespace m2l
