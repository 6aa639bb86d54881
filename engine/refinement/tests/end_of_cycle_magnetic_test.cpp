// MAG_WRITE: the guards of each moment description, the perpendicularity of
// the imaginary part, the moment lines with the modulus and its sigma, and
// the moment list the output stage reads.
#include "engine/refinement/end_of_cycle_magnetic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/listing/listing_writer.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/refinement/soft_restraints.h"
#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t Pat = 1, Ph = 1;

class Mag_Write_Test : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("enginerefinement_mag_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    REFINEMENT_CYCLE_STATE.reset();
    MAG_WRITE_TABLES.reset();
    ATOM_ARRAYS.reset();
    for (int unit : {Listing_Unit, Summary_Unit, Log_Unit})
      rt::open(unit, rt::Open{.file = "job" + std::to_string(unit), .status = rt::Status::Replace});
    Message_Unit = Log_Unit;
    problem.arrays(100, 10, 10, 5).pattern(Pat, 0, 1.5406f).points(Pat, 20.0f, 0.5f, 100);
    problem.phase(Ph, {4.0f, 5.0f, 6.0f, 90, 90, 90}, 3);
    PATTERN_SETTINGS.R_at = 1.0f;
    PATTERN_SETTINGS.Pattern_Flag(Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(Ph, Pat) = 1;
    PHASE_SETTINGS.Jbt(Ph) = 1;
    PHASE_SETTINGS.Hel(Ph) = 1;
    PHASE_SETTINGS.Isy(Ph) = 1;
    PHASE_SETTINGS.Nat(Ph) = 1;
    ATOM_ARRAYS.ATOM_LABEL(1) = "Mn1";
    ATOM_ARRAYS.N_t(1) = 1;
    ATOM_ARRAYS.ATOM_PAR(1, 5) = 0.5f;
  }
  void TearDown() override {
    REFINEMENT_CYCLE_STATE.reset();
    MAG_WRITE_TABLES.reset();
    ATOM_ARRAYS.reset();
    Profile_Test::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // Slot s refined as parameter n with shift vx and variance var.
  static void Refined(int32_t s, int32_t n, float vx, float var = 1.0e-4f, float m = 1.0f) {
    ATOM_ARRAYS.ATOM_NUM(1, s) = n;
    ATOM_ARRAYS.ATOM_PAR_MULT(1, s) = m;
    REFINED_PARAMETER_ARRAYS.VX(n) = vx;
    REFINED_PARAMETER_ARRAYS.RJAC(n, n) = var;
    RUN_ARRAYS.N_Refined = std::max(RUN_ARRAYS.N_Refined, n);
  }
  static void Run(int32_t spherical, bool report = true, bool final_flag = false) {
    Begin_Shift_Records();
    Begin_Atom_Slot_Marks();
    MAG_WRITE(1, Ph, 0, spherical, report, final_flag);
  }
  static std::vector<std::string> Lines(int unit) { return File_Lines("job" + std::to_string(unit)); }

 private:
  std::filesystem::path folder_, previous_;
};

TEST_F(Mag_Write_Test, GuardsOfEachMomentDescription) {
  struct Case {
    const char* what;
    int32_t jbt, hel, spherical, slot;
    float before, shift, after;
  };
  const Case cases[] = {
      {"multi-helix Mr floored, not signed", -1, 2, 1, 6, 0.0f, -0.00005f, 0.0001f},
      {"multi-helix Chi 370", -1, 2, 1, 8, 360.0f, 10.0f, 10.0f},
      {"multi-helix Chi -370", -1, 2, 1, 8, -360.0f, -10.0f, -10.0f},
      {"spherical Rphi 400", -1, 1, 1, 7, 390.0f, 10.0f, 40.0f},
      {"spherical Rm floored", -1, 1, 1, 6, 0.0f, 0.0004f, 0.001f},
      {"spherical Im not wrapped", -1, 1, 1, 9, 390.0f, 10.0f, 400.0f},
      {"MagPh 1.7", 1, 1, 0, 12, 1.5f, 0.2f, 0.7f},
      {"MagPh -1.7", 1, 1, 0, 12, -1.5f, -0.2f, -0.7f},
      {"conical keeps MagPh", 5, 1, 0, 12, 1.5f, 0.2f, 1.7f},
      {"conical cone angle 370", 5, 1, 0, 7, 360.0f, 10.0f, 10.0f},
      {"MagPh of Jbt -5", -5, 1, 1, 12, 1.5f, 0.2f, 0.7f},
      {"components not wrapped", 1, 1, 0, 7, 390.0f, 10.0f, 400.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PHASE_SETTINGS.Jbt(Ph) = c.jbt;
    PHASE_SETTINGS.Hel(Ph) = c.hel;
    for (int32_t s = 6; s <= 15; ++s) {
      ATOM_ARRAYS.ATOM_PAR(1, s) = 1.0f;
      ATOM_ARRAYS.ATOM_NUM(1, s) = 0;
    }
    ATOM_ARRAYS.ATOM_PAR(1, c.slot) = c.before;
    Refined(c.slot, 1, c.shift);
    Run(c.spherical);
    EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(1, c.slot), c.after, 1e-4f);
    EXPECT_FLOAT_EQ(MAG_WRITE_TABLES.MAG_SHIFT(c.slot), c.shift);
    EXPECT_NEAR(MAG_WRITE_TABLES.MAG_SIGMA(c.slot), 0.01f, 1e-6f);
  }
  // A slot that is not refined is never guarded.
  PHASE_SETTINGS.Jbt(Ph) = 1;
  ATOM_ARRAYS.ATOM_NUM(1, 12) = 0;
  ATOM_ARRAYS.ATOM_PAR(1, 12) = 1.7f;
  Run(0);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 12), 1.7f);
}

