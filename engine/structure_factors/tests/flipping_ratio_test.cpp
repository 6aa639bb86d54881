// Flipping ratios of a simple ferromagnet against the direct numpy sums of
// scripts/references/flipping_ratio_reference.py, their derivatives against central
// differences, the <jl> form factor and the spin-density terms.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/flipping_ratio.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/orbital_form_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

constexpr int32_t Pat = 1, Ph = 1, Refl = 1;
constexpr float A = 4.0f;

class Flipping_Ratio : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Reset_Object_Cache();
    problem.arrays(10, 5, 10, 3).pattern(Pat, 0, 0.84f);
    Ferromagnet("P 1");
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Reset_Object_Cache();
    Profile_Test::TearDown();
  }
  // The structure of scripts/references/flipping_ratio_reference.py.
  void Ferromagnet(const std::string& group) {
    Small_Problem().phase(Ph, {A, A, A, 90, 90, 90}, 1);
    PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
    zorl::Set_SpaceGroup(group, ps.PHASE_SPG(Ph));
    ps.Nsym(Ph) = ps.PHASE_SPG(Ph).Num_Reduced_Ops;
    ps.OCC_NORM(Ph) = 1.0f;
    ps.Nat(Ph) = 2;
    auto& at = ATOM_ARRAYS;
    at.ATOM_LABEL(1) = rt::fit("Fe", 6);
    at.Typ(1) = "MPOL";
    at.ATOM_PAR(1, 4) = 0.3f;
    at.ATOM_PAR(1, 5) = 1.0f;
    at.ATOM_PAR(1, 19) = 2.5f;
    at.ATOM_PAR(1, 20) = 0.3f;
    at.N_type(1) = 4;
    at.ATOM_SPECIES(1, 1, Pat) = -1;  // magnetic, nuclear length of species 1
    at.ATOM_SPECIES(1, 2, Pat) = -2;  // <jl> expansions of species 2
    at.ATOM_LABEL(2) = rt::fit("O", 6);
    at.Typ(2) = rt::fit("O", 4);
    for (int c = 1; c <= 3; ++c) at.ATOM_PAR(2, c) = 0.5f;
    at.ATOM_PAR(2, 4) = 0.5f;
    at.ATOM_PAR(2, 5) = 1.0f;
    at.ATOM_SPECIES(2, 1, Pat) = 3;
    SCATT_TABLES.DFP(1, Pat) = 0.945f;
    SCATT_TABLES.DFP(3, Pat) = 0.58f;
    const float j0[7] = {0.4f, 15.0f, 0.6f, 5.0f, 0, 0, 0}, j2[7] = {1.0f, 10.0f, 0.5f, 3.0f, 0, 0, 0.02f};
    for (int i = 0; i < 7; ++i) {
      SCATT_TABLES.SCATT_DATA(1 + i, 2, Pat) = j0[i];
      SCATT_TABLES.SCATT_DATA(8 + i, 2, Pat) = j2[i];
    }
    PATTERN_SETTINGS.Lambda = 0.84f;
    PATTERN_SETTINGS.Polarp = 0.95f;
    PATTERN_SETTINGS.Polarm = 0.90f;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 1, Pat) = 1.1f;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 13, Pat) = 20.0f;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 14, Pat) = 0.3f;
    REFLECTION_ARRAYS.ICOD(Refl, Pat) = 1;
    // the Becker-Coppens record of the reflection: t, A, B
    REFLECTION_ARRAYS.REFS(Refl, 1, Pat) = 0.8f;
    REFLECTION_ARRAYS.REFS(Refl, 2, Pat) = 0.2f;
    REFLECTION_ARRAYS.REFS(Refl, 3, Pat) = 0.1f;
  }
  static float Ratio(const std::array<float, 3>& h, float q, int32_t cen = 1) {
    REFLECTION_ARRAYS.GAM(Refl, Pat) = q;
    const float s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (A * A) / 4.0f;
    float r = 0;
    F2_INTENSITY_SF(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), 2, 0, cen, h, s2, r);
    return r;
  }
};

