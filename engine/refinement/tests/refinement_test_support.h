// Shared set-up of the refinement-cycle tests: the parameter arrays sized
// for a small problem, the listing, summary and message files open in a
// folder of the test's own, and a reader of what was written.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {

// The lines of a job file written so far (the job units flushed first).
inline std::vector<std::string> File_Lines(const std::string& name) {
  for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
    if (rt::is_open(unit)) rt::flush(unit);
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Some line holds the text.
inline bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

class Refinement_Test : public ::testing::Test {
 protected:
  static constexpr int32_t Max_Param = 64;

  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("enginerefinement_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    Reset();
    auto& r = REFINED_PARAMETER_ARRAYS;
    RUN_ARRAYS.MaxPARAM = Max_Param;
    r.NAMPAR.allocate(Max_Param);
    for (int32_t n = 1; n <= Max_Param; ++n) r.NAMPAR(n) = rt::fit("Par_" + std::to_string(n), 50);
    for (auto* a : {&r.NUMPAR, &r.JPOUT, &r.IANA}) a->allocate(Max_Param);
    for (auto* a : {&r.SHF, &r.VLIM1, &r.VLIM2, &r.VX, &r.DVX}) a->allocate(Max_Param);
    r.VALX.allocate(rt::Bounds(0, Max_Param));
    r.SVALX.allocate(rt::Bounds(0, Max_Param));
    r.RJAC.allocate(Max_Param, Max_Param);
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = "job.sum", .status = rt::Status::Replace});
    rt::open(Log_Unit, rt::Open{.file = "job.log", .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
  }
  void TearDown() override {
    Reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static void Reset() {
    rt::close_all_units();
    REFINED_PARAMETER_ARRAYS.reset();
    REFINEMENT_CYCLE_STATE.reset();
    RUN_ARRAYS.reset();
    PATTERN_SETTINGS.reset();
    Message_Unit = Console_Unit;
  }
  // The lines written so far to one of the job files.
  static std::vector<std::string> Lines(int unit, const std::string& file) {
    rt::flush(unit);
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

 private:
  std::filesystem::path previous_, folder_;
};

}  // namespace brovenix::testing
