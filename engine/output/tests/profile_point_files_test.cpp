// The per-phase contribution file (.sub) and the calculated-profile file
// (.spr) of the small problem: one pseudo-Voigt reflection (eta 0.5, FWHM
// 0.2) at 30 degrees with I0 = 100 on a background of 10, whose peak value is
// 100 (eta 2/(pi H) + (1 - eta) 2 sqrt(ln 2 / pi)/H) = 394.01.
#include <cmath>
#include <sstream>

#include "engine/input/reflection_generation.h"
#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Profile_Point_Files = Output_Test;

constexpr double Peak = 100.0 * (0.5 * 2.0 / (3.14159265358979 * 0.2) + 0.5 * 2.0 * 0.46971863934982566 / 0.2);

TEST_F(Profile_Point_Files, PhaseContributionAloneAndWithBackground) {
  ASSERT_NEAR(Peak, 394.01, 0.01);
  for (int32_t ipr : {2, 3}) {
    SCOPED_TRACE(ipr);
    TearDown();
    SetUp();
    PATTERN_SETTINGS.Ipr(1) = ipr;
    EXPUT(16);
    const auto lines = Lines("job1.sub");
    ASSERT_EQ(lines.size(), 1u + (Points + 9) / 10);
    EXPECT_EQ(lines[0], "   20.0000  0.010000   40.0000   ! Phase No:   1 Test phase                    ");
    // Point 1001 (30 degrees) opens line 101; the first points are far from the peak.
    const int expected = static_cast<int>(std::lround(Peak)) + (ipr == 3 ? 10 : 0);
    EXPECT_EQ(lines[101].substr(0, 8), rt::write_string("(I8)", expected));
    EXPECT_EQ(lines[1].substr(0, 8), ipr == 3 ? "      10" : "       0");
    // VAR holds the phase's contribution afterwards.
    EXPECT_NEAR(POINT_ARRAYS.VAR(1001, 1), Peak, 0.05);
  }
  int messages = 0;
  for (const auto& l : Lines("job.log")) messages += l.find("Contribution to Yi for phase:       1") != std::string::npos;
  EXPECT_EQ(messages, 1);
}

TEST_F(Profile_Point_Files, CalculatedProfileAtTheReflectionsOfAProfileMatchingPhase) {
  auto& R = REFLECTION_ARRAYS;
  PHASE_SETTINGS.Jbt(1) = 2;
  R.GAM(1, 1) = 0.5f;
  // A second reflection at 35 degrees: the list holds points 1001 and 1501,
  // and the last entry of the list gets no record.
  int32_t word = 0;
  Pack_Irefs(2, 2, 0, 1, 1, word);
  R.IREFS(2, 1) = word;
  R.REFS(2, 1, 1) = 0.2f;
  R.REFS(2, 2, 1) = 35.0f;
  R.REFS(2, 3, 1) = 1.0f;
  R.REFS(2, 4, 1) = 2.0f;
  R.CORR(2, 1) = 1.0f;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 2;
  PATTERN_SETTINGS.Ipr(1) = -1;
  JOB_NAMES.PRF_FILE(1) = rt::fit("job", Name_Length);
  EXPUT(16);
  const auto lines = Lines("job.spr");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "! Npoi  Neff x-unit        zero     SyCos     SySin");
  EXPECT_EQ(lines[1], "     1     1     0     0.00000     0.00000     0.00000");
  EXPECT_EQ(lines[2], "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
                      "2theta     2theta1     2theta2");
  EXPECT_EQ(lines[3], "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");
  const std::string y = rt::write_string("(F12.3)", 10.0 + Peak);
  EXPECT_EQ(lines[4], "     1  1001     1     1" + y + y + rt::write_string("(F12.3)", Peak) +
                          "      10.000      30.000      30.000      30.000");
  EXPECT_EQ(lines[5], std::string(24, ' ') + rt::write_string("(F12.4)", Peak / 100.0));
}

