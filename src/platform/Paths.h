#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m2l {

// Paths are the operating system's bytes, with the host's delimiters: "/"
// here; "\", "/" and the drive colon on Windows.
#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = "\\/:";
inline constexpr char kPathDelimiter = '\\';
#else
inline constexpr std::string_view kPathDelimiters = "/";
inline constexpr char kPathDelimiter = '/';
#endif

constexpr bool IsPathDelimiter(char c) { return kPathDelimiters.find(c) != std::string_view::npos; }

// Where the path's last part starts: just after its last delimiter, 0 when
// it has none.
std::size_t NameStart(std::string_view path);

// The path's last part: "c.rci" for "a/b/c.rci"; empty after a final
// delimiter.
std::string_view FileNameOf(std::string_view path);

// The extension of the path's last part with its dot (".rci"); empty when
// the last part has no dot.
std::string_view ExtensionOf(std::string_view path);

// Everything up to and including the path's last delimiter ("a/b/" for
// "a/b/c.rci"); empty for a bare file name. Put a file name after it to get
// a file beside the path.
std::string FolderWithDelimiter(std::string_view path);

// The folder that holds the path's last part, as a path of its own without a
// final delimiter: "a/b" for "a/b/c", "/" for "/c", "." for a bare name.
std::string ContainingFolder(std::string_view path);

// The folder with one delimiter at its end, added when it has none; an
// empty folder becomes the root.
std::string WithFinalDelimiter(std::string folder);

// The path with the extension of its last part replaced by `extension`
// (".ini"), or `extension` appended when the last part has no dot.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace m2l
