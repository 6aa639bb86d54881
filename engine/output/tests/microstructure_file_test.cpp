// The microstructure analysis file: the head, the reflection lines and the
// averages laid out as the golden files say (written by gfortran from the
// analysis' formulas, golden/microstructure_file.f90), for angle and
// time-of-flight patterns; EXPUT writes one file per contributing phase of a
// pattern with a resolution function.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/output/tests/output_test_support.h"
#include "engine/run/run_clock.h"

namespace brovenix::testing {
namespace {

using Microstructure_File = Output_Test;

std::string Golden(const char* name) {
  return Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / name);
}

// Reflection j of pattern 1, phase 1: indices, position, d, the observed
// total FWHM and eta, the observed Gaussian and Lorentzian widths and the
// instrumental ones (squared Gaussian, Lorentzian).
void Set_Reflection(int32_t j, int32_t h, int32_t k, int32_t l, float two_theta, float d, float fwhm, float eta,
                    float hg, float hl, float ggi, float cci) {
  auto& r = REFLECTION_ARRAYS;
  int32_t word = 0;
  Pack_Irefs(h, k, l, 1, 1, word);
  r.IREFS(j, 1) = word;
  r.REFS(j, 1, 1) = fwhm;
  r.REFS(j, 2, 1) = two_theta;
  r.REFS(j, 4, 1) = d;
  r.GAM(j, 1) = eta;
  r.HALFG(j, 1) = hg;
  r.HALFL(j, 1) = hl;
  r.GGI(j, 1) = ggi;
  r.CCI(j, 1) = cci;
}

// A Thompson-Cox-Hastings phase without strain or size model: U, X, Y,
// IG and the strain mixing z only.
void Tch_Phase() {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  PATTERN_SETTINGS.Res(1) = 1;
  pp.Npr(1, 1) = 7;
  pp.PHASE_PAR(1, 3, 1) = 0.01f;    // U
  pp.PHASE_PAR(1, 15, 1) = 0.2f;    // X
  pp.PHASE_PAR(1, 16, 1) = 0.03f;   // Y
  pp.PHASE_PAR(1, 33, 1) = 0.3f;    // z
  pp.PHASE_PAR(1, 34, 1) = 0.001f;  // IG
  const float a2 = 1.0f / (5.6402f * 5.6402f);
  for (int32_t c = 6; c <= 8; ++c) pp.PHASE_PAR(1, c, 1) = a2;
  Run_Clock.DATE_TIME_TEXT = rt::fit("    Date: 18/12/2026  Time: 09:30:00.000", 70);
}

TEST_F(Microstructure_File, AnglePatternMatchesTheGoldenFile) {
  Tch_Phase();
  Set_Reflection(1, 1, 1, 1, 30.0f, 2.9760f, 0.25f, 0.4f, 0.2f, 0.08f, 0.01f, 0.03f);
  // Observed Gaussian width below the instrumental one: resolution limited.
  Set_Reflection(2, 2, 2, 0, 60.0f, 1.5414f, 0.3f, 0.5f, 0.05f, 0.1f, 0.01f, 0.03f);
  Set_Reflection(3, 4, 0, 0, 90.0f, 1.0894f, 0.4f, 0.45f, 0.3f, 0.12f, 0.02f, 0.04f);
  // A special reflection: its group (parameters from slot 40) adds 0.002 to
  // U and 0.05 to Y.
  REFLECTION_ARRAYS.SPEC_REF(3, 1) = true;
  REFLECTION_ARRAYS.ICOD(3, 1) = 40;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 43, 1) = 0.002f;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 44, 1) = 0.05f;
  Open_Microstructure_File(1, 1);
  Microstructure_Reflection(1, 1, 1234.5f, 1200.25f);
  Microstructure_Reflection(1, 2, 10.0f, 11.0f);
  Microstructure_Reflection(1, 3, 99.5f, 101.75f);
  EXPECT_EQ(EXPUT_MOD.Mic.N_size, 2);
  EXPECT_EQ(EXPUT_MOD.Mic.N_strain, 2);
  Close_Microstructure_File(1, 1);
  EXPECT_FALSE(rt::is_open(Microstructure_Unit));
  EXPECT_EQ(Read_File("job1.mic"), Golden("mic_angle.txt"));
}

