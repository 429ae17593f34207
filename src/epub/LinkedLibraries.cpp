// Zip() and Sha1() where libzip and nettle are linked (the web core).
#include "epub/Sha1Library.h"
#include "epub/ZipLibrary.h"

namespace m2l {

const ZipLibrary& Zip() {
#define M2L_ZIP_LINKED(name) &::zip_##name,
  static const ZipLibrary zip{M2L_ZIP_FUNCTIONS(M2L_ZIP_LINKED)};
#undef M2L_ZIP_LINKED
  return zip;
}

const Sha1Library& Sha1() {
  static const Sha1Library sha1{&::nettle_sha1_init, &::nettle_sha1_update, &::nettle_sha1_digest};
  return sha1;
}

}  // namespace m2l