TEST_F(Mag_Write_Test, ImaginaryPartMadePerpendicularToTheRealPart) {
  // Orthogonal cell: Iz = -(Rx Ix + Ry Iy) / Rz once Rz is refined.
  const float r[3] = {1.0f, 2.0f, 0.5f}, im[2] = {3.0f, -1.0f};
  for (int32_t k = 0; k < 3; ++k) ATOM_ARRAYS.ATOM_PAR(1, 6 + k) = r[k];
  ATOM_ARRAYS.ATOM_PAR(1, 9) = im[0];
  ATOM_ARRAYS.ATOM_PAR(1, 10) = im[1];
  ATOM_ARRAYS.ATOM_PAR(1, 11) = 7.0f;
  Refined(8, 1, 0.5f);  // Rz 0.5 -> 1.0
  Run(0);
  const float iz = ATOM_ARRAYS.ATOM_PAR(1, 11);
  EXPECT_NEAR(iz, -(1.0f * 3.0f + 2.0f * -1.0f) / 1.0f, 1e-6f);
  EXPECT_NEAR(1.0f * 3.0f + 2.0f * -1.0f + 1.0f * iz, 0.0f, 1e-6f);
  // Basis functions (|Isy| 2) are left alone.
  PHASE_SETTINGS.Isy(Ph) = -2;
  ATOM_ARRAYS.ATOM_PAR(1, 11) = 7.0f;
  Run(0);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 11), 7.0f);
}

