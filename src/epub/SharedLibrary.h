#pragma once

#include <string>

namespace m2l {

// A shared library loaded by its soname with dlopen, for what a process
// needs only on some runs (EPUB output: libzip and nettle), so that the
// others do not pay for loading it at start. It stays loaded for the rest of
// the process: the functions taken from it are kept in tables that live as
// long.
class SharedLibrary {
 public:
  // Loads soname ("libzip.so.4") with every symbol bound now, so that a
  // missing one fails here rather than at a call, and local to this handle.
  // Raises Exception with dlerror()'s text as reason when it cannot be
  // loaded.
  explicit SharedLibrary(std::string soname);

  // The function called name, as a pointer of type Function (give it the
  // type of the function's declaration: decltype(&zip_close)). Raises
  // Exception with dlerror()'s text as reason when the library has none.
  template <typename Function>
  Function Get(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;

  std::string soname_;
  void* handle_;
};

}  // namespace m2l