TEST_F(Flipping_Ratio, MatchesDirectSumsWithAndWithoutExtinction) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/flipping_ratio_reference.csv");
  ASSERT_TRUE(in) << "flipping_ratio_reference.csv";
  std::string line;
  std::getline(in, line);
  int rows = 0;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream s(line);
    float h, k, l, q, expected;
    int model;
    s >> h >> k >> l >> q >> model >> expected;
    PHASE_SETTINGS.Ext_Model(Ph) = model;
    EXPECT_NEAR(Ratio({h, k, l}, q), expected, 2e-5f * expected) << line;
    ++rows;
  }
  EXPECT_GT(rows, 20);
  // The stored structure factors: magnetic one in Bohr magnetons.
  PHASE_SETTINGS.Ext_Model(Ph) = 1;
  Ratio({1, 0, 0}, 1.0f);
  EXPECT_LT(REFLECTION_ARRAYS.HALFL(Refl, Pat), 1.0f);
  const float s2 = 1.0f / 64.0f;
  const float fr = 2.5f * (0.4f * std::exp(-15 * s2) + 0.6f * std::exp(-5 * s2)) +
                   0.3f * s2 * (1.0f * std::exp(-10 * s2) + 0.5f * std::exp(-3 * s2) + 0.02f);
  EXPECT_NEAR(REFLECTION_ARRAYS.ASFA(Refl, Pat), 1.1f * fr * std::exp(-0.3f * s2), 1e-5f);
  EXPECT_NEAR(REFLECTION_ARRAYS.GGI(Refl, Pat), 0.945f * std::exp(-0.3f * s2) - 0.58f * std::exp(-0.5f * s2), 1e-5f);
}

TEST_F(Flipping_Ratio, EdgeCases) {
  // Full polarisation, Q = 1, real FN and FM: (FN + FM)^2 / (FN - FM)^2.
  PATTERN_SETTINGS.Polarp = PATTERN_SETTINGS.Polarm = 1.0f;
  const float r = Ratio({2, 0, 0}, 1.0f);
  const double fn = REFLECTION_ARRAYS.GGI(Refl, Pat), fm = REFLECTION_ARRAYS.ASFA(Refl, Pat) * Magnetic_Scattering_Constant;
  EXPECT_NEAR(r, (fn + fm) * (fn + fm) / ((fn - fm) * (fn - fm)), 1e-4 * r);
  // Without a valid scale number the magnetic part is dropped: R = 1.
  REFLECTION_ARRAYS.ICOD(Refl, Pat) = 0;
  EXPECT_FLOAT_EQ(Ratio({2, 0, 0}, 1.0f), 1.0f);
  REFLECTION_ARRAYS.ICOD(Refl, Pat) = 1;
  // A non-magnetic structure: R = 1.
  ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat) = 1;
  EXPECT_FLOAT_EQ(Ratio({1, 1, 0}, 0.7f), 1.0f);
  ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat) = -1;
  // An OCTU atom scatters no magnetic signal.
  ATOM_ARRAYS.Typ(1) = "OCTU";
  EXPECT_FLOAT_EQ(Ratio({1, 1, 0}, 0.7f), 1.0f);
  // Zero indices with extinction: all three factors are 1.
  PHASE_SETTINGS.Ext_Model(Ph) = 1;
  std::array<float, 6> dp, dm, dc, dF;
  float yp = 0, ym = 0, yc = 0;
  FLIPPING_EXTINCTION(Pat, Refl, Ph, {0, 0, 0}, 0.0f, 1, 0, 1, 0, yp, ym, yc, dp, dm, dc, dF);
  EXPECT_EQ(yp, 1.0f);
  EXPECT_EQ(ym, 1.0f);
  EXPECT_EQ(yc, 1.0f);
}