TEST_F(Mag_Write_Test, ComponentLinesWithModulusAndItsSigma) {
  // Moment (0, 0, 3) along c of an orthogonal cell: M = 3 and sM = sigma(Rz).
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 2.9f;
  Refined(8, 1, 0.1f, 0.0625f);  // sigma 0.25
  ATOM_ARRAYS.ATOM_PAR(1, 12) = 0.25f;
  Run(0, true, true);
  const auto out = Lines(Listing_Unit);
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[2], " => Magnetic moment parameters, shifts, and standard deviations");
  // (1X,A,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)
  EXPECT_EQ(out.back(),
            " Mn1       0.000  0.000  0.000   0.000  0.000  0.000   3.000  0.100  0.250   3.0000   0.2500  0.2500 0.0000 "
            "0.0000");
  const auto sum = Lines(Summary_Unit);
  // (1X,A,1X,3(F7.3,'(',I3,')',1X),2X,2(F7.4,'(',I4,')',3X))
  EXPECT_EQ(sum.back(), " Mn1      0.000(  0)   0.000(  0)   3.000(250)    3.0000(2500)    0.2500(   0)");
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Mom_Cryst(3, 1, Ph), 3.0f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Mom_Cryst_Sigma(3, 1, Ph), 0.25f);
  // Sigmas in units of the last digit are truncated: 0.0129 prints as 12.
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 2.9f;
  Refined(8, 1, 0.1f, 0.0129f * 0.0129f);
  Run(0, false, true);
  EXPECT_EQ(Lines(Summary_Unit).back().substr(36, 10), "3.000( 12)");
  // A sigma of the modulus above 0.9 is listed as 0.9999.
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 2.9f;
  Refined(8, 1, 0.1f, 9.0f);
  Run(0, true, false);
  EXPECT_NE(Lines(Listing_Unit).back().find("   3.0000   0.9999"), std::string::npos);
}

TEST_F(Mag_Write_Test, SphericalMomentsGiveTheirCrystalComponents) {
  // Rm 2 along b (phi 90, theta 90) of an orthogonal cell: (0, 2, 0).
  PHASE_SETTINGS.Jbt(Ph) = -1;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 2.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 7) = 90.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 90.0f;
  Refined(6, 1, 0.0f, 0.0009f);  // sigma(Rm) 0.03 enters the b component only
  Run(1, false, true);
  EXPECT_NEAR(PHASE_SETTINGS.Mom_Cryst(1, 1, Ph), 0.0f, 1e-5f);
  EXPECT_NEAR(PHASE_SETTINGS.Mom_Cryst(2, 1, Ph), 2.0f, 1e-5f);
  EXPECT_NEAR(PHASE_SETTINGS.Mom_Cryst_Sigma(2, 1, Ph), 0.03f, 1e-6f);
  EXPECT_NEAR(PHASE_SETTINGS.Mom_Cryst_Sigma(1, 1, Ph), 0.0f, 1e-6f);
  const auto sum = Lines(Summary_Unit);
  EXPECT_EQ(sum.back(), "         0.000( 0.000)    2.000( 0.030)    0.000( 0.000)");
}


