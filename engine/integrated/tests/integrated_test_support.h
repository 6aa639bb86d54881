// The common start of the tests of integrated (single-crystal) data: the
// run's stores emptied and the reflection arrays of one phase in one pattern
// allocated as the single-crystal routines read them; scratch names and
// folders of a test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"

namespace brovenix::testing {

// Every store the integrated routines read emptied, one phase, room for
// max_refl reflections of pattern 1 (codes, indices, multiplicities, the
// observed, calculated and correction values, and the REFS columns).
inline void Reset_Integrated_Arrays(int32_t max_refl) {
  PHASE_PATTERN_PARAMETERS.reset();
  PHASE_SETTINGS.reset();
  PATTERN_SETTINGS.reset();
  REFLECTION_ARRAYS.reset();
  POINT_ARRAYS.reset();
  REFINED_PARAMETER_ARRAYS.reset();
  RUN_ARRAYS = RUN_ARRAYS_Type{};
  RUN_ARRAYS.MaxREFLX = max_refl;
  RUN_ARRAYS.Nph = 1;
  auto& R = REFLECTION_ARRAYS;
  for (auto* a : {&R.IREFS, &R.ICOD, &R.IHKL, &R.MLT}) a->allocate(max_refl, 1);
  for (auto* a : {&R.FF, &R.FOBS, &R.SIGM, &R.CORR, &R.FMAG}) a->allocate(max_refl, 1);
  R.REFS.allocate(max_refl, 6, 1);
}

// A scratch file or folder name of this process: the same test runs at the
// same time in its own process and in the executable's whole run, and other
// builds of the tree share the temporary folder.
inline std::string Scratch_Path(const std::string& stem) {
  return ::testing::TempDir() + stem + "_" + std::to_string(::getpid());
}

// Makes a folder of the running test and process the working folder for the
// object's life (files the routines write by bare names land there).
class Own_Folder {
 public:
  explicit Own_Folder(const std::string& stem)
      : previous_(std::filesystem::current_path()),
        folder_(std::filesystem::temp_directory_path() /
                (stem + "_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
  }
  ~Own_Folder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(folder_, ec);
  }
  Own_Folder(const Own_Folder&) = delete;
  Own_Folder& operator=(const Own_Folder&) = delete;

 private:
  std::filesystem::path previous_, folder_;
};

}  // namespace brovenix::testing