TEST_F(Flipping_Ratio, CentricSumDoublesAndKeepsCosines) {
  Ferromagnet("P -1");
  PATTERN_SETTINGS.Fou(Pat) = 1;
  // Cosine terms only: the same R as the acentric sum of a centrosymmetric
  // structure; the stored values carry the doubled normalisation.
  const float acentric = Ratio({1, 1, 0}, 0.8f, 1);
  const float asfa1 = REFLECTION_ARRAYS.ASFA(Refl, Pat);
  const float centric = Ratio({1, 1, 0}, 0.8f, 2);
  EXPECT_NEAR(centric, acentric, 1e-5f * acentric);
  EXPECT_NEAR(REFLECTION_ARRAYS.ASFA(Refl, Pat), 2 * asfa1, 1e-5f);  // the reduced operator counts twice
  EXPECT_TRUE(REFLECTION_ARRAYS.FHASEN(Refl, Pat) == 0.0f ||
              std::abs(REFLECTION_ARRAYS.FHASEN(Refl, Pat) - 3.14159265f) < 1e-6f);
}

TEST_F(Flipping_Ratio, DerivativesMatchCentralDifferences) {
  auto& at = ATOM_ARRAYS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  // 1 scale, 2 extinction, 3 occupancy of the magnetic atom, 4 c0, 5 c2,
  // 6 occupancy of the oxygen (refined with a negative multiplier).
  pp.PHASE_PAR_NUM(Ph, 1, Pat) = 1, pp.PHASE_PAR_MULT(Ph, 1, Pat) = 1;
  pp.PHASE_PAR_NUM(Ph, 13, Pat) = 2, pp.PHASE_PAR_MULT(Ph, 13, Pat) = 1;
  at.ATOM_NUM(1, 5) = 3, at.ATOM_PAR_MULT(1, 5) = 1;
  at.ATOM_NUM(1, 19) = 4, at.ATOM_PAR_MULT(1, 19) = 1;
  at.ATOM_NUM(1, 20) = 5, at.ATOM_PAR_MULT(1, 20) = 1;
  at.ATOM_NUM(2, 5) = 6, at.ATOM_PAR_MULT(2, 5) = -1;
  RUN_ARRAYS.N_Refined = 6;
  PATTERN_SETTINGS.Cry = 0;
  std::vector<float*> values = {&pp.PHASE_PAR(Ph, 1, Pat), &pp.PHASE_PAR(Ph, 13, Pat), &at.ATOM_PAR(1, 5),
                                &at.ATOM_PAR(1, 19),       &at.ATOM_PAR(1, 20),        &at.ATOM_PAR(2, 5)};
  for (int32_t model : {0, 1, 2, 3, 4}) {
    PHASE_SETTINGS.Ext_Model(Ph) = model;
    for (const std::array<float, 3>& h : {std::array<float, 3>{1, 1, 0}, std::array<float, 3>{2, 1, 1}}) {
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      Ratio(h, 0.75f);
      std::vector<float> ana;
      for (int32_t p = 1; p <= 6; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      for (size_t p = 0; p < values.size(); ++p) {
        if (model == 0 && p == 1) {
          EXPECT_EQ(ana[p], 0.0f);
          continue;
        }
        const float v = *values[p], step = 1e-3f * std::max(std::abs(v), 1.0f);
        *values[p] = v + step;
        const double up = Ratio(h, 0.75f);
        *values[p] = v - step;
        const double down = Ratio(h, 0.75f);
        *values[p] = v;
        const double num = (up - down) / (2 * step) * (p == 5 ? -1 : 1);
        EXPECT_NEAR(ana[p], num, 2e-3 * std::max(1.0, std::abs(num))) << "model " << model << " parameter " << p + 1;
        EXPECT_NE(ana[p], 0.0f) << "parameter " << p + 1;
      }
    }
  }
}

// The second Becker-Coppens parameter (the mosaic spread) is refined with
// the first: its derivative against a central difference in both models.
TEST_F(Flipping_Ratio, BeckerCoppensMosaicParameterDerivative) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.PHASE_PAR_NUM(Ph, 14, Pat) = 1, pp.PHASE_PAR_MULT(Ph, 14, Pat) = 1;
  RUN_ARRAYS.N_Refined = 1;
  PATTERN_SETTINGS.Cry = 0;
  float& p2 = pp.PHASE_PAR(Ph, 14, Pat);
  for (int32_t model : {2, 3}) {
    PHASE_SETTINGS.Ext_Model(Ph) = model;
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    Ratio({1, 1, 0}, 0.75f);
    const float ana = REFINED_PARAMETER_ARRAYS.DERIV(1), v = p2, step = 1e-3f;
    p2 = v + step;
    const double up = Ratio({1, 1, 0}, 0.75f);
    p2 = v - step;
    const double down = Ratio({1, 1, 0}, 0.75f);
    p2 = v;
    const double num = (up - down) / (2 * step);
    EXPECT_NE(ana, 0.0f) << model;
    EXPECT_NEAR(ana, num, 2e-3 * std::max(1.0, std::abs(num))) << "model " << model;
    // the factors are below 1 and differ between the two mosaic kinds
    EXPECT_LT(REFLECTION_ARRAYS.HALFL(Refl, Pat), 1.0f);
  }
}

