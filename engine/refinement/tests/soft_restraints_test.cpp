// Soft restraints: the normal-equation terms of distances, angles and
// moments against derivatives by central differences in a triclinic cell
// with symmetry images, the skipped restraints and the statistics.
#include "engine/refinement/soft_restraints.h"

#include <cmath>

#include "engine/listing/listing_writer.h"
#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"

namespace brovenix::testing {
namespace {

class Soft_Restraints_Test : public Refinement_Test {
 protected:
  void SetUp() override {
    Refinement_Test::SetUp();
    ATOM_ARRAYS.reset();
    PHASE_SETTINGS.reset();
    PHASE_PATTERN_PARAMETERS.reset();
    SOFT_RESTRAINT_RESULTS.reset();
    WRITE_OUT_MOD.reset();
    RUN_ARRAYS.Nph = 1;
    PHASE_SETTINGS.Nat(1) = 3;
    const float cell[6] = {5.1f, 6.2f, 7.3f, 84.0f, 97.0f, 103.0f};
    for (int32_t i = 1; i <= 6; ++i) PHASE_PATTERN_PARAMETERS.CELL_PAR(1, i, 1) = cell[i - 1];
    const float x[3][3] = {{0.11f, 0.23f, 0.31f}, {0.27f, 0.18f, 0.42f}, {0.41f, 0.35f, 0.22f}};
    auto& a = ATOM_ARRAYS;
    int32_t n = 0;
    for (int32_t at = 1; at <= 3; ++at) {
      a.ATOM_LABEL(at) = rt::fit("A" + std::to_string(at), 6);
      for (int32_t c = 1; c <= 3; ++c) {
        a.ATOM_PAR(at, c) = x[at - 1][c - 1];
        a.ATOM_NUM(at, c) = ++n;
        a.ATOM_PAR_MULT(at, c) = c == 2 ? -0.5f : 1.0f;  // a signed multiplier
      }
    }
    RUN_ARRAYS.N_Refined = n;
  }
  // Central-difference derivative of f by parameter n (its slot moves by
  // the multiplier times the step).
  template <class F>
  static float Numeric(int32_t at, int32_t slot, F f) {
    auto& v = ATOM_ARRAYS.ATOM_PAR(at, slot);
    const float m = ATOM_ARRAYS.ATOM_PAR_MULT(at, slot), x = v, h = 1.0e-3f;
    v = x + m * h;
    const double up = f();
    v = x - m * h;
    const double down = f();
    v = x;
    return static_cast<float>((up - down) / (2.0 * h));
  }
  static Vec3f X(int32_t at) { return {ATOM_ARRAYS.ATOM_PAR(at, 1), ATOM_ARRAYS.ATOM_PAR(at, 2), ATOM_ARRAYS.ATOM_PAR(at, 3)}; }
  // VX(n) = w r dV/dn and RJAC(n, n) = w (dV/dn)^2 for every coordinate
  // parameter of the atoms, with V the restraint's value.
  template <class F>
  void Expect_Terms(float w, float r, F value) {
    const auto& R = REFINED_PARAMETER_ARRAYS;
    for (int32_t at = 1; at <= 3; ++at)
      for (int32_t c = 1; c <= 3; ++c) {
        const int32_t n = ATOM_ARRAYS.ATOM_NUM(at, c);
        const float d = Numeric(at, c, value);
        SCOPED_TRACE("atom " + std::to_string(at) + " slot " + std::to_string(c));
        EXPECT_NEAR(R.VX(n), w * r * d, 2.0e-3f * std::fabs(w * r) * (std::fabs(d) + 1.0f));
        EXPECT_NEAR(R.RJAC(n, n), w * d * d, 2.0e-3f * w * (d * d + 1.0f));
      }
  }
};

TEST_F(Soft_Restraints_Test, DistanceTermsMatchCentralDifferences) {
  auto& p = PHASE_SETTINGS;
  p.N_DIST_RESTRAINTS(1) = 1;
  p.DIST_ATOMS(1, 1, 1) = 1;
  p.DIST_ATOMS(2, 1, 1) = 2;
  p.DIST_ROT(1, 1) = -5;  // minus the rotation z,x,y, then a translation
  p.DIST_TRANS(1, 1, 1) = 1.0f;
  p.DIST_TRANS(3, 1, 1) = 1.0f;
  p.DIST_VALUE(1, 1, 1) = 2.5f;
  p.DIST_VALUE(2, 1, 1) = 0.02f;
  const float chi2 = 1.7f, w = chi2 / (0.02f * 0.02f);
  auto value = [] {
    Vec3f g1{}, g2{};
    return RESTRAINT_DISTANCE(X(1), X(2), 1, 1, g1, g2);
  };
  const float D = value();
  ADD_SOFT_RESTRAINTS(chi2);
  EXPECT_FLOAT_EQ(SOFT_RESTRAINT_RESULTS.Dcalc(1, 1), D);
  EXPECT_EQ(SOFT_RESTRAINT_RESULTS.N(1, 1), 1);
  EXPECT_NEAR(SOFT_RESTRAINT_RESULTS.Q(1, 1), w * (2.5f - D) * (2.5f - D), 1.0e-3f * w);
  EXPECT_NEAR(SOFT_RESTRAINT_RESULTS.R(1, 1), std::fabs(2.5f - D), 1.0e-5f);
  Expect_Terms(w, 2.5f - D, value);
  // no product between the slots of the two atoms
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.RJAC(1, 4), 0.0f);
}

TEST_F(Soft_Restraints_Test, AngleTermsMatchCentralDifferences) {
  auto& p = PHASE_SETTINGS;
  p.N_ANGLE_RESTRAINTS(1) = 1;
  for (int32_t i = 1; i <= 3; ++i) p.ANGLE_ATOMS(i, 1, 1) = i;
  p.ANGLE_ROT(1, 1, 1) = 2;    // -x,-y,z for atom 2
  p.ANGLE_ROT(2, 1, 1) = -1;   // -x,-y,-z for atom 3
  p.ANGLE_TRANS(1, 1, 1, 1) = 1.0f;
  p.ANGLE_TRANS(2, 1, 1, 1) = 1.0f;
  p.ANGLE_TRANS(1, 2, 1, 1) = 1.0f;
  p.ANGLE_TRANS(2, 2, 1, 1) = 1.0f;
  p.ANGLE_TRANS(3, 2, 1, 1) = 1.0f;
  p.ANGLE_VALUE(1, 1, 1) = 100.0f;
  p.ANGLE_VALUE(2, 1, 1) = 0.5f;
  const float chi2 = 1.0f, w = chi2 / 0.25f;
  auto value = [] {
    Vec3f d1{}, d2{}, d3{};
    return RESTRAINT_ANGLE(X(1), X(2), X(3), 1, 1, d1, d2, d3);
  };
  const float theta = value();
  ASSERT_GT(theta, 10.0f);
  ASSERT_LT(theta, 170.0f);
  ADD_SOFT_RESTRAINTS(chi2);
  EXPECT_FLOAT_EQ(SOFT_RESTRAINT_RESULTS.Ang_calc(1, 1), theta);
  Expect_Terms(w, 100.0f - theta, value);
}

// Skipped restraints warn and count nothing; moments of Jbt -1 act on the
// first moment value alone, each atom carrying the label counting once.
TEST_F(Soft_Restraints_Test, SkippedRestraintsAndMomentModulus) {
  auto& p = PHASE_SETTINGS;
  auto& a = ATOM_ARRAYS;
  p.N_DIST_RESTRAINTS(1) = 2;
  p.DIST_ATOMS(1, 1, 1) = 0;  // a label that named no atom
  p.DIST_ATOMS(2, 1, 1) = 2;
  p.DIST_ATOMS(1, 2, 1) = 1;
  p.DIST_ATOMS(2, 2, 1) = 3;
  p.DIST_ROT(2, 1) = 1;
  p.DIST_VALUE(1, 2, 1) = 3.0f;
  p.DIST_VALUE(2, 2, 1) = 0.1f;
  p.N_ANGLE_RESTRAINTS(1) = 1;  // atom numbers all 0: skipped
  p.Jbt(1) = -1;
  p.Mom(1) = 1;
  p.MOMENT_LABELS(1, 1) = rt::fit("A2", 6);
  p.MOMENT_VALUE(1, 1, 1) = 4.0f;
  p.MOMENT_VALUE(2, 1, 1) = 0.5f;
  a.ATOM_LABEL(3) = rt::fit("A2", 6);
  for (int32_t at : {2, 3}) a.N_t(at) = 1;
  a.N_t(1) = 2;
  a.ATOM_PAR(2, 6) = 3.5f;
  a.ATOM_NUM(2, 6) = 10;
  a.ATOM_PAR_MULT(2, 6) = 2.0f;
  a.ATOM_PAR(3, 6) = 4.5f;
  RUN_ARRAYS.N_Refined = 10;
  ADD_SOFT_RESTRAINTS(1.0f);
  const auto& s = SOFT_RESTRAINT_RESULTS;
  EXPECT_EQ(s.N(1, 1), 1);
  EXPECT_EQ(s.N(2, 1), 0);
  EXPECT_EQ(s.Q(2, 1), 0.0f);
  EXPECT_EQ(s.R(2, 1), 0.0f);
  EXPECT_EQ(s.N(3, 1), 2);
  EXPECT_NEAR(s.Q(3, 1), 4.0f * (0.25f + 0.25f) / 2.0f, 1.0e-5f);
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.VX(10), 4.0f * 2.0f * 0.5f, 1.0e-5f);
  EXPECT_NEAR(REFINED_PARAMETER_ARRAYS.RJAC(10, 10), 4.0f * 4.0f, 1.0e-5f);
  const auto log = File_Lines("job.log");
  EXPECT_TRUE(Contains(log, "Warning distance constraint:   1 not applied!"));
  EXPECT_TRUE(Contains(log, "Warning angle constraint:   1 not applied!"));
  EXPECT_FALSE(Contains(log, "Warning distance constraint:   2"));

