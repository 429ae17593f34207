#pragma once

#include <string>
#include <string_view>

namespace m2l {

// The SHA-256 of bytes in lower-case hexadecimal (64 digits).
std::string Sha256Hex(std::string_view bytes);

// bytes in base64 (RFC 4648, with padding, no line breaks).
std::string Base64(std::string_view bytes);

}  // namespace m2l
