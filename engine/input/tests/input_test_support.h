// Shared set-up of the code and initial-value tests: every store of the
// problem and every module state of the code handling back to its initial
// values, a problem of one pattern and one phase, and VALX allocated.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/brovenix_init.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "runtime/units.h"

namespace brovenix::testing {

inline void Reset_Code_State() {
  rt::close_all_units();
  Reset_Problem_Stores();
  RUN_ARRAYS.reset();
  BROVENIX_CODES.reset();
  BROVENIX_INIT.reset();
  zorl::Line_Reader_State.reset();
  zorl::Reset_Epsilon();
}

class Codes_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Code_State();
    RUN_ARRAYS.MaxPARAM = 100;
    RUN_ARRAYS.NPATT = 1;
    RUN_ARRAYS.Nph = 1;
    REFINED_PARAMETER_ARRAYS.VALX.allocate(rt::Bounds(0, 100));
    REFINED_PARAMETER_ARRAYS.VALX.fill(0.0f);
    PATTERN_SETTINGS.Pattern_Flag(1) = 1;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(1, 1) = 1;
  }
  void TearDown() override { Reset_Code_State(); }

  // Atom slot, phase slot (pattern 1) and pattern slot (pattern 1) code words.
  static float& atom_code(int atom, int slot) { return ATOM_ARRAYS.ATOM_CODE(atom, slot); }
  static float& phase_code(int phase, int slot, int pattern = 1) {
    return PHASE_PATTERN_PARAMETERS.PHASE_CODE(phase, slot, pattern);
  }
  static float& pattern_code(int slot, int pattern = 1) { return PATTERN_SETTINGS.PATTERN_CODES(slot, pattern); }
  static float& valx(int n) { return REFINED_PARAMETER_ARRAYS.VALX(n); }
};

// A test that writes files, in a folder of its own.
class Codes_Folder_Test : public Codes_Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("engineinput_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    Codes_Test::SetUp();
  }
  void TearDown() override {
    Codes_Test::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static std::string Read_File(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path previous_, folder_;
};

// The lines of a committed reference file under tests/data, without blank
// lines and the comment lines that begin with '#'.
inline std::vector<std::string> Data_Lines(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/" + name);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

}  // namespace brovenix::testing
