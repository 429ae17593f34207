#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/TestLocale.h"

// Test discovery runs this program at build time, without a screen: Qt's
// offscreen platform is chosen unless the caller chose a platform.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Qt took the locale from the environment; the messages that the code
  // under test builds are in UTF-8 whatever it was.
  m2l::test::UseUtf8CharacterSet();
  return RUN_ALL_TESTS();
}
