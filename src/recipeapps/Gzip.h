#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace m2l {

// The gzip format's operating-system byte that we write: Unix.
inline constexpr int kGzipOsUnix = 3;

// bytes as one gzip member (RFC 1952) with no file name, the given
// modification time and kGzipOsUnix: the same bytes and time give the same
// member. Raises Exception when zlib fails.
std::string GzipMember(std::string_view bytes, std::uint32_t mtime);

}  // namespace m2l
