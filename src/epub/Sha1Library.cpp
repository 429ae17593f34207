#include "epub/Sha1Library.h"

#include "epub/SharedLibrary.h"

namespace m2l {
namespace {

Sha1Library Load() {
  // The soname of the library the build found (cmake/LoadedLibraries.cmake).
  const SharedLibrary library(M2L_NETTLE_SONAME);
  return {
      library.Get<decltype(&::nettle_sha1_init)>("nettle_sha1_init"),
      library.Get<decltype(&::nettle_sha1_update)>("nettle_sha1_update"),
      library.Get<decltype(&::nettle_sha1_digest)>("nettle_sha1_digest"),
  };
}

}  // namespace

const Sha1Library& Sha1() {
  static const Sha1Library sha1 = Load();
  return sha1;
}

}  // namespace m2l
