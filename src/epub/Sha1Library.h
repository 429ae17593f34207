#pragma once

#include <nettle/sha1.h>

namespace m2l {

// The SHA-1 functions of nettle, taken from the library loaded at their
// first use: only EPUB identifiers need them, and a process that writes no
// EPUB never loads nettle. Each member has the type of its declaration in
// <nettle/sha1.h> (where sha1_init names nettle_sha1_init), so a library
// whose functions differ fails to build.
struct Sha1Library {
  decltype(&::nettle_sha1_init) init;
  decltype(&::nettle_sha1_update) update;
  decltype(&::nettle_sha1_digest) digest;
};

// nettle, loaded on the first call in the process (calls from several
// threads wait for that one). Raises Exception, with dlerror()'s text as
// reason, when the library or one of its functions cannot be loaded; the
// next call then tries again.
const Sha1Library& Sha1();

}  // namespace m2l
