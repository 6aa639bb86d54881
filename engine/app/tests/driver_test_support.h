// Shared set-up of the driver's tests: the run set-up's fresh folder and
// reset stores, plus the stage stores the driver reads and no installed
// stand-in for a problem run.
#pragma once

#include "engine/app/run_problem.h"
#include "engine/app/sequential_mode.h"
#include "engine/input/data_input.h"
#include "engine/listing/pattern_statistics.h"
#include "engine/run/tests/run_test_support.h"

namespace brovenix::testing {

inline void Reset_Driver() {
  PATTERN_STATISTICS.reset();
  EXTINCTION_WARNING.reset();
  Problem_Run_Stand_In = nullptr;
}

class Driver_Folder_Test : public Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    Reset_Driver();
  }
  void TearDown() override {
    Reset_Driver();
    Run_Folder_Test::TearDown();
  }
};

}  // namespace brovenix::testing
