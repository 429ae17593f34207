#include <gtest/gtest.h>

#include "support/TestLocale.h"

// The messages that the code under test builds are in the character set of
// the process: UTF-8 for every test, whatever locale the tests were started
// under (C, whose ASCII shows Japanese as '?', is the usual one).
int main(int argc, char** argv) {
  m2l::test::UseUtf8CharacterSet();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
