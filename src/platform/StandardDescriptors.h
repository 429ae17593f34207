#pragma once

#include <string_view>

namespace m2l {

// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later can take one of them and receive
// what the program means for standard input, output or error. Descriptor 0
// is opened for reading; 1 and 2 are opened read-only as well, so that a
// write to them fails and is reported like any failed write to standard
// output. Call it first in main, before anything can open a file. When
// /dev/null cannot be opened the process ends at once with status 1, since
// running on could write messages into an output.
void EnsureStandardDescriptors();

// Writes text to standard output (stdio's stdout) and flushes it, so that it
// is known to have got there, as GNU tools make sure before they exit: a full
// disk or a closed descriptor behind standard output is an error. False when
// it was not all written, with errno telling why (EIO when the stream failed
// without saying).
bool WriteStandardOutput(std::string_view text);

}  // namespace m2l
