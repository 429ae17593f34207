#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// Test discovery runs this program at build time, without a screen: Qt's
// offscreen platform is chosen unless the caller chose a platform.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