TEST_F(Flipping_Ratio, JlFormFactorAndSpinDensityTerms) {
  float f = 0, g = 1;
  // s2 = 0: only <j0> enters, its coefficients summed.
  JL_FORM_FACTOR_VALUE(Pat, 2, 1, 0.0f, f, g);
  EXPECT_NEAR(f, Magnetic_Scattering_Constant * 2.5f * (0.4f + 0.6f), 1e-6f);
  EXPECT_EQ(g, 0.0f);
  // Only refined coefficients carry derivatives.
  Form_Factor_Derivs dre{}, dim{};
  dim.fill(5.0f);
  ATOM_ARRAYS.ATOM_NUM(1, 20) = 3;
  JL_FORM_FACTORS(Pat, 2, 1, 0.04f, f, g, &dre, &dim);
  EXPECT_EQ(dre[19], 0.0f);
  EXPECT_NEAR(dre[20], Magnetic_Scattering_Constant * 0.04f * (std::exp(-0.4f) + 0.5f * std::exp(-0.12f) + 0.02f), 1e-6f);
  EXPECT_EQ(dim[20], 0.0f);
  // One MPOL atom at the origin, one operator: F = c0 <j0> + c2 <j2> in Bohr magnetons.
  std::array<float, 2> mp{}, ri{};
  ATOM_ARRAYS.ATOM_PAR(1, 4) = 0.0f;
  SPIN_DENSITY_TERMS(Pat, Ph, 1, 2, 0, 1, {0, 0, 0}, 0.0f, mp, &ri);
  EXPECT_NEAR(mp[0], 2.5f, 1e-5f);
  EXPECT_EQ(mp[1], 0.0f);
  EXPECT_NEAR(ri[0], 2.5f, 1e-5f);
  ATOM_ARRAYS.ATOM_PAR(1, 19) = -2.5f;
  SPIN_DENSITY_TERMS(Pat, Ph, 1, 2, 0, 2, {0, 0, 0}, 0.0f, mp, &ri);
  EXPECT_NEAR(mp[0], 5.0f, 1e-5f);  // centric: doubled
  EXPECT_NEAR(mp[1], 3.14159265f, 1e-6f);
  // Without magnetic atoms: zero modulus and phase.
  ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat) = 1;
  SPIN_DENSITY_TERMS(Pat, Ph, 1, 2, 0, 1, {1, 0, 0}, 1.0f / 64, mp);
  EXPECT_EQ(mp[0], 0.0f);
  EXPECT_EQ(mp[1], 0.0f);
}

// The lines of the initial form-factor table of atom 1.
std::vector<std::string> Form_Factor_Table() {
  const auto file = std::filesystem::temp_directory_path() / ("engineflip_" + std::to_string(::getpid()) + ".out");
  constexpr int32_t unit = 41;
  rt::open(unit, rt::Open{.file = file.string(), .status = rt::Status::Replace});
  Write_Initial_Magnetic_Form_Factor(unit, Pat, 1);
  rt::close(unit);
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove(file);
  return lines;
}