// Moments from magnetic modes: (Rx, Ry, Rz) plus A Coeff M L of each record
// naming the atom, the amplitudes and their variances taken from the phase's
// slots 97 + na + Nm; nothing is moved; the magnetization sums the moments
// over the magnetic operators with the occupancies the occupational modes give.
TEST_F(Mag_Write_Test, MomentsFromMagneticModes) {
  auto& ph = PHASE_SETTINGS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  ph.Jbt(Ph) = -6;
  ph.Nat(Ph) = 2;
  ATOM_ARRAYS.ATOM_LABEL(2) = "Mn2";
  ATOM_ARRAYS.N_t(2) = 3;  // 3 with bit 1 cleared is 1: magnetic
  ATOM_ARRAYS.ATOM_PAR(2, 5) = 1.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 0.5f;
  ph.N_amplitudes(Ph) = 1;  // one displacive amplitude before the magnetic ones
  ph.N_mag_amplitudes(Ph) = 2;
  ph.N_occ_amplitudes(Ph) = 1;
  ph.N_mag_vector_modes(Ph) = 3;
  ph.MAG_VECTOR_MODES.allocate(3, 2);
  auto record = [&](int32_t i, int32_t nm, const char* atom, float coeff, std::array<float, 3> v) {
    Vector_Mode_Record& r = ph.MAG_VECTOR_MODES(i, Ph);
    r.Nm = nm;
    r.Atm = rt::fit(atom, 6);
    r.Coeff = coeff;
    for (int32_t c = 1; c <= 3; ++c) r.Vector(c) = v[static_cast<size_t>(c - 1)];
  };
  record(1, 1, "Mn1", 1.0f, {0.0f, 0.0f, 0.25f});   // z: 2 x 0.25 x 6 = 3
  record(2, 2, "Mn1", 0.5f, {0.2f, 0.0f, 0.0f});    // x: -1 x 0.5 x 0.2 x 4 = -0.4
  record(3, 1, "Mn2", 1.0f, {0.0f, -0.1f, 0.0f});   // y: 2 x -0.1 x 5 = -1
  ph.N_scalar_modes(Ph) = 1;
  ph.Has_Occupational_Modes(Ph) = true;
  ph.SCALAR_MODES.allocate(1, 2);
  ph.SCALAR_MODES(1, Ph).Nm = 1;
  ph.SCALAR_MODES(1, Ph).Atm = rt::fit("Mn2", 6);
  ph.SCALAR_MODES(1, Ph).Occ_funct = -0.5f;
  pp.PHASE_PAR(Ph, 99, 1) = 2.0f;   // magnetic amplitude 1, refined as parameter 3, multiplier -1
  pp.PHASE_PAR_NUM(Ph, 99, 1) = 3;
  pp.PHASE_PAR_MULT(Ph, 99, 1) = -1.0f;
  REFINED_PARAMETER_ARRAYS.RJAC(3, 3) = 0.04f;
  pp.PHASE_PAR(Ph, 100, 1) = -1.0f;  // magnetic amplitude 2, fixed
  pp.PHASE_PAR(Ph, 101, 1) = 0.4f;   // occupational amplitude 1: Mn2 occupancy 0.8
  ATOM_ARRAYS.ATOM_NUM(1, 6) = 1;    // a refined Rx is not moved for such a phase
  REFINED_PARAMETER_ARRAYS.VX(1) = 5.0f;
  RUN_ARRAYS.N_Refined = 3;
  zorl::MAGNETIC_SPACE_GROUP_TYPE& g = ph.PHASE_MAG_GROUP(Ph);
  g.Multiplicity = 2;
  g.MOps.allocate(2);
  for (int32_t i = 1; i <= 3; ++i) {
    g.MOps(1).Rotation(i, i) = 1;
    g.MOps(2).Rotation(i, i) = 1;  // a ferromagnetic group: the moments add
  }
  ph.MAG_GROUP_FLAG(Ph) = true;
  Begin_Shift_Records();
  Begin_Atom_Slot_Marks();
  MAG_WRITE(2, Ph, 0, 0, true, true);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 6), 0.5f);
  const std::array<float, 3> m1 = {0.1f, 0.0f, 3.0f}, m2 = {0.0f, -1.0f, 0.0f};
  // sigma: |m| RJAC (c P L)^2 = 0.04 x 1.5^2 (z of Mn1), 0.04 x 0.5^2 (y of Mn2).
  const std::array<float, 3> s1 = {0.0f, 0.0f, 0.3f}, s2 = {0.0f, 0.1f, 0.0f};
  for (int32_t k = 1; k <= 3; ++k) {
    EXPECT_NEAR(ph.Mom_Cryst(k, 1, Ph), m1[static_cast<size_t>(k - 1)], 1e-6f) << k;
    EXPECT_NEAR(ph.Mom_Cryst(k, 2, Ph), m2[static_cast<size_t>(k - 1)], 1e-6f) << k;
    EXPECT_NEAR(ph.Mom_Cryst_Sigma(k, 1, Ph), s1[static_cast<size_t>(k - 1)], 1e-6f) << k;
    EXPECT_NEAR(ph.Mom_Cryst_Sigma(k, 2, Ph), s2[static_cast<size_t>(k - 1)], 1e-6f) << k;
  }
  // (1X,A,2X,3(2F8.4,1X),2(F8.4,1X)): |M| = sqrt(0.01 + 9), sM = 0.3 / c = 0.05.
  auto has = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return rt::trim(l) == text; });
  };
  const std::string mn1 = " Mn1       0.1000  0.0000   0.0000  0.0000   3.0000  0.3000   3.0017   0.0500";
  const auto out = Lines(Listing_Unit), sum = Lines(Summary_Unit);
  EXPECT_TRUE(has(out, mn1));
  EXPECT_TRUE(has(sum, mn1));
  // the column heads of derived moments, on both files, and no shift columns
  for (const auto* lines : {&out, &sum}) {
    const auto at = std::find(lines->begin(), lines->end(), " => Magnetic Moment Components and Standard Deviations");
    ASSERT_NE(at, lines->end());
    ASSERT_LT(at + 2, lines->end());
    EXPECT_EQ(at[1], "");
    EXPECT_EQ(at[2], " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM");
    EXPECT_FALSE(has(*lines, "=> Magnetic moment parameters, shifts, and standard deviations"));
  }
  // Magnetization: both operators of (0.5 m1 + 0.8 m2), Mn2's occupancy from
  // its occupational mode; sigma_k = sqrt(2 (w s_k)^2).
  EXPECT_TRUE(has(sum, " => Magnetization Vector per unit cell:   0.100( 0.000)   -1.600( 0.113)    3.000( 0.212)"));
  EXPECT_TRUE(has(sum, " => Module of Magnetization per unit cell:   3.401( 0.240)"));
}