TEST_F(Microstructure_File, TimeOfFlightWritesItsHeadAndResolutionLimitedLinesOnly) {
  Tch_Phase();
  auto& s = PATTERN_SETTINGS;
  s.Uni(1) = 1;
  s.IRF_PARAMS(2, 1) = 10.0f;  // sigma^2 = 10 d^2 + 5
  s.IRF_PARAMS(3, 1) = 5.0f;
  s.IRF_PARAMS(6, 1) = 1.0f;  // gamma = d + 0.5
  s.IRF_PARAMS(7, 1) = 0.5f;
  Set_Reflection(1, 1, 1, 1, 5000.0f, 1.0f, 8.0f, 0.1f, 10.0f, 1.2f, 0.0f, 0.0f);
  Set_Reflection(2, 1, 0, 0, 10000.0f, 2.0f, 24.0f, 0.2f, 100.0f, 5.0f, 0.0f, 0.0f);
  Open_Microstructure_File(1, 1);
  Microstructure_Reflection(1, 1, 1.0f, 1.0f);
  Microstructure_Reflection(1, 2, 1.0f, 1.0f);
  Close_Microstructure_File(1, 1);
  EXPECT_EQ(Read_File("job1.mic"), Golden("mic_tof.txt"));
}

TEST_F(Microstructure_File, NoBroadenedReflectionGivesTheReasonsAndOtherKindsNoSummary) {
  Tch_Phase();
  Set_Reflection(1, 2, 2, 0, 60.0f, 1.5414f, 0.3f, 0.5f, 0.05f, 0.1f, 0.01f, 0.03f);
  Open_Microstructure_File(1, 1);
  Microstructure_Reflection(1, 1, 10.0f, 11.0f);
  Close_Microstructure_File(1, 1);
  const auto lines = Lines("job1.mic");
  ASSERT_GE(lines.size(), 10u);
  const std::vector<std::string> tail(lines.end() - 10, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "",
                      "  Average apparent size cannot be calculated (no size broadening)! ",
                      "  Possible reasons: (1) The broadening of reflections is resolution limited",
                      "                    (2) No size parameter has been refined",
                      "                    (3) The resolution function is not properly given",
                      "",
                      "  Average apparent strain cannot be calculated! ",
                      "  Possible reasons: (1) The broadening of reflections is resolution limited",
                      "                    (2) No strain parameter has been refined",
                      "                    (3) The resolution function is not properly given"}));
  // Another profile kind: lines, but no summary.
  PHASE_PATTERN_PARAMETERS.Npr(1, 1) = 9;
  Open_Microstructure_File(1, 1);
  Microstructure_Reflection(1, 1, 10.0f, 11.0f);
  Close_Microstructure_File(1, 1);
  const auto other = Lines("job1.mic");
  EXPECT_EQ(other.size(), 52u);
  EXPECT_NE(other.back().find("<- Resolution limited"), std::string::npos);
}

TEST_F(Microstructure_File, ExputWritesTheFileOfEachPatternAndListsLinesWithTheTable) {
  Reset_Output_Problem();
  Small_Problem(2);
  OPEN_JOB_FILES(Switch_Pattern_Suffix_On, 0, 0);
  Tch_Phase();
  auto& s = PATTERN_SETTINGS;
  s.Res(2) = 1;
  PHASE_PATTERN_PARAMETERS.Npr(1, 2) = 7;
  s.Prf(1) = s.Prf(2) = 0;
  // Pattern 1 lists its reflections; pattern 2 has Ioc = 0: head and summary only.
  s.Ioc(2) = 0;
  for (int32_t p = 1; p <= 2; ++p) {
    REFLECTION_ARRAYS.HALFG(1, p) = 0.2f;
    REFLECTION_ARRAYS.HALFL(1, p) = 0.08f;
    REFLECTION_ARRAYS.GGI(1, p) = 0.01f;
    REFLECTION_ARRAYS.CCI(1, p) = 0.03f;
    REFLECTION_ARRAYS.GAM(1, p) = 0.4f;
  }
  EXPUT(16);
  const auto first = Lines("job1_1.mic"), second = Lines("job1_2.mic");
  ASSERT_EQ(first.size(), 51u + 1u + 3u);
  EXPECT_EQ(first[2], "!  Pattern No:  1 Phase No.:   1 Test phase                    ");
  EXPECT_EQ(first[51].substr(110, 24), "     2     0     0   30.");
  EXPECT_EQ(second[2], "!  Pattern No:  2 Phase No.:   1 Test phase                    ");
  EXPECT_TRUE(Has_Line(second, "  Average apparent size cannot be calculated (no size broadening)! "));
  EXPECT_FALSE(rt::is_open(Microstructure_Unit));
}

}  // namespace
}  // namespace brovenix::testing