// The listing's table: 100 values of the MPOL form factor, ten a line.
TEST_F(Flipping_Ratio, InitialFormFactorTable) {
  const std::vector<std::string> lines = Form_Factor_Table();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " => Initial magnetic form-factor for atom: Fe      MPOL");
  EXPECT_EQ(lines[1].substr(0, 40), "    100 values starting at sinTheta/Lamb");
  for (size_t l = 2; l < 12; ++l) EXPECT_EQ(lines[l].size(), 120u);
  // sin(theta)/lambda = 1.00 is the last value of the last line.
  float f = 0, g = 0;
  JL_FORM_FACTOR_VALUE(Pat, 2, 1, 1.0f, f, g);
  EXPECT_NEAR(std::stof(lines[11].substr(108)), f, 1e-5f);
}

// An orbital atom: its form factor along the scattering vector makes FM, and
// the ratio's derivatives by the orbital slots match central differences.
TEST_F(Flipping_Ratio, OrbitalAtomFormFactorAndDerivatives) {
  auto& at = ATOM_ARRAYS;
  at.Typ(1) = "DIPO";
  at.ORBITAL_INDEX(1) = 1;
  at.ORBITAL_RECORD(1).Integers(2) = -2;  // Slater r^2 exp(-zeta r)
  const float slots[7] = {2.0f, 0.4f, 0.7f, 25.0f, 0.5f, -40.0f, 3.1f};
  for (int p = 0; p < 7; ++p) at.ATOM_PAR(1, 19 + p) = slots[p];
  const std::array<float, 3> h{2, 1, 1};
  const float r0 = Ratio(h, 0.75f);
  EXPECT_GT(std::abs(r0 - 1.0f), 1e-3f);
  // P 1, atom at the origin, cubic cell: FM = Ti f(h / |h|).
  const float s2 = 6.0f / (A * A) / 4.0f;
  float f = 0, g = 0;
  ORBITAL_FORMF_VALUE(Pat, 1, s2, zorl::RealVec3{2 / std::sqrt(6.0f), 1 / std::sqrt(6.0f), 1 / std::sqrt(6.0f)}, f, g);
  EXPECT_NEAR(REFLECTION_ARRAYS.ASFA(Refl, Pat) * Magnetic_Scattering_Constant,
              1.1f * std::exp(-0.3f * s2) * f, 1e-5f);
  for (int p = 19; p <= 25; ++p) at.ATOM_NUM(1, p) = p - 18, at.ATOM_PAR_MULT(1, p) = 1;
  RUN_ARRAYS.N_Refined = 7;
  PATTERN_SETTINGS.Cry = 0;
  for (int32_t model : {0, 1}) {
    PHASE_SETTINGS.Ext_Model(Ph) = model;
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    Ratio(h, 0.75f);
    std::vector<float> analytic;
    for (int p = 19; p <= 25; ++p) analytic.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p - 18));
    for (int p = 19; p <= 25; ++p) {
      const float ana = analytic[static_cast<size_t>(p - 19)];
      float& x = at.ATOM_PAR(1, p);
      const float v = x, step = 1e-3f * std::max(std::abs(v), 1.0f);
      x = v + step;
      const double up = Ratio(h, 0.75f);
      x = v - step;
      const double down = Ratio(h, 0.75f);
      x = v;
      const double num = (up - down) / (2 * step);
      EXPECT_NEAR(ana, num, 2e-3 * std::max(1.0, std::abs(num))) << "model " << model << " slot " << p;
      EXPECT_NE(ana, 0.0f) << "slot " << p;
    }
  }
  // The listing table of an orbital kind runs along (1, 0, 0).
  const std::vector<std::string> lines = Form_Factor_Table();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], " => Initial magnetic form-factor for atom: Fe      DIPO");
  ORBITAL_FORMF_VALUE(Pat, 1, 1.0f, zorl::RealVec3{1, 0, 0}, f, g);
  EXPECT_NEAR(std::stof(lines[11].substr(108)), f, 1e-5f);
}

}  // namespace
}  // namespace brovenix::testing
