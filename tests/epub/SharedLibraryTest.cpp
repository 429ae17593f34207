#include <gtest/gtest.h>

#include <string>

#include "epub/SharedLibrary.h"
#include "platform/Errors.h"

namespace m2l {
namespace {

// A library or function that is not there is an error of the EPUB being
// written, with the loader's own words as the reason, never a crash at a
// call through a null pointer.
TEST(SharedLibraryTest, WhatCannotBeLoadedRaisesTheLoadersError) {
  const struct {
    const char* soname;
    const char* function;
    const char* message;
    const char* reason;
  } cases[] = {
      {"libm2l-absent.so.1", "zip_close", "EPUB: cannot load libm2l-absent.so.1",
       "libm2l-absent.so.1: cannot open shared object file"},
      // The C library is in every process.
      {"libc.so.6", "m2l_absent_function", "EPUB: cannot find m2l_absent_function in libc.so.6",
       "undefined symbol: m2l_absent_function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    try {
      const SharedLibrary library(c.soname);
      library.Get<void (*)()>(c.function);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_NE(error.Reason().find(c.reason), std::string::npos) << error.Reason();
    }
  }
}

}  // namespace
}  // namespace m2l