TEST_F(Profile_Point_Files, AllPointsModeAndNamesWithAnExtension) {
  PHASE_SETTINGS.Jbt(1) = 2;
  REFLECTION_ARRAYS.GAM(1, 1) = 0.5f;
  PATTERN_SETTINGS.Ipr(1) = -2;
  JOB_NAMES.PRF_FILE(1) = rt::fit("points.dat", Name_Length);
  EXPUT(16);
  const auto lines = Lines("points.dat");
  // Every point but the last gets a record and one contribution line.
  ASSERT_EQ(lines.size(), 4u + 2u * (Points - 1));
  EXPECT_EQ(lines[1].substr(0, 18), "  2000     1     0");
  EXPECT_EQ(lines[4].substr(0, 24), "     1     1     1     1");
  // No range cut: the Lorentzian tail of the last point's reflection, 9.99
  // degrees from its peak.
  const double q = 9.99 * 9.99 / 0.04, tail = 0.5 * 2.0 / (3.14159265358979 * 0.2) / (1.0 + 4.0 * q);
  EXPECT_EQ(lines.back(), std::string(24, ' ') + rt::write_string("(F12.4)", tail));
}

// The writers share one routine for the corrected position but keep their own
// instrument terms: the reflection lists add the instrumental zero and, for
// energy-dispersive data, Dtt2/d^2, but no Dtt_1overD/d; the contribution file
// adds every term except the instrumental zero of energy-dispersive data; the
// profile-points file adds only Dtt_1overD/d. Npr 10 keeps the position.
TEST_F(Profile_Point_Files, CorrectedPositionKeepsEachWritersTerms) {
  auto& s = PATTERN_SETTINGS;
  const float z = 0.5f, zi = 2.0f, dtt2 = 3.0f, dtt3 = 8.0f, pos = 5000.0f, d = 2.0f;
  s.PATTERN_PARAMS(1, 1) = z;
  s.IRF_PARAMS(Irf_Zero_i, 1) = zi;
  s.EFFECTIVE_DTT(2, 1) = dtt2;
  s.EFFECTIVE_DTT(3, 1) = dtt3;
  struct Case {
    int32_t uni, npr;
    float list, contribution, points;
  };
  const float base = z + pos;
  const Case cases[] = {
      {1, 5, base + dtt2 * d * d + zi, base + dtt2 * d * d + zi + dtt3 / d, base + dtt2 * d * d + dtt3 / d},
      {1, 10, pos, pos, pos},
      {2, 5, base + dtt2 / (d * d) + zi, base + dtt2 / (d * d), base},
      {3, 5, base + zi, base, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uni * 100 + c.npr);
    s.Uni(1) = c.uni;
    PHASE_PATTERN_PARAMETERS.Npr(1, 1) = c.npr;
    EXPECT_NEAR(Corrected_Peak_Position(1, 1, pos, d, Reflection_List_Terms), c.list, 1.0e-3);
    EXPECT_NEAR(Corrected_Peak_Position(1, 1, pos, d, Phase_Contribution_Terms), c.contribution, 1.0e-3);
    EXPECT_NEAR(Corrected_Peak_Position(1, 1, pos, d, Profile_Points_Terms), c.points, 1.0e-3);
  }
  // Angles: zero plus the pattern's and the phase's displacement terms, alike for every writer.
  s.Uni(1) = 0;
  s.PATTERN_PARAMS(2, 1) = 0.1f;   // SyCos
  s.PATTERN_PARAMS(3, 1) = 0.05f;  // SySin
  const double t = 30.0 / 57.2958;
  const double angle = z + 30.0 + 0.05 * std::sin(t) + 0.1 * std::cos(0.5 * t);
  for (const Peak_Position_Terms& terms : {Reflection_List_Terms, Phase_Contribution_Terms, Profile_Points_Terms})
    EXPECT_NEAR(Corrected_Peak_Position(1, 1, 30.0f, d, terms), angle, 1.0e-5);
}

}  // namespace
}  // namespace brovenix::testing
