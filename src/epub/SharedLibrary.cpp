/*
 * Loads a library and looks up its functions, turning a null from the loader into an Exception
 * with its error text.
 */
#include "epub/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "platform/Errors.h"

namespace m2l {
namespace {

std::string LastLoaderError() {
  const char* text = dlerror();
  // Null when no error is pending, as after finding a symbol whose value is null.
  return text != nullptr ? text : "unknown error";
}

}  // namespace

// soname_ is declared before handle_, so it is filled before dlopen reads it.
SharedLibrary::SharedLibrary(std::string soname)
    : soname_(std::move(soname)), handle_(dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw Exception("EPUB: cannot load " + soname_, LastLoaderError());
}

void* SharedLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) {
    throw Exception("EPUB: cannot find " + std::string(name) + " in " + soname_, LastLoaderError());
  }
  return symbol;
}

}  // namespace m2l
