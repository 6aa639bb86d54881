// Shared set-up of the listing-writer tests: every store back to its start, a
// problem of one NaCl X-ray pattern in a folder of its own, the listing,
// summary and message files open, and helpers to read them back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/brovenix_codes.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/sequential_settings.h"
#include "engine/run/store_registry.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {

inline void Reset_Listing_Problem() {
  rt::close_all_units();
  DEALLOC_ARRAYS();
  Reset_Problem_Stores();
  RUN_ARRAYS.reset();
  POINT_ARRAYS.reset();
  Engine_Error_State.reset();
  Job_Files_State.reset();
  JOB_NAMES.reset();
  SEQUENTIAL_SETTINGS.reset();
  SCATT_TABLES.reset();
  WRITE_OUT_MOD.reset();
  Message_Unit = Console_Unit;
}

class Listing_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("enginelisting_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    Reset_Listing_Problem();
    Nacl_Pattern();
  }
  void TearDown() override {
    Reset_Listing_Problem();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  // One X-ray NaCl pattern: free data file NaCl.dat (Ins 10), pseudo-Voigt,
  // polynomial background, one excluded region; listing, summary and
  // message files open.
  static void Nacl_Pattern(int32_t max_point = 2000, int32_t npatt = 1) {
    RUN_ARRAYS.MaxPOINT = max_point;
    RUN_ARRAYS.MaxREFLX = 100;
    RUN_ARRAYS.MaxPARAM = 50;
    RUN_ARRAYS.MaxOVERL = 10;
    RUN_ARRAYS.NPATT = npatt;
    RUN_ARRAYS.Nph = 1;
    ALLOC_ARRAYS();
    auto& s = PATTERN_SETTINGS;
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    JOB_NAMES.JOB_TITLE = rt::fit("NaCl X-ray test", Title_Length);
    for (int32_t p = 1; p <= npatt; ++p) {
      JOB_NAMES.DATA_FILE(p) = rt::fit("NaCl", Name_Length);
      JOB_NAMES.DATA_EXT(p) = rt::fit(".dat", Extension_Length);
      s.W_PAT(p) = 1.0f;
      s.Job(p) = 0;
      s.Npr(p) = 5;
      s.Nba(p) = 0;
      s.Nba_Sign(p) = 1;
      s.Nex(p) = 1;
      s.LowT(1, p) = 0.0f;
      s.HighT(1, p) = 10.0f;
      s.Ins(p) = 10;
      s.Ioc(p) = 1;
      s.Prf(p) = 1;
      s.Ls3(p) = 1;
      s.Ana(p) = 1;
      s.Lambda1(p) = 1.54056f;
      s.Lambda2(p) = 1.54439f;
      s.Ratio(p) = 0.5f;
      s.Cthm(p) = 0.91f;
      s.AsyLim(p) = 20.0f;
      s.Wdt(p) = 20.0f;
      s.Bkpos(p) = 40.0f;
      s.PATTERN_PARAMS(1, p) = 0.0123f;
      s.PATTERN_CODES(1, p) = 11.0f;
      s.PATTERN_PARAMS(14, p) = 120.0f;
      s.PATTERN_CODES(14, p) = 21.0f;
      s.PATTERN_PARAMS(15, p) = -15.0f;
      s.PATTERN_CODES(15, p) = 31.0f;
      s.PATTERN_PARAMS(16, p) = 8.0f;
    }
    s.Pcr = 1;
    s.NCY = 5;
    s.Eps = 0.1f;
    s.R_at = 1.0f;
    s.R_an = 0.8f;
    s.R_pr = 0.6f;
    s.R_gl = 0.4f;
    RUN_ARRAYS.N_Refined = 2;
    Write_File("NaCl.dat", "NaCl test pattern\n!\n!\n!\n!\n!\n"
                           "10.0 100.0 10.0\n10.5 120.0 11.0\n11.0 400.0 20.0\n11.5 130.0 11.4\n12.0 110.0 10.5\n");
    rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
    rt::open(Summary_Unit, rt::Open{.file = "job.sum", .status = rt::Status::Replace});
    rt::open(Log_Unit, rt::Open{.file = "job.log", .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
  }

  static void Write_File(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }
  // The lines of a file written so far (the listing units are flushed first).
  static std::vector<std::string> Lines(const std::string& name) {
    for (int u : {Listing_Unit, Summary_Unit, Log_Unit, 2, 3})
      if (rt::is_open(u)) rt::flush(u);
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::vector<std::string> Golden(const std::string& name) {
    return Lines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  }
  static bool Has_Line(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  // Runs a step that must stop the run; returns the message file's lines.
  template <class F>
  static std::vector<std::string> Stopped(F step) {
    EXPECT_THROW(step(), rt::Stop);
    return Lines("job.log");
  }
  // A file's text and the message that refuses it, for tables of cases.
  struct File_And_Message {
    const char* file;
    const char* message;
  };
  // The step stops the run, and the last line of the log holds the text.
  template <class F>
  static void Expect_Stop_With(F step, const std::string& text) {
    const auto log = Stopped(step);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find(text), std::string::npos) << log.back();
  }

  std::filesystem::path previous_, folder_;
};

}  // namespace brovenix::testing
