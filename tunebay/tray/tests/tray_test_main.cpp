// GoogleTest main with a QApplication on the offscreen platform, so that
// widgets, timers and queued calls work in the tests.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>

#include "tunelib/cddb/lookup_threads.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Lookups the tests cancelled may still be ending: not while the process goes.
  vantrel::cddb::WaitForLookupThreads(std::chrono::seconds(5));
  return result;
}
