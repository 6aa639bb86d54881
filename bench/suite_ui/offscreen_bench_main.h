// The main of the Qt layer's benchmarks: a headless application (offscreen
// platform unless the caller's environment names another), the benchmarks,
// and the shared dialogs released before the application ends.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "suite/ui/dialogs.h"

inline int RunOffscreenBenchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qargc = 1;
  char* qargv[] = {argv[0], nullptr};
  QApplication app(qargc, qargv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ui::DestroySharedDialogs();
  return 0;
}