  // a moment restraint whose temperature condition excluded it in the
  // listing of the run's conditions adds nothing
  WRITE_OUT_MOD.MOMENT_NOT_APPLIED(1, 1) = -1;
  const float vx = REFINED_PARAMETER_ARRAYS.VX(10), rjac = REFINED_PARAMETER_ARRAYS.RJAC(10, 10);
  ADD_SOFT_RESTRAINTS(1.0f);
  EXPECT_EQ(s.N(3, 1), 0);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VX(10), vx);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.RJAC(10, 10), rjac);
}

// The end-of-cycle report of a distance restraint, in the listing only
// without the final flag; a phase without angle restraints has no angle part.
TEST_F(Soft_Restraints_Test, DistanceReport) {
  auto& p = PHASE_SETTINGS;
  p.Dis(1) = 1;
  p.DIST_LABELS(1, 1, 1) = rt::fit("O1", 6);
  p.DIST_LABELS(2, 1, 1) = rt::fit("Si1", 6);
  p.DIST_VALUE(1, 1, 1) = 1.6f;
  p.DIST_VALUE(2, 1, 1) = 0.01f;
  auto& r = SOFT_RESTRAINT_RESULTS;
  r.Dcalc(1, 1) = 1.61f;
  r.N(1, 1) = 1;
  r.Q(1, 1) = 2.5f;
  r.R(1, 1) = 0.01f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 2.0f;
  REFINEMENT_CYCLE_STATE.Total_S2 = 100.0f;
  RESTRAINT_REPORTS(1, true, false);
  std::vector<std::string> lines;
  for (std::string l : File_Lines("job.out")) lines.push_back(rt::trim(l));
  const std::vector<std::string> expected = {
      "",
      " => Distance  restraints:      Dobs     Dcalc  diff/sigma",
      "",
      "    (O1     - Si1   ):          1.60000   1.61000    -1.00000",
      "",
      " => Restraints(dist):",
      "         Sum{W(Dobs-Dcal)**2}/  1 =    2.50         SM/S2 =     0.05000",
      "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =    5.00",
      "    S2=      Sum{w(yobs-ycal)**2} =    100.",
      "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  1}=    0.0100",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(File_Lines("job.sum").empty());
}

}  // namespace
}  // namespace brovenix::testing