// A symmetry-mode phase whose name carries "magph2" places the magnetic atoms
// of phase 2 that share its labels where its displacive modes put them; a
// phase without the marker places nothing.
TEST_F(Mag_Write_Test, PositionsFromAnEarlierSymmetryModePhase) {
  auto& ph = PHASE_SETTINGS;
  problem.phase(2, {4.0f, 5.0f, 6.0f, 90, 90, 90}, 3);
  ph.Modes_In_Use = true;
  ph.Jbt(1) = 6;
  ph.Nat(1) = 1;  // Mn1, the atom of the fixture, at (0.1, 0.2, 0.3)
  for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(1, c) = 0.1f * static_cast<float>(c);
  ph.N_amplitudes(1) = 1;
  ph.N_vector_modes(1) = 1;
  ph.VECTOR_MODES.allocate(1, 1);
  ph.VECTOR_MODES(1, 1).Nm = 1;
  ph.VECTOR_MODES(1, 1).Atm = rt::fit("Mn1", 6);
  ph.VECTOR_MODES(1, 1).Coeff = 1.0f;
  ph.VECTOR_MODES(1, 1).Vector(3) = 0.1f;
  ph.Mode_Amplitude(1, 1) = 0.5f;  // z + 0.05
  ph.Jbt(2) = 1;
  ph.Nat(2) = 2;
  for (int32_t a = 2; a <= 3; ++a) {
    ATOM_ARRAYS.ATOM_LABEL(a) = a == 2 ? "Mn1" : "Mn9";
    ATOM_ARRAYS.N_t(a) = 1;
    ATOM_ARRAYS.ATOM_PAR(a, 5) = 1.0f;
    for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = 0.7f;
  }
  auto run = [] {
    Begin_Shift_Records();
    Begin_Atom_Slot_Marks();
    MAG_WRITE(2, 2, 1, 0, false, false);
  };
  run();
  for (int32_t c = 1; c <= 3; ++c) {
    EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, c), 0.7f) << c;  // no marker
    EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(3, c), 0.7f) << c;
  }
  ph.PHASE_NAME(1) = rt::fit("parent magph2 host", 164);
  run();
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 1), 0.1f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 2), 0.2f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 3), 0.35f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(3, 3), 0.7f);  // no atom of its label
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 3), 0.3f);  // the parent is left alone
  ph.VECTOR_MODES.deallocate();
}

