// Shared set-up of the output tests: every store back to its start and a
// small refined problem in a folder of its own: one constant-wavelength
// pattern of 2001 points (20 to 40 degrees), one phase with one reflection
// at 30 degrees (pseudo-Voigt, FWHM 0.2), a flat background of 10 counts,
// and the listing, summary and message files open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/tests/formats_test_support.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/reflection_generation.h"
#include "engine/listing/listing_writer.h"
#include "engine/output/output_driver.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/store_registry.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {

// The whole content of a file ("" when it cannot be read).
inline std::string Read_File(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs /usr/bin/python3 with the arguments; true when it exits with 0.
using zorl::testing::Python;

inline void Reset_Output_Problem() {
  rt::close_all_units();
  DEALLOC_ARRAYS();
  Reset_Problem_Stores();
  RUN_ARRAYS.reset();
  POINT_ARRAYS.reset();
  REFLECTION_ARRAYS.reset();
  REFINED_PARAMETER_ARRAYS.reset();
  REFINEMENT_CYCLE_STATE.reset();
  Engine_Error_State.reset();
  Job_Files_State.reset();
  JOB_NAMES.reset();
  WRITE_OUT_MOD.reset();
  EXPUT_MOD.reset();
  Reset_Profile_Shapes();
  Run_Mode.reset();
  Zuv_Stand_Ins.reset();
  Message_Unit = Console_Unit;
}

// Reads the job <code>.pcr of the current folder as the engine does before its
// first cycle (control file, listing, summary and log open; the reader and
// the listing of its content run).
inline void Read_Job_Control_File(const std::string& code) {
  JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
  OPEN_JOB_FILES(Open_Control_File, 1, 1);
  OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
  rt::open(Log_Unit, rt::Open{.file = code + ".log", .status = rt::Status::Replace});
  Message_Unit = Log_Unit;
  READ_PCR();
  WRITE_OUT();
}

class Output_Test : public ::testing::Test {
 protected:
  static constexpr int32_t Points = 2001;
  static constexpr float Background = 10.0f;

  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("engineoutput_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    Reset_Output_Problem();
    Small_Problem();
  }
  void TearDown() override {
    Reset_Output_Problem();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  static void Small_Problem(int32_t npatt = 1) {
    RUN_ARRAYS.MaxPOINT = 3000;
    RUN_ARRAYS.MaxREFLX = 100;
    RUN_ARRAYS.MaxPARAM = 20;
    RUN_ARRAYS.MaxOVERL = 10;
    RUN_ARRAYS.NPATT = npatt;
    RUN_ARRAYS.Nph = 1;
    ALLOC_ARRAYS();
    auto& s = PATTERN_SETTINGS;
    auto& ph = PHASE_SETTINGS;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    auto& r = REFLECTION_ARRAYS;
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    JOB_NAMES.JOB_TITLE = rt::fit("Test pattern", Title_Length);
    s.Pcr = 0;
    ph.PHASE_NAME(1) = rt::fit("Test phase", 164);
    ph.SPG_SYMBOL(1) = rt::fit("F m -3 m", 20);
    ph.Nat(1) = 0;
    ph.SF_FACTOR(1) = 1.0f;
    for (int32_t p = 1; p <= npatt; ++p) {
      JOB_NAMES.DATA_FILE(p) = rt::fit("pattern", Name_Length);
      s.Pattern_Flag(p) = 1;
      s.Job(p) = 0;
      s.Npr(p) = 5;
      s.Uni(p) = 0;
      s.Ioc(p) = 1;
      s.Prf(p) = 1;
      s.Thmin(p) = 20.0f;
      s.Step(p) = 0.01f;
      s.Thmax(p) = 40.0f;
      s.NPTS(p) = Points;
      s.CONSTANT_STEP(p) = 1;
      s.Wdt(p) = 8.0f;
      s.Lambda1(p) = 1.54056f;
      s.Lambda2(p) = 1.54439f;
      s.Ymax(p) = 1000.0f;
      s.PLOT_MIN(p) = 20.0f;
      s.PLOT_MAX(p) = 40.0f;
      pp.Phase_Contribution(1, p) = 1;
      pp.Npr(1, p) = 5;
      pp.PHASE_PAR(1, 1, p) = 1.0f;   // scale
      pp.PHASE_PAR(1, 17, p) = 0.5f;  // Shape1
      for (int32_t c = 1; c <= 3; ++c) pp.CELL_PAR(1, c, p) = 5.6402f;
      for (int32_t c = 4; c <= 6; ++c) pp.CELL_PAR(1, c, p) = 90.0f;
      pp.CELL_VOLUME(1, 1, p) = 5.6402f * 5.6402f * 5.6402f;
      // One reflection (2 0 0) at 30 degrees, I0 = 100.
      int32_t word = 0;
      Pack_Irefs(2, 0, 0, 1, 1, word);
      pp.NREF_PHASE(1, p) = 1;
      r.IREFS(1, p) = word;
      r.MLT(1, p) = 6;
      r.REFS(1, 1, p) = 0.2f;
      r.REFS(1, 2, p) = 30.0f;
      r.REFS(1, 3, p) = 1.0f;
      r.REFS(1, 4, p) = 2.8201f;
      r.FF(1, p) = 100.0f;
      r.CORR(1, p) = 1.0f;
      Fill_Profile(1.0f, false, p);
    }
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = "job.sum", .status = rt::Status::Replace});
    rt::open(Log_Unit, rt::Open{.file = "job.log", .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
  }

  // The points of the pattern: YC the peak alone as the cycle leaves it (or
  // with the background added, as the output driver makes it before the
  // reflection pass), Y the background plus observed_factor times the peak,
  // background and variances stored, every point covered by reflection 1.
  static void Fill_Profile(float observed_factor, bool total = false, int32_t p = 1) {
    auto& P = POINT_ARRAYS;
    auto& st = PROFILE_STATE;
    SHAPE_ETA(p, 1) = 0.5f;
    st.PHASE_NO = 1;
    st.FWHM = 0.2f;
    for (int32_t i = 1; i <= Points; ++i) {
      const float x = 20.0f + 0.01f * static_cast<float>(i - 1);
      const float u = x - 30.0f;
      const float peak = u * u / 0.04f > 64.0f ? 0.0f : 100.0f * PROFILE_VALUE(p, 5, u * u / 0.04f, 30.0f);
      P.TXV(i, p) = x;
      P.YC(i, p) = total ? Background + peak : peak;
      P.Y(i, p) = Background + observed_factor * peak;
      P.BK(i, p) = Background;
      P.VAR(i, p) = P.Y(i, p);
      P.KR(i, p) = Pack_KR(1, 1, RUN_ARRAYS.MaxREFLX);
    }
  }

  static std::vector<std::string> Lines(const std::string& name) {
    for (int u : {Listing_Unit, Summary_Unit, Log_Unit})
      if (rt::is_open(u)) rt::flush(u);
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool Has_Line(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  static int Count_Lines(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line ? 1 : 0;
    return n;
  }
  // Runs a step that must stop the run: the stop's status and text.
  template <class F>
  static rt::Stop Stopped(F f) {
    try {
      f();
    } catch (const rt::Stop& stop) {
      return stop;
    }
    ADD_FAILURE() << "the step did not stop the run";
    return rt::Stop{0, ""};
  }

 private:
  std::filesystem::path previous_, folder_;
};

}  // namespace brovenix::testing
