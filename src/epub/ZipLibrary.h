#pragma once

#include <zip.h>

namespace m2l {

// The functions of libzip that the EPUB writer calls (each as zip_NAME).
// clang-format off
#define M2L_ZIP_FUNCTIONS(X)                                                  \
  X(close) X(discard) X(error_fini) X(error_init) X(error_strerror)           \
  X(file_add) X(file_set_mtime) X(open_from_source)   X(set_file_compression) \
  X(source_buffer) X(source_buffer_create) X(source_close) X(source_error)    \
  X(source_free) X(source_keep) X(source_open) X(source_read) X(source_stat)  \
  X(stat_init) X(strerror) X(source_function_create) X(error_set)             \
  X(error_to_data) X(source_make_command_bitmap)
// clang-format on

// Those functions, taken from libzip loaded at their first use: a process
// that writes no EPUB never loads libzip (nor libcrypto, libbz2 and libz,
// which it needs). Each member has the type of its declaration in <zip.h>,
// so a library whose functions differ fails to build.
struct ZipLibrary {
#define M2L_ZIP_MEMBER(name) decltype(&::zip_##name) name;
  M2L_ZIP_FUNCTIONS(M2L_ZIP_MEMBER)
#undef M2L_ZIP_MEMBER
};

// libzip, loaded on the first call in the process (calls from several
// threads wait for that one). Raises Exception, with dlerror()'s text as
// reason, when the library or one of its functions cannot be loaded; the
// next call then tries again.
const ZipLibrary& Zip();

}  // namespace m2l
