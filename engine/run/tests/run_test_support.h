// Shared set-up of the run set-up's tests: each test runs in a fresh folder
// of its own with every module state of the run set-up reset, and can read
// back what a routine wrote to the console or a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/clock.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix::testing {

inline void Reset_Run_Setup() {
  rt::close_all_units();
  DEALLOC_ARRAYS();
  Message_Unit = Console_Unit;
  Run_Mode.reset();
  JOB_NAMES.reset();
  Engine_Error_State.reset();
  Job_Files_State.reset();
  RUN_ARRAYS.reset();
  REFINED_PARAMETER_ARRAYS.reset();
  OVERLAP_ARRAYS.reset();
  REFLECTION_ARRAYS.reset();
  POINT_ARRAYS.reset();
  SEQUENTIAL_SETTINGS.reset();
  Run_Clock.reset();
  PATTERN_SETTINGS.reset();
  PHASE_SETTINGS.reset();
  zorl::Line_Reader_State.reset();
}

// A test in a folder of its own (the process's current folder while it runs).
class Run_Folder_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("enginerun_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    ::unsetenv("BROVENIX");
    Reset_Run_Setup();
  }
  void TearDown() override {
    Reset_Run_Setup();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

  static void Write_File(const std::string& name, const std::string& text = "") {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string Read_File(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // Empties the test's folder (it stays the current folder), for a test
  // that runs several cases, each from an empty folder.
  void Clear_Folder() {
    rt::close_all_units();
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove_all(entry.path());
  }

  std::filesystem::path folder_;

 private:
  std::filesystem::path previous_;
};

// While it lives, the local time zone is UTC and the clock reads the time
// last set (the run clock's texts and elapsed times become exact).
class Fixed_Clock {
 public:
  Fixed_Clock() {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    old_tz_ = tz ? tz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~Fixed_Clock() {
    rt::set_now_source(nullptr);
    if (had_tz_)
      ::setenv("TZ", old_tz_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  Fixed_Clock(const Fixed_Clock&) = delete;
  Fixed_Clock& operator=(const Fixed_Clock&) = delete;

  static void Set_Now(std::chrono::year_month_day day, std::chrono::milliseconds time) {
    const std::chrono::system_clock::time_point t = std::chrono::sys_days(day) + time;
    rt::set_now_source([t] { return t; });
  }

 private:
  std::string old_tz_;
  bool had_tz_ = false;
};

// Lines of a text (a final line end gives no extra empty line).
inline std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

// A golden file of the tests' folder, written from the engine's exact words.
inline std::string Golden(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs body and returns the status of the rt::Stop it ends with (-1 when it
// returned without one).
template <class F>
int Stop_Status_Of(F&& body) {
  try {
    body();
  } catch (const rt::Stop& s) {
    return s.status;
  }
  return -1;
}

}  // namespace brovenix::testing