TEST_F(Mag_Write_Test, DomainPopulationsSumToOne) {
  auto& ph = PHASE_SETTINGS;
  ph.Mag_Domain_Set(Ph) = 1;
  ph.MD_N_Domains(1) = 1;
  ph.Pop_MagD(1, 1) = 0.8f;
  ph.Pop_MagD_ParNum(1, 1) = 1.0f;
  ph.Pop_MagD_Code(1, 1) = 1.0f;  // the multiplier once decoded
  REFINED_PARAMETER_ARRAYS.VX(1) = 0.3f;
  REFINED_PARAMETER_ARRAYS.RJAC(1, 1) = 0.0004f;
  RUN_ARRAYS.N_Refined = 1;
  PATTERN_SETTINGS.R_pr = 1.0f;
  Run(0, true, false);
  // One domain without chirality: exactly 1 whatever its shift.
  EXPECT_EQ(ph.Pop_MagD(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(MAG_WRITE_TABLES.DOMAIN_SHIFT(1, 1), 0.3f);
  // Chirality: the last chirality population absorbs the rest; a negative
  // multiplier gives a negative sigma.
  ph.MD_N_Domains(1) = 2;
  ph.MD_Chirality(1) = true;
  ph.Pop_MagD(1, 1) = 0.4f;
  ph.Pop_MagD(2, 1) = 0.3f;
  ph.Pop_Chir_MagD(1, 1) = 0.1f;
  ph.Pop_Chir_MagD(2, 1) = 0.9f;
  ph.Pop_MagD_Code(1, 1) = -1.0f;
  REFINED_PARAMETER_ARRAYS.VX(1) = 0.05f;
  Run(0, true, true);
  EXPECT_FLOAT_EQ(ph.Pop_MagD(1, 1), 0.35f);
  EXPECT_FLOAT_EQ(ph.Pop_Chir_MagD(2, 1), 1.0f - 0.35f - 0.3f - 0.1f);
  EXPECT_FLOAT_EQ(MAG_WRITE_TABLES.DOMAIN_SIGMA(1, 1), -0.02f);
  const auto out = Lines(Listing_Unit);
  EXPECT_NE(std::find(out.begin(), out.end(), " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): "), out.end());
  EXPECT_NE(std::find(out.begin(), out.end(), "      Domain # 1 Pop:     0.35000    -0.05000    -0.02000"), out.end());
  const auto sum = Lines(Summary_Unit);
  EXPECT_NE(std::find(sum.begin(), sum.end(), " Chir-Domain # 2 Pop:     0.25000     0.00000"), sum.end());
}


TEST_F(Mag_Write_Test, MomentRestraintReport) {
  PHASE_SETTINGS.Mom(Ph) = 2;
  SOFT_RESTRAINT_RESULTS.N(3, Ph) = 2;
  SOFT_RESTRAINT_RESULTS.Q(3, Ph) = 0.5f;
  SOFT_RESTRAINT_RESULTS.R(3, Ph) = 0.125f;
  REFINEMENT_CYCLE_STATE.Current_Chi2 = 2.0f;
  REFINEMENT_CYCLE_STATE.Total_S2 = 100.0f;
  Run(0, true, false);
  const auto out = Lines(Listing_Unit);
  ASSERT_GE(out.size(), 6u);
  const std::vector<std::string> tail(out.end() - 6, out.end());
  // SM = Chi2 x Q x N = 2; G12.3 fields.
  EXPECT_EQ(tail, (std::vector<std::string>{"", " => Restraints(mag):",
                                            "         Sum{W(Mobs-Mcal)**2}/ 2 =   0.500         SM/S2 =     0.02000",
                                            "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =    2.00    ",
                                            "    S2=     Sum{w(yobs-ycal)**2} =    100.    ",
                                            "   Rms=Sqrt{Sum[Mobs-Mcal]**2/ 2}=    0.1250"}));
  EXPECT_TRUE(Lines(Summary_Unit).empty());
  // A restraint switched off by the temperature: no report at all.
  WRITE_OUT_MOD.MOMENT_NOT_APPLIED(2, Ph) = -1;
  rt::open(Listing_Unit, rt::Open{.file = "job" + std::to_string(Listing_Unit), .status = rt::Status::Replace});
  Run(0, true, false);
  for (const auto& l : Lines(Listing_Unit)) EXPECT_EQ(l.find("Restraints(mag)"), std::string::npos);
  WRITE_OUT_MOD.reset();
  SOFT_RESTRAINT_RESULTS.reset();
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

TEST_F(Mag_Write_Test, ModulatedMomentsMoveAndAreListedPerHarmonic) {
  PHASE_SETTINGS.Jbt(Ph) = 7;
  PHASE_SETTINGS.Nat(Ph) = 2;
  auto& at = ATOM_ARRAYS;
  at.N_type(1) = 1;
  at.Mag(1) = -2;  // two harmonics, listed like 2
  at.ATOM_PAR(1, 6) = 1.5f;
  at.ATOM_PAR(1, 8) = 2.0f;
  at.ATOM_PAR(1, 27) = 0.3f;  // cosine x of harmonic 2
  Refined(6, 1, 0.0f, 1.0e-4f);
  Refined(8, 2, 0.0f, 4.0e-4f);
  Refined(27, 3, 0.1f, 1.0e-4f);
  // The second atom carries no moment: its refined slot is not moved.
  at.ATOM_LABEL(2) = "O1";
  at.N_type(2) = 2;
  at.ATOM_PAR(2, 21) = 0.7f;
  at.ATOM_NUM(2, 21) = 3;
  at.ATOM_PAR_MULT(2, 21) = 1.0f;
  Begin_Shift_Records();
  Begin_Atom_Slot_Marks();
  MODULATED_MOMENT_UPDATE(2, 7, 0, true, true);
  EXPECT_FLOAT_EQ(at.ATOM_PAR(1, 27), 0.4f);
  EXPECT_FLOAT_EQ(at.ATOM_PAR(2, 21), 0.7f);
  const auto out = Lines(Listing_Unit);
  const std::vector<std::string> head{
      "", " => Homogeneous Magnetic moment parameters, shifts, and standard deviations",
      " Atom        M0x       dM0x      sM0x       M0y       dM0y      sM0y       M0z       dM0z      sM0z ", ""};
  ASSERT_GE(out.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4), head);
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.find("<-- Mcos") != l.npos; }), 2);
  EXPECT_NE(std::find(out.begin(), out.end(),
                      "           0.400000  0.100000  0.010000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000"
                      "  <-- Mcos"),
            out.end());
  const auto sum = Lines(Summary_Unit);
  EXPECT_NE(std::find(sum.begin(), sum.end(), " Mn1         1.5000   0.0100    0.0000   0.0000    2.0000   0.0200"), sum.end());
  EXPECT_NE(std::find(sum.begin(), sum.end(),
                      " Mn1       0.400000( 0.010000)   0.000000( 0.000000)   0.000000( 0.000000)   <-- Mcos"),
            sum.end());
  for (const auto& l : out) EXPECT_EQ(l.find("O1"), l.npos);
  EXPECT_NE(std::find(out.begin(), out.end(),
                      " Mn1       1.500000  0.000000  0.010000  0.000000  0.000000  0.000000  2.000000  0.000000  0.020000"),
            out.end());
  // The spherical headings for Jbt -7.
  MODULATED_MOMENT_UPDATE(0, -7, 0, true, false);
  const auto again = Lines(Listing_Unit);
  EXPECT_NE(std::find(again.begin(), again.end(),
                      " Atom       Mom       dMom       sMom       Phi       dPhi      sPhi      Theta     dTheta     sTheta "),
            again.end());
}

}  // namespace
}  // namespace brovenix::testing
