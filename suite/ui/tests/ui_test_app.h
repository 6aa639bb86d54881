// One QApplication for every test of the Qt layer, created on first use
// (headless unless a platform was chosen).
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "suite/ui/dialogs.h"

namespace ui_test {

// The application is never destroyed, so its clean-up routines never run:
// the shared dialogs are destroyed when the tests end, while Qt is whole.
class SharedDialogsCleanup : public ::testing::Environment {
public:
  void TearDown() override { ui::DestroySharedDialogs(); }
};

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "suite_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::AddGlobalTestEnvironment(new SharedDialogsCleanup);
    return new QApplication(argc, argv);  // lives to the end of the process
  }();
  return *app;
}

}  // namespace ui_test
