// One QApplication for every test of the Qt layer, created on first use
// (headless unless a platform was chosen).
#pragma once
#include <QApplication>
#include <cstdlib>

#include "suite/ui/dialogs.h"

namespace ui_test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "suite_ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);  // lives to the end of the process
  }();
  return *app;
}

}  // namespace ui_test
