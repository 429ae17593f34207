#include "epub/ZipLibrary.h"

#include "epub/SharedLibrary.h"

namespace m2l {
namespace {

ZipLibrary Load() {
  // The soname of the library the build found (cmake/LoadedLibraries.cmake).
  const SharedLibrary library(M2L_ZIP_SONAME);
  ZipLibrary zip;
#define M2L_ZIP_RESOLVE(name) zip.name = library.Get<decltype(&::zip_##name)>("zip_" #name);
  M2L_ZIP_FUNCTIONS(M2L_ZIP_RESOLVE)
#undef M2L_ZIP_RESOLVE
  return zip;
}

}  // namespace

const ZipLibrary& Zip() {
  static const ZipLibrary zip = Load();
  return zip;
}

}  // namespace m2l
