#pragma once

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

}  // namespace m2l
