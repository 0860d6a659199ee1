#include <gtest/gtest.h>

#include <QApplication>

#include "OwnNetwork.h"

// Widget tests run on the offscreen platform unless the environment names another, and in a network
// namespace of their own, entered while the process has one thread: the program copies some of them start
// meet no other copy's single-instance lock.
int main(int argc, char** argv) {
  EnterOwnNetworkNamespace();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
