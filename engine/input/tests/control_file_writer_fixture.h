// The fixture of the control-file writer's tests: a fresh folder holding the
// dimension file and the data files the fixtures name, the job "job" with
// the data file "data", the reader and the writer back to their initial
// state; a control file read as the run driver reads it and written back as
// the end of a run writes it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {

// A file of the tests' source folder, whole.
inline std::string Source_File(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Control_File_Writer_Fixture : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    Run_Mode.reset();
    SEQUENTIAL_SETTINGS.reset();
    JOB_NAMES.reset();
    Engine_Error_State.reset();
    CONTROL_FILE_WRITER.reset();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    // The data file as the command line names it (a single-pattern file names none).
    JOB_NAMES.DATA_FILE(1) = rt::fit("data", Name_Length);
    JOB_NAMES.DATA_EXT(1) = rt::fit(".dat", Extension_Length);
    std::ofstream("brovenix.dim") << "MaxPOINT = 2000 ! points\nMaxREFLX = 500 ! reflections\nMaxPARAM = 60 ! parameters\n"
                                  << "MaxOVERL = 100 ! overlaps\n";
    std::ofstream("data.dat") << "x";
    std::ofstream("data1.dat") << "x";
    std::ofstream("data2.int") << "x";
  }
  void TearDown() override {
    DEALLOC_ARRAYS();
    CONTROL_FILE_WRITER.reset();
    Codes_Folder_Test::TearDown();
  }
  // Reads the file as the control file, left open on unit 1 as the run
  // driver leaves it: the reader's status (0: read).
  static int32_t read_control_file_status(const std::string& name = "job.pcr") {
    rt::open(pcr::Control_Unit, rt::Open{.file = name, .status = rt::Status::Old});
    rt::ConsoleCapture console;
    READ_PCR();
    return zorl::Line_Reader_State.status;
  }
  // The same for a file that must read.
  void read_control_file(const std::string& name = "job.pcr") {
    ASSERT_EQ(read_control_file_status(name), 0) << rt::trim(zorl::Line_Reader_State.message_lines(1)) << "\n"
                                                 << Read_File(name);
  }
  // Writes the control file over the one read, as the end of a run does.
  static void write_control_file() {
    rt::ConsoleCapture console;
    CONTROL_FILE_WRITER.Global_Chi2 = 12.5f;
    WRITE_PCR();
    rt::close(pcr::Control_Unit);
  }
};

}  // namespace brovenix::testing
