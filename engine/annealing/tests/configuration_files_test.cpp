// The configuration files of a structure search: one file per rank with the
// rank's atom values, which, put in place of the phase block of the job's
// control file, read back through the control-file reader into that
// configuration; and the setting of limited parameters that share a number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/annealing/configuration_files.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/job_names.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

std::string Source_File(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Configuration_Files : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    JOB_NAMES.reset();
    SEARCH_SOLUTIONS.reset();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    std::ofstream("brovenix.dim") << "MaxPOINT = 2000 ! points\nMaxREFLX = 500 ! reflections\nMaxPARAM = 60 ! parameters\n"
                                  << "MaxOVERL = 100 ! overlaps\n";
  }
  void TearDown() override {
    DEALLOC_ARRAYS();
    Codes_Folder_Test::TearDown();
  }
  void Read(const std::string& text) {
    rt::close(pcr::Control_Unit);
    std::ofstream("job.pcr") << text;
    Reset_Code_State();
    RUN_ARRAYS.reset();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    rt::open(pcr::Control_Unit, rt::Open{.file = "job.pcr", .status = rt::Status::Old});
    rt::ConsoleCapture console;
    READ_PCR();
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << rt::trim(zorl::Line_Reader_State.message_lines(1)) << "\n" << text;
    rt::close(pcr::Control_Unit);
    MOD_CODES();  // as the listing writer leaves them for the search
  }
  // Three ranked configurations of the three limited parameters.
  static void Solutions() {
    const float x1[3] = {0.21f, 0.33f, 0.05f}, x2[3] = {0.72f, 0.55f, 0.91f}, z3[3] = {0.45f, 0.12f, 0.77f};
    for (int32_t k = 1; k <= 3; ++k) {
      auto& S = REFINED_PARAMETER_ARRAYS.SOLUC;
      S(1, k) = x1[k - 1], S(2, k) = x2[k - 1], S(3, k) = z3[k - 1];
      SEARCH_SOLUTIONS.RF2_SOL(k) = 4.5f * static_cast<float>(k);
    }
  }
  // The job's control file with its phase block replaced by a configuration file.
  static std::string Spliced(const std::string& job, const std::string& so) {
    const size_t from = job.find("!----");
    const size_t to = job.find("!-------> Profile");
    return job.substr(0, from) + so + job.substr(to);
  }
};

TEST_F(Configuration_Files, EachRankReadsBackAsItsConfiguration) {
  const std::string job = Source_File("fixtures/mc_search.pcr");
  Read(job);
  Solutions();
  PATTERN_SETTINGS.Nsolu = 3;
  WRITE_CONFIGS(1);
  // the model is left at the best configuration; the shared number moves O's y
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 1), 0.21f);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(3, 2), 0.3f - (0.21f - 0.1f), 1e-6f);
  EXPECT_FALSE(std::filesystem::exists("job4.so"));
  for (int32_t k = 1; k <= 3; ++k) {
    const std::string so = Read_File("job" + std::to_string(k) + ".so");
    ASSERT_FALSE(so.empty()) << k;
    EXPECT_NE(so.find(rt::write_string("(A,F8.2)", "  ==> Current R_Bragg: ", 4.5f * static_cast<float>(k))), std::string::npos);
    EXPECT_NE(so.find("P 21 3                   <--Space group symbol"), std::string::npos);
    // the Irf column is written 0 whatever the phase's Irf
    EXPECT_NE(so.find("   3   0   0 0.0 0.0 1.0   0   0   0   0   0"), std::string::npos) << so;
    EXPECT_EQ(so.find("Profile"), std::string::npos);
    Read(Spliced(job, so));
    const float want1[3] = {0.21f, 0.33f, 0.05f}, want2[3] = {0.72f, 0.55f, 0.91f}, want3[3] = {0.45f, 0.12f, 0.77f};
    const auto& A = ATOM_ARRAYS;
    EXPECT_EQ(PHASE_SETTINGS.Nat(1), 3);
    EXPECT_NEAR(A.ATOM_PAR(1, 1), want1[k - 1], 1e-5f);
    EXPECT_NEAR(A.ATOM_PAR(1, 3), want1[k - 1], 1e-5f);
    EXPECT_NEAR(A.ATOM_PAR(2, 2), want2[k - 1], 1e-5f);
    EXPECT_NEAR(A.ATOM_PAR(3, 1), 0.2f, 1e-5f);
    EXPECT_NEAR(A.ATOM_PAR(3, 2), 0.3f - (want1[k - 1] - 0.1f), 1e-5f);
    EXPECT_NEAR(A.ATOM_PAR(3, 3), want3[k - 1], 1e-5f);
    EXPECT_NEAR(A.ATOM_PAR(1, 4), 0.5f, 1e-5f);
    // the codes come back with the values
    EXPECT_EQ(A.ATOM_NUM(3, 2), 1);
    EXPECT_FLOAT_EQ(A.ATOM_PAR_MULT(3, 2), -1.0f);
    EXPECT_EQ(A.ATOM_NUM(3, 3), 3);
    EXPECT_EQ(rt::trim(A.ATOM_LABEL(2)), "Si");
    Read(job);
    Solutions();
  }
}

TEST_F(Configuration_Files, NumberOfFilesFollowsNsolu) {
  Read(Source_File("fixtures/mc_search.pcr"));
  for (const auto& [nsolu, files] : {std::pair{10, 9}, {3, 3}, {0, 0}, {-1, 0}}) {
    for (int32_t k = 1; k <= 9; ++k) std::filesystem::remove("job" + std::to_string(k) + ".so");
    PATTERN_SETTINGS.Nsolu = nsolu;
    WRITE_CONFIGS(1);
    for (int32_t k = 1; k <= 9; ++k)
      EXPECT_EQ(std::filesystem::exists("job" + std::to_string(k) + ".so"), k <= files) << nsolu << " " << k;
  }
}

TEST_F(Configuration_Files, CommandLinesAreKept) {
  std::string job = Source_File("fixtures/mc_search.pcr");
  job.replace(job.find("Cubic test phase\n!\n"), 19, "Cubic test phase\n!\nCOMMANDS\nMAX_DST 3.0\nEND COMMANDS\n");
  Read(job);
  Solutions();
  PATTERN_SETTINGS.Nsolu = 1;
  WRITE_CONFIGS(1);
  const std::string so = Read_File("job1.so");
  EXPECT_NE(so.find("COMMANDS\nMAX_DST 3.0\nEND COMMANDS\n"), std::string::npos) << so;
  Read(Spliced(job, so));
  EXPECT_EQ(PHASE_SETTINGS.N_CMD_LINES(1), 1);
}

}  // namespace
}  // namespace brovenix::testing
