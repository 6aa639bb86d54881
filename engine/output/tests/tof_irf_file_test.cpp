// The numerical time-of-flight resolution file: its banks laid out as the
// golden file (written by gfortran, scripts/references/make-tof-irf-golden) says, the
// rules that choose the list lines, and EXPUT writing one bank per requested
// pattern.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Tof_Irf_File = Output_Test;

// Reflection j of pattern 1 with the values the refinement leaves.
void Set_Reflection(int32_t j, float d, float sigma2, float gamma, float alpha, float beta) {
  auto& r = REFLECTION_ARRAYS;
  r.REFS(j, 4, 1) = d;
  r.HALFG(j, 1) = sigma2;
  r.HALFL(j, 1) = gamma;
  r.REFS(j, 5, 1) = alpha;
  r.REFS(j, 6, 1) = beta;
}

TEST_F(Tof_Irf_File, BanksMatchTheGoldenFile) {
  Reset_Output_Problem();
  Small_Problem(2);
  auto& s = PATTERN_SETTINGS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& M = EXPUT_MOD;
  // Pattern 1: time of flight; pattern 2: constant wavelength, requested too.
  s.Uni(1) = 1;
  s.Thmin(1) = 9000.0f;
  s.Step(1) = 4.0f;
  s.Thmax(1) = 17000.0f;
  s.EFFECTIVE_DTT(1, 1) = 5000.123f;
  s.EFFECTIVE_DTT(2, 1) = -1.5f;
  s.EFFECTIVE_DTT(3, 1) = 0.25f;
  s.TOF_2THETA(1) = 150.0f;
  M.TOF_IRF_Request(1) = M.TOF_IRF_Request(2) = true;
  pp.Npr(1, 1) = 9;
  pp.Npr(2, 1) = 10;
  pp.Npr(3, 1) = 5;
  Set_Reflection(1, 1.0f, 12.5f, 1.25f, 0.15f, 0.031f);
  Set_Reflection(2, 1.0009f, 13.0f, 1.3f, 0.149f, 0.031f);  // within 0.001 of the last line
  Set_Reflection(3, 1.5f, 33.75f, -1.875f, 0.1333f, 0.0302f);
  REFLECTION_ARRAYS.SPEC_REF(3, 1) = true;  // a special reflection: its own shift is the third of its five
  REFLECTION_ARRAYS.ICOD(3, 1) = 40;
  pp.PHASE_PAR(1, 42, 1) = 0.75f;
  Set_Reflection(4, 1.2f, 20.0f, 1.5f, 0.14f, 0.03f);    // below the last line
  Set_Reflection(5, 2.0f, 50.0f, 2.5f, 0.105f, 0.0301f);  // kind 10: position - d Dtt1
  Set_Reflection(6, 3.0f, 90.0f, 3.5f, 0.1f, 0.03f);      // kind 5: no line
  Set_Reflection(7, 4.0f, 2.0e11f, -0.5f, 0.1f, 0.03f);   // too wide for its field
  s.Thmin(2) = 20.0f;
  s.Step(2) = 0.01f;
  s.Thmax(2) = 40.0f;

  Open_Tof_Irf_File();
  Write_Tof_Irf_Bank_Head(1, -6.5f + 2.25f);
  for (auto [phase, j] : {std::pair{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 6}, {1, 7}})
    Write_Tof_Irf_Line(1, phase, j, 10003.5f);
  Write_Tof_Irf_Bank_End();
  Write_Tof_Irf_Bank_Head(2, 0.125f);
  REFLECTION_ARRAYS.REFS(1, 4, 2) = 2.8201f;
  Write_Tof_Irf_Line(2, 1, 1, 30.0f);  // a constant-wavelength pattern gets no lines
  Write_Tof_Irf_Bank_End();
  rt::close(Tof_Irf_Unit);
  EXPECT_EQ(Read_File("TOF_irf_file.irf"),
            Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / "tof_irf.txt"));

  // A pattern without a request gets no line either.
  M.TOF_IRF_Request(1) = false;
  const int32_t before = M.Tof_Irf_Points;
  rt::open(Tof_Irf_Unit, rt::Open{.file = "other.irf", .status = rt::Status::Replace});
  Write_Tof_Irf_Line(1, 1, 7, 0.0f);
  rt::close(Tof_Irf_Unit);
  EXPECT_EQ(M.Tof_Irf_Points, before);
  EXPECT_EQ(Read_File("other.irf"), "");
}

TEST_F(Tof_Irf_File, NewResolutionFileAskedForConstantWavelengthPatterns) {
  Reset_Output_Problem();
  Small_Problem(2);
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 1, 1);
  PATTERN_SETTINGS.New_IRF_Switch = 1;
  { std::ofstream("TOF_irf_file.irf") << "an older file\n"; }
  EXPUT(16);
  EXPECT_FALSE(rt::is_open(Tof_Irf_Unit));
  const auto irf = Lines("TOF_irf_file.irf");
  ASSERT_EQ(irf.size(), 2u + 2u * 13u);
  EXPECT_EQ(irf[0], "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  EXPECT_EQ(irf[2], "! ----------------------------------------------------  Bank 1");
  EXPECT_EQ(irf[6], "TOFRG      20.00000       0.01000      40.00000");
  EXPECT_EQ(irf[15], "! ----------------------------------------------------  Bank 2");
  for (size_t end : {13u, 26u}) {
    EXPECT_EQ(irf[end], "NPOINTS     0   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
    EXPECT_EQ(irf[end + 1], "END");
  }
  // The listing's reflection table is written as before.
  EXPECT_TRUE(Has_Line(Lines("job.out"), " Pattern#  2 Phase No.:   1 Phase name: Test phase                    "));
  EXPECT_TRUE(EXPUT_MOD.TOF_IRF_Request(1) && EXPUT_MOD.TOF_IRF_Request(2));
}

}  // namespace
}  // namespace brovenix::testing
