#pragma once

#include <string>
#include <string_view>

namespace m2l {

// Makes `bytes` the contents of the file at `path`, so that a failure leaves
// an existing file as it was: the bytes go to a new temporary file in the
// target's folder, which is then renamed over the target.
//
//  - A new file gets the mode an ordinary create gives (0666 less the
//    umask); a replaced file keeps its mode.
//  - A symbolic link is followed: the file it points to is replaced (or
//    created), and the link stays.
//  - An existing target that the user may not write is refused, as a direct
//    write would refuse it. A folder cannot be the target.
//  - When no temporary file can be made in the folder, or the rename is not
//    allowed, but the target itself is writable, it is written in place; a
//    failed write then leaves it incomplete. A target that is not a regular
//    file (a device, a pipe) is always written in place.
//
// Raises EFCreateError(path) when the file cannot be created or replaced
// and EWriteError when writing fails; the temporary file is removed on every
// failure.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace m2l
