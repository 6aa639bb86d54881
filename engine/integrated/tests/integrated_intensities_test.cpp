// Integrated intensities: the dispatch by phase kind, the normal equations of
// a pattern and the trial calculation, on small fixtures whose magnetic
// service is a double returning chosen values.
#include "engine/integrated/integrated_intensities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/data_input.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/refinement/tests/finite_difference_normal_equations.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr int32_t MaxR = 40, NPar = 6;

// value of the magnetic double: I+ by |H|^2, I- twice that; per-domain
// values come from a table when a domain matrix is handed over
struct Double {
  std::vector<float> domain_plus;
  int calls = 0;
};
Double dbl;

void Service(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H, float,
             float& v, const Mag_SF_Options& o) {
  ++dbl.calls;
  if (o.domain_matrix && !dbl.domain_plus.empty()) {
    // the domain is identified by its matrix element (1,1)
    v = dbl.domain_plus[static_cast<size_t>((*o.domain_matrix)[0] - 1)] * (o.chirality ? 2.0f : 1.0f);
    return;
  }
  const float q = H[0] * H[0] + H[1] * H[1] + H[2] * H[2];
  v = 100.0f / (1.0f + q) * (o.chirality ? 2.0f : 1.0f);
}

class Integrated : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Reset_Integrated_Arrays(MaxR);
    EXTINCTION_WARNING.reset();
    INTEGRATED_INTENSITY_SERVICES.reset();
    INTEGRATED_INTENSITY_SERVICES.magnetic = Service;
    dbl = Double{};
    POINT_ARRAYS.IWW.allocate(MaxR, 1);
    auto& P = REFINED_PARAMETER_ARRAYS;
    P.DERIV.allocate(NPar);
    P.VX.allocate(NPar);
    P.RJAC.allocate(NPar, NPar);
    RUN_ARRAYS.WGHT.allocate(1);
    PATTERN_SETTINGS.W_PAT(1) = 1.0f;
    PHASE_SETTINGS.Jbt(1) = 1;  // purely magnetic: the double gives every value
    PHASE_SETTINGS.Phase_Lambda(1, 1) = 1.0f;
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
    PHASE_PATTERN_PARAMETERS.RMua(1, 1) = 1.0f;
    for (int32_t j = 6; j <= 8; ++j) PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, j, 1) = 0.04f;  // cubic a = 5
    Slot(1, 1, 2.0f, 1);
  }
  // Slot of phase f refined as parameter num with multiplier mult.
  void Slot(int32_t f, int32_t slot, float v, int32_t num, float mult = 1.0f) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(f, slot, 1) = v;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(f, slot, 1) = num;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(f, slot, 1) = mult;
  }
  struct Obs {
    int h, k, l, code;
    float gobs, sigma;
    int iww = 0;
  };
  // reflections of phase 1, listed in file order (the first line highest)
  void Reflections(const std::vector<Obs>& obs, int32_t f = 1) {
    PHASE_SETTINGS.NREF_SX(f, 1) = static_cast<int32_t>(obs.size());
    const Integrated_Block b = Integrated_Block_Of(1, f);
    int32_t r = b.last;
    for (const Obs& o : obs) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(o.h, o.k, o.l, 1, f, w));
      auto& R = REFLECTION_ARRAYS;
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = o.code, R.FOBS(r, 1) = o.gobs, R.SIGM(r, 1) = o.sigma;
      if (r <= POINT_ARRAYS.IWW.size(1)) POINT_ARRAYS.IWW(r, 1) = o.iww;  // some cases hold fewer codes
      --r;
    }
  }
  static float Value(int h, int k, int l) { return 100.0f / (1.0f + static_cast<float>(h * h + k * k + l * l)); }
  static float VX(int i) { return REFINED_PARAMETER_ARRAYS.VX(i); }
  static float RJ(int i, int j) { return REFINED_PARAMETER_ARRAYS.RJAC(i, j); }
};

TEST_F(Integrated, ScaleSlotsAndBlockBounds) {
  const std::vector<std::pair<int, int>> table = {{0, 1}, {1, 1}, {2, 2}, {5, 5}, {6, 12}, {7, 20}, {21, 34}, {22, 36}, {24, 38}};
  for (auto [code, slot] : table) EXPECT_EQ(Scale_Slot_Of_Code(code), slot) << code;
  EXPECT_THROW(Scale_Slot_Of_Code(25), rt::Stop);
  EXPECT_THROW(Scale_Slot_Of_Code(-1), rt::Stop);
  RUN_ARRAYS.Nph = 2;
  PHASE_SETTINGS.NREF_SX(1, 1) = 5;
  PHASE_SETTINGS.NREF_SX(2, 1) = 50;
  EXPECT_EQ(Integrated_Block_Of(1, 1).first, 36);
  EXPECT_EQ(Integrated_Block_Of(1, 1).last, 40);
  EXPECT_EQ(Integrated_Block_Of(1, 2).first, 1);  // clipped at the bottom
  EXPECT_EQ(Integrated_Block_Of(1, 2).last, 35);
}

// one observation with the scale refined: VX = w d J, RJAC = w J^2
TEST_F(Integrated, OverlapGroupClosesOnItsObservedMember) {
  PHASE_SETTINGS.ipow(1, 1) = 1;  // data with overlap groups
  Reflections({{1, 0, 0, 1, -1.0f, 1.0f}, {1, 1, 0, 1, -1.0f, 1.0f}, {2, 0, 0, 1, 50.0f, 2.0f}});
  CALC_INTEGRATED_INT(1, 1);
  const float j = Value(1, 0, 0) + Value(1, 1, 0) + Value(2, 0, 0);
  const float gcalc = 2.0f * j, w = 1.0f / 4.0f;
  EXPECT_NEAR(VX(1), w * (50.0f - gcalc) * j, 1e-3f);
  EXPECT_NEAR(RJ(1, 1), w * j * j, 1e-2f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), Value(1, 0, 0));
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(MaxR, 1), Value(1, 0, 0));
}

// A mode phase with magnetic modes: its member gives nuclear + magnetic and
// stores the magnetic part, which the intensity keeps; a conical phase's
// value is all magnetic.
TEST_F(Integrated, ModePhaseKeepsTheMagneticPartOfItsMember) {
  INTEGRATED_INTENSITY_SERVICES.magnetic = [](int32_t n, int32_t r, auto, auto, auto, auto, auto, const auto&, float,
                                              float& v, const Mag_SF_Options&) {
    REFLECTION_ARRAYS.FMAG(r, n) = 3.0f;
    v = 10.0f;
  };
  for (const int32_t jbt : {-6, 5}) {
    SCOPED_TRACE(jbt);
    PHASE_SETTINGS.Jbt(1) = jbt;
    float value = 0.0f;
    CALC_REFL_INTENSITY(1, MaxR, 1, 1, 0, 0, 1, {1, 0, 0}, {1.0f, 0.0f, 0.0f}, 0.01f, value);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(MaxR, 1), jbt == -6 ? 3.0f : 10.0f);
  }
}

TEST_F(Integrated, UnobservedMemberDiscardsTheGroup) {
  PHASE_SETTINGS.ipow(1, 1) = 1;  // data with overlap groups
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 3.0f;
  Reflections({{1, 0, 0, 1, -1.0f, 1.0f}, {2, 0, 0, 1, 2.0f, 1.0f}, {1, 1, 1, 1, 30.0f, 1.0f}});
  CALC_INTEGRATED_INT(1, 1);
  const float j = Value(1, 1, 1);
  EXPECT_NEAR(VX(1), (30.0f - 2.0f * j) * j, 1e-3f);
  EXPECT_NEAR(RJ(1, 1), j * j, 1e-2f);
}

// domain multipliers: each code moves its own slot; RJAC keeps its lower triangle
TEST_F(Integrated, DomainMultipliersAndUpperTriangle) {
  Slot(1, 2, 0.5f, 2);
  Reflections({{1, 0, 0, 1, 10.0f, 1.0f}, {1, 0, 0, 2, 10.0f, 1.0f}});
  REFINED_PARAMETER_ARRAYS.RJAC(2, 1) = 7.0f;
  CALC_INTEGRATED_INT(1, 2);
  const float f = Value(1, 0, 0);
  EXPECT_NEAR(VX(1), (10.0f - 2.0f * f) * f, 1e-3f);
  EXPECT_NEAR(VX(2), (10.0f - 0.5f * f) * f, 1e-3f);
  EXPECT_NEAR(RJ(1, 1), f * f, 1e-2f);
  EXPECT_NEAR(RJ(2, 2), f * f, 1e-2f);
  EXPECT_FLOAT_EQ(RJ(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(RJ(2, 1), 7.0f);
}

// twin fractions 0.5 / 0.3 -> 0.2; an observation of the dependent domain
// lowers the derivatives of the others
TEST_F(Integrated, DependentTwinFraction) {
  PHASE_SETTINGS.N_Domains(1) = 3;
  Slot(1, 1, 2.0f, 0);
  Slot(1, 2, 0.5f, 1);
  Slot(1, 3, 0.3f, 2);
  Slot(1, 4, 0.9f, 3);  // replaced by 1 - 0.5 - 0.3, its number dropped
  Reflections({{1, 0, 0, 3, 0.0f, 1.0f}});
  CALC_INTEGRATED_INT_B(1, 3);
  const float f = Value(1, 0, 0), gcalc = 2.0f * 0.2f * f;
  EXPECT_NEAR(VX(1), (0.0f - gcalc) * (-2.0f * f), 1e-3f);
  EXPECT_NEAR(VX(2), (0.0f - gcalc) * (-2.0f * f), 1e-3f);
  EXPECT_FLOAT_EQ(VX(3), 0.0f);
  EXPECT_NEAR(RJ(1, 2), 4.0f * f * f, 1e-2f);
}

// weights: scheme 2 with Gobs = Gcalc = 0 and no sigma gives V = 1e-10 (a
// zero scale, refined, makes Gcalc 0 with a derivative FF); RMuc > 0.9
// scales the variance by the last chi-square
TEST_F(Integrated, VarianceFloorAndChiSquare) {
  // A variance of 1e-12 is raised to 1e-10; a variance of 0 (sigma 0, Gobs
  // and Gcalc 0) gives no weight at all: the observation is left out, as the
  // statistics leave it out, instead of weighing 1e10.
  Slot(1, 1, 0.0f, 1);
  PATTERN_SETTINGS.Iwg(1) = 2;
  Reflections({{1, 0, 0, 1, 0.0f, 1.0e-6f}});
  CALC_INTEGRATED_INT(1, 1);
  EXPECT_FLOAT_EQ(VX(1), 0.0f);
  EXPECT_NEAR(RJ(1, 1), Value(1, 0, 0) * Value(1, 0, 0) * 1.0e10f, 1.0e-5f * RJ(1, 1));
  SetUp();
  Slot(1, 1, 0.0f, 1);
  PATTERN_SETTINGS.Iwg(1) = 2;
  Reflections({{1, 0, 0, 1, 0.0f, 0.0f}});
  CALC_INTEGRATED_INT(1, 1);
  EXPECT_FLOAT_EQ(VX(1), 0.0f);
  EXPECT_FLOAT_EQ(RJ(1, 1), 0.0f);
  SetUp();
  PATTERN_SETTINGS.Iwg(1) = 2;
  PHASE_PATTERN_PARAMETERS.RMuc(1, 1) = 1.0f;
  PHASE_SETTINGS.Chi2_Intens(1, 1) = 4.0f;
  Reflections({{1, 0, 0, 1, 20.0f, 2.0f}});
  CALC_INTEGRATED_INT(1, 1);
  const float f = Value(1, 0, 0), gc = 2.0f * f, g = (2.0f * gc + 20.0f) / 3.0f;
  const float v = 4.0f * (4.0f + 0.01f * g * g);
  EXPECT_NEAR(VX(1), (20.0f - gc) * f / v, 1e-4f);
  // no chi-square yet (the first cycle): the variance is not multiplied by 0
  SetUp();
  PATTERN_SETTINGS.Iwg(1) = 2;
  PHASE_PATTERN_PARAMETERS.RMuc(1, 1) = 1.0f;
  Reflections({{1, 0, 0, 1, 20.0f, 2.0f}});
  CALC_INTEGRATED_INT(1, 1);
  EXPECT_NEAR(VX(1), (20.0f - gc) * f / (v / 4.0f), 1e-4f);
}

TEST_F(Integrated, NoParametersFillsOnlyTheReflections) {
  Reflections({{1, 0, 0, 1, 10.0f, 1.0f}});
  CALC_INTEGRATED_INT(1, 0);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), Value(1, 0, 0));
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.CORR(MaxR, 1), 1.0f);
  EXPECT_FLOAT_EQ(VX(1), 0.0f);
}

// one lambda/2 harmonic below the block: its value at 2H, its fraction's
// derivative, and the parent keeping its own magnetic part
TEST_F(Integrated, LambdaHalfHarmonic) {
  Slot(1, 35, 0.1f, 2);
  Reflections({{1, 0, 0, 1, 10.0f, 1.0f, 1}});
  CALC_INTEGRATED_INT(1, 2);
  const float f = Value(1, 0, 0), f2 = Value(2, 0, 0);
  const int32_t rh = MaxR - 1 - 1;
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(rh, 1), f2);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(MaxR, 1), f);
  const float gcalc = 2.0f * (0.1f * f2 + f);
  EXPECT_NEAR(VX(1), (10.0f - gcalc) * (f + 0.1f * f2), 1e-3f);
  EXPECT_NEAR(VX(2), (10.0f - gcalc) * 2.0f * f2, 1e-3f);
}

TEST_F(Integrated, RefusedLayouts) {
  RUN_ARRAYS.Nph = 2;
  PHASE_PATTERN_PARAMETERS.Irf(2, 1) = 4;
  PHASE_SETTINGS.NREF_SX(1, 1) = 3;
  PHASE_SETTINGS.NREF_SX(2, 1) = 4;
  EXPECT_THROW(CALC_INTEGRATED_INT(1, 1), rt::Stop);  // blocks that cannot be summed
  EXPECT_NO_THROW(CALC_INTEGRATED_INT_B(1, 0));
  SetUp();
  Slot(1, 35, 0.1f, 0);
  std::vector<Obs> many(39, Obs{1, 0, 0, 1, 1.0f, 1.0f, 1});
  Reflections(many);  // 39 rows + 1 harmonic leave no row for the harmonic
  EXPECT_THROW(CALC_INTEGRATED_INT(1, 0), rt::Stop);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), 0.0f);  // nothing written
  // harmonic codes held for fewer rows than the reflections
  SetUp();
  Slot(1, 35, 0.1f, 0);
  Reflections({{1, 0, 0, 1, 1.0f, 1.0f}});
  POINT_ARRAYS.IWW.allocate(MaxR - 1, 1);
  EXPECT_THROW(CALC_INTEGRATED_INT(1, 0), rt::Stop);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), 0.0f);
  PHASE_SETTINGS.Jbt(1) = 10;  // read for the nuclear part even without harmonics
  Slot(1, 35, 0.0f, 0);
  REFLECTION_ARRAYS.ICOD(MaxR, 1) = 0;
  float v = 0.0f;
  EXPECT_THROW(CALC_REFL_INTENSITY(1, MaxR, 1, 1, 1, 0, 1, {1, 0, 0}, {1, 0, 0}, 0.01f, v), rt::Stop);
  // a domain code outside 0..24, also before anything is written
  SetUp();
  REFLECTION_ARRAYS.FF(MaxR, 1) = -2.0f;
  Reflections({{1, 1, 0, 1, 1.0f, 1.0f}, {1, 0, 0, 25, 1.0f, 1.0f}});
  EXPECT_THROW(CALC_INTEGRATED_INT(1, 0), rt::Stop);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), -2.0f);
  // code 24 has a multiplier, but a twinned phase only 23 fractions
  Reflections({{1, 1, 0, 1, 1.0f, 1.0f}, {1, 0, 0, 24, 1.0f, 1.0f}});
  EXPECT_NO_THROW(CALC_INTEGRATED_INT(1, 0));
  PHASE_SETTINGS.N_Domains(1) = 2;
  REFLECTION_ARRAYS.FF(MaxR, 1) = -2.0f;
  EXPECT_THROW(CALC_INTEGRATED_INT_B(1, 0), rt::Stop);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), -2.0f);
}

// A phase indexed by its superspace list: a reflection's scattering vector
// is (h k l) + sum m_i k_i of its list entry (IHKL), not its packed indices;
// its lambda/2 harmonic has twice that vector.
TEST_F(Integrated, ModulatedPhaseScatteringVector) {
  Superspace_Phase_Store.reset();
  auto& ps = PHASE_SETTINGS;
  ps.SSG_INDEXED(1) = true;
  ps.Nvk(1) = 1;
  ps.PVK(3, 1, 1) = 0.3f;
  zorl::SREFLECT_TYPE e;
  e.H.allocate(4);
  e.H(1) = 0, e.H(2) = 2, e.H(3) = 0, e.H(4) = 1;
  auto& list = Superspace_Phase_Store.Reflections[0];
  list.Ref.push_back(e);
  list.NRef = 1;
  Reflections({{1, 0, 0, 1, 10.0f, 1.0f}});
  REFLECTION_ARRAYS.IHKL(MaxR, 1) = 1;
  CALC_INTEGRATED_INT(1, 0);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), 100.0f / (1.0f + 4.0f + 0.09f));
  // Its lambda/2 harmonic has the doubled vector (0 4 0.6), below the block.
  Slot(1, 35, 0.1f, 0);
  Reflections({{1, 0, 0, 1, 10.0f, 1.0f, 1}});
  REFLECTION_ARRAYS.IHKL(MaxR, 1) = 1;
  CALC_INTEGRATED_INT(1, 0);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 2, 1), 100.0f / (1.0f + 16.0f + 0.36f));
  Superspace_Phase_Store.reset();
}

// A reflection beyond sin(theta) = 1 at the phase's wavelength: its
// extinction factor stays 1 and the warning line ends the call, and every
// later call, since the flag is never cleared.
TEST_F(Integrated, ExtinctionWarningEndsEveryCall) {
  PHASE_SETTINGS.Ext_Model(1) = 1;
  PHASE_SETTINGS.Phase_Lambda(1, 1) = 20.0f;  // sin(theta) of (1 0 0) is 2
  Slot(1, 13, 0.5f, 0);
  Reflections({{1, 0, 0, 1, 10.0f, 1.0f}});
  const std::string path = testing::Scratch_Path("integrated_messages") + ".txt";
  const int32_t unit = rt::free_unit(), saved = Message_Unit;
  rt::open(unit, rt::Open{.file = path, .status = rt::Status::Replace});
  Message_Unit = unit;
  CALC_INTEGRATED_INT(1, 0);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.CORR(MaxR, 1), 1.0f);
  EXTINCTION_WARNING.text = rt::fit(" ----> WARNING!: the line of the last reflection", 120);
  CALC_INTEGRATED_INT(1, 0);  // (1 0 0) composes its line again
  Message_Unit = saved;
  rt::close(unit);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("WARNING!: Extinction correction fixed to 1.0 for reflection:    1.000   0.000   0.000"),
              std::string::npos) << line;
    EXPECT_NE(line.find("Check cell parameters !!!"), std::string::npos) << line;
  }
}

TEST_F(Integrated, DispatchChiralityDomainsAndProfileKinds) {
  REFLECTION_ARRAYS.FF(1, 1) = 3.0f;
  const std::array<float, 3> H{1, 0, 0};
  float v = -1.0f;
  // chiral fraction 0.25 with I+ 4, I- 8 -> 5, derivative 4
  INTEGRATED_INTENSITY_SERVICES.magnetic = [](auto, auto, auto, auto, auto, auto, auto, const auto&, float, float& x,
                                              const Mag_SF_Options& o) { x = o.chirality ? 8.0f : 4.0f; };
  PHASE_SETTINGS.Chiral_Fraction_On(1) = true;
  Slot(1, 39, 0.25f, 3);
  CALC_REFL_INTENSITY(1, 1, 1, 1, 1, 0, 1, {1, 0, 0}, H, 0.01f, v);
  EXPECT_FLOAT_EQ(v, 5.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(3), 4.0f);
  // two domains 0.6 / 0.4 with 10 / 20 -> 14, derivative of the first -10
  INTEGRATED_INTENSITY_SERVICES.magnetic = Service;
  dbl.domain_plus = {10.0f, 20.0f};
  PHASE_SETTINGS.Chiral_Fraction_On(1) = false;
  PHASE_SETTINGS.Mag_Domain_Set(1) = 1;
  PHASE_SETTINGS.MD_N_Domains(1) = 2;
  for (int d = 1; d <= 2; ++d) PHASE_SETTINGS.MD_Matrix(1, 1, d, 1) = d;
  PHASE_SETTINGS.Pop_MagD(1, 1) = 0.6f, PHASE_SETTINGS.Pop_MagD(2, 1) = 0.4f;
  PHASE_SETTINGS.Pop_MagD_ParNum(1, 1) = 1.0f;
  PHASE_SETTINGS.Pop_MagD_Code(1, 1) = 1.0f;  // the decoded code: the multiplier
  REFINED_PARAMETER_ARRAYS.DERIV(1) = 0.0f;
  CALC_REFL_INTENSITY(1, 1, 1, 1, 1, 0, 1, {1, 0, 0}, H, 0.01f, v);
  EXPECT_FLOAT_EQ(v, 14.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), -10.0f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(1, 1), 14.0f);
  // the same domains of a phase of magnetic modes: its member's nuclear part
  // 3 (its total less the magnetic part it keeps in FMAG) + 14
  PHASE_SETTINGS.Jbt(1) = -6;
  INTEGRATED_INTENSITY_SERVICES.magnetic = [](int32_t n, int32_t r, auto, auto, auto, auto, auto, const auto&, float,
                                              float& x, const Mag_SF_Options& o) {
    const float mag = o.domain_matrix ? 10.0f * static_cast<float>((*o.domain_matrix)[0]) : 50.0f;
    REFLECTION_ARRAYS.FMAG(r, n) = mag;
    x = 3.0f + mag;
  };
  REFINED_PARAMETER_ARRAYS.DERIV(1) = 0.0f;
  CALC_REFL_INTENSITY(1, 1, 1, 1, 1, 0, 1, {1, 0, 0}, H, 0.01f, v);
  EXPECT_FLOAT_EQ(v, 17.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), -10.0f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(1, 1), 14.0f);
  INTEGRATED_INTENSITY_SERVICES.magnetic = Service;
  PHASE_SETTINGS.Mag_Domain_Set(1) = 0;
  // profile matching: nothing written
  for (int jbt : {2, 3}) {
    PHASE_SETTINGS.Jbt(1) = jbt;
    REFLECTION_ARRAYS.FMAG(1, 1) = -5.0f;
    v = 7.0f;
    CALC_REFL_INTENSITY(1, 1, 1, 1, 1, 0, 1, {1, 0, 0}, H, 0.01f, v);
    EXPECT_FLOAT_EQ(v, 7.0f);
    EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(1, 1), -5.0f);
  }
  // Jbt 10, no satellite, no code, no harmonic, no k = 0 magnetism: 0
  PHASE_SETTINGS.Jbt(1) = 10;
  CALC_REFL_INTENSITY(1, 1, 1, 1, 1, 0, 1, {1, 0, 0}, H, 0.01f, v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FMAG(1, 1), 0.0f);
}

TEST_F(Integrated, TrialRatios) {
  std::array<float, 16> ratio;
  ratio.fill(-1.0f);
  PHASE_SETTINGS.ipow(1, 1) = 1;  // data with overlap groups
  Reflections({{1, 0, 0, 1, 30.0f, 1.0f}, {1, 1, 0, 1, -1.0f, 1.0f}, {2, 0, 0, 1, 40.0f, 1.0f, 1}});
  Slot(1, 35, 0.5f, 0);
  SIMUL_FLIPPING_RATIOS(1, ratio);
  const float w = 2.0f * (Value(1, 0, 0) + Value(1, 1, 0) + Value(2, 0, 0));  // the harmonic stays out
  EXPECT_NEAR(ratio[0], 70.0f / w, 1e-5f);
  EXPECT_FLOAT_EQ(ratio[1], -1.0f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 3 - 1, 1), Value(4, 0, 0));
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 100.0f;  // nothing observed
  SIMUL_FLIPPING_RATIOS(1, ratio);
  EXPECT_FLOAT_EQ(ratio[0], 0.0f);
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

std::string Read_File(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 24 chirality domains: the 49th value after H starts a second line, as the
// gfortran program in golden/ writes it; cycle 2 writes nothing
TEST_F(Integrated, DomainListLine) {
  dbl.domain_plus.resize(24);
  PHASE_SETTINGS.Mag_Domain_Set(1) = 2;
  PHASE_SETTINGS.MD_N_Domains(2) = 24;
  PHASE_SETTINGS.MD_Chirality(2) = true;
  for (int d = 1; d <= 24; ++d) {
    dbl.domain_plus[static_cast<size_t>(d - 1)] = 1.25f * static_cast<float>(d);
    PHASE_SETTINGS.MD_Matrix(1, 1, d, 2) = d;
    PHASE_SETTINGS.Pop_MagD(d, 2) = 0.03f;
    PHASE_SETTINGS.Pop_Chir_MagD(d, 2) = 0.01f;
  }
  PATTERN_SETTINGS.Hkl(1) = 10;
  const std::string path = testing::Scratch_Path("integrated_mdom") + ".hkl";
  rt::open(30, rt::Open{.file = path, .status = rt::Status::Replace});
  float v = 0.0f;
  for (int cycle : {1, 2}) {
    RUN_ARRAYS.Current_Cycle = cycle;
    CALC_REFL_INTENSITY(1, 1, 1, 1, 1, 0, 1, {1, 0, -2}, {1.5f, 0.0f, -2.25f}, 0.1f, v);
  }
  rt::close(30);
  EXPECT_EQ(Read_File(path), Read_File(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/mdom_line.out"));
}

// simulated flipping ratios of a Jbt 10 phase: FOBS = FF, ratio 1; a
// harmonic changes nothing
TEST_F(Integrated, SimulatedFlippingRatios) {
  PATTERN_SETTINGS.Cry = 4;
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_SETTINGS.itypd(1, 1) = 2;
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 0;  // Cry 4 selects the phase
  INTEGRATED_INTENSITY_SERVICES.flipping = [](auto, auto, auto, auto, auto, auto, auto, const std::array<float, 3>& H,
                                              float, float& x) { x = 1.0f + 0.1f * H[0]; };
  Slot(1, 35, 0.2f, 0);
  Reflections({{1, 0, 0, 1, 5.0f, 0.01f}, {2, 0, 0, 1, 5.0f, 0.01f, 1}, {3, 1, 0, 2, 5.0f, 0.01f}});
  for (int32_t r = 1; r <= MaxR; ++r) REFLECTION_ARRAYS.CORR(r, 1) = 1.0f;  // flipping ratios keep their factors
  std::array<float, 16> ratio{};
  SIMUL_FLIPPING_RATIOS(1, ratio);
  for (int32_t r = MaxR - 2; r <= MaxR; ++r) EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FOBS(r, 1), REFLECTION_ARRAYS.FF(r, 1));
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 1, 1), 1.2f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 3 - 1, 1), 1.4f);  // the harmonic at 2H
  EXPECT_FLOAT_EQ(ratio[0], 1.0f);
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

// Central differences of the calculated value of one observation against the
// derivatives the normal equations receive. With one observation, unit weight
// and Gobs = 0, VX(i) = -Gcalc J_i and RJAC(i, i) = J_i^2; Gcalc itself comes
// from a run with the scale as parameter 1 (J_1 = Gcalc / scale).
class Derivatives : public Integrated {
 protected:
  struct Param {
    int32_t slot;
    float value;
  };
  // Gcalc of the single observation with the slots as given: only the slot
  // whose value multiplies the observation (mslot) is refined, as NPar
  int32_t mslot = 1;
  float Gcalc(bool twins, const std::vector<Param>& ps) {
    for (const Param& p : ps) PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, p.slot, 1) = p.value;
    Clear();
    std::vector<int32_t> keep;
    for (int32_t slot = 1; slot <= 40; ++slot) {
      keep.push_back(PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, slot, 1));
      PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, slot, 1) = 0;
    }
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, mslot, 1) = NPar;
    twins ? CALC_INTEGRATED_INT_B(1, NPar) : CALC_INTEGRATED_INT(1, NPar);
    for (int32_t slot = 1; slot <= 40; ++slot)
      PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, slot, 1) = keep[static_cast<size_t>(slot - 1)];
    // J of that slot is Gcalc / value; VX = -Gcalc J
    const float m = PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, mslot, 1);
    return std::sqrt(RJ(NPar, NPar)) * m * (VX(NPar) <= 0.0f ? 1.0f : -1.0f);
  }
  void Clear() {
    for (int i = 1; i <= NPar; ++i) {
      REFINED_PARAMETER_ARRAYS.VX(i) = 0.0f;
      for (int j = 1; j <= NPar; ++j) REFINED_PARAMETER_ARRAYS.RJAC(i, j) = 0.0f;
    }
  }
  // refined slot -> parameter number; compares J from the normal equations
  // with the central difference of Gcalc
  void Check(bool twins, const std::vector<std::pair<int32_t, int32_t>>& refined) {
    for (auto [slot, num] : refined) Slot(1, slot, PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, slot, 1), num);
    Clear();
    twins ? CALC_INTEGRATED_INT_B(1, NPar - 1) : CALC_INTEGRATED_INT(1, NPar - 1);
    const float g0 = Gcalc(twins, {});
    ASSERT_GT(g0, 0.0f);
    for (auto [slot, num] : refined) {
      Clear();
      twins ? CALC_INTEGRATED_INT_B(1, NPar - 1) : CALC_INTEGRATED_INT(1, NPar - 1);
      const float j = -VX(num) / g0, rj = RJ(num, num);
      const float v = PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, slot, 1), h = 1.0e-2f;
      const float up = Gcalc(twins, {{slot, v + h}}), down = Gcalc(twins, {{slot, v - h}});
      Gcalc(twins, {{slot, v}});
      EXPECT_NEAR(j, (up - down) / (2 * h), 2e-3f * std::max(1.0f, std::fabs(j))) << "slot " << slot;
      EXPECT_NEAR(rj, j * j, 2e-3f * std::max(1.0f, j * j)) << "slot " << slot;
    }
  }
};

TEST_F(Derivatives, DomainMultipliersAndHarmonicFraction) {
  Slot(1, 1, 2.0f, 0);
  Slot(1, 3, 0.7f, 0);
  Slot(1, 35, 0.15f, 0);
  Reflections({{1, 1, 0, 3, 0.0f, 1.0f, 2}});
  mslot = 3;
  Check(false, {{3, 2}, {35, 3}});
}

TEST_F(Derivatives, TwinFractionsOfTheDependentDomain) {
  PHASE_SETTINGS.N_Domains(1) = 3;
  Slot(1, 1, 2.0f, 0);
  Slot(1, 2, 0.5f, 0);
  Slot(1, 3, 0.3f, 0);
  for (int code : {1, 3}) {
    Reflections({{1, 1, 1, code, 0.0f, 1.0f}});
    Check(true, {{2, 1}, {3, 2}});
  }
}

// Every extinction model: the factor's derivatives reach the normal
// equations scaled by the multiplier, with the harmonic's own factor at
// lambda/2 (models 2 and 3 take a path length and their two coefficients
// from REFS rows 1-3; model 1 has no second parameter, its column is 0).
TEST_F(Derivatives, ExtinctionModels) {
  for (const int32_t model : {1, 2, 3, 4}) {
    SCOPED_TRACE("model " + std::to_string(model));
    SetUp();
    RUN_ARRAYS.N_Refined = NPar;
    PHASE_SETTINGS.Ext_Model(1) = model;
    for (int32_t r = 1; r <= MaxR; ++r) {
      REFLECTION_ARRAYS.REFS(r, 1, 1) = 0.05f;
      REFLECTION_ARRAYS.REFS(r, 2, 1) = 0.2f;
      REFLECTION_ARRAYS.REFS(r, 3, 1) = 0.1f;
    }
    if (model == 4) PHASE_PATTERN_PARAMETERS.Jtyp(1, 1) = 1;  // the anisotropic factor's larger prefactor
    Slot(1, 13, model == 4 ? 80.0f : 0.8f, 0);
    Slot(1, 14, model == 4 ? 30.0f : 0.3f, 0);
    Slot(1, 35, 0.2f, 0);
    Reflections({{1, 1, 0, 1, 0.0f, 1.0f, 1}});
    Check(false, {{13, 5}, {14, 4}, {35, 3}});
    // the factors of the reflection and of its harmonic are in effect
    EXPECT_LT(REFLECTION_ARRAYS.CORR(MaxR, 1), 0.98f);
    EXPECT_LT(REFLECTION_ARRAYS.CORR(MaxR - 2, 1), 0.999f);
  }
}

TEST_F(Derivatives, ChiralFraction) {
  PHASE_SETTINGS.Chiral_Fraction_On(1) = true;
  Slot(1, 39, 0.3f, 0);
  Reflections({{2, 1, 0, 1, 0.0f, 1.0f}});
  Check(false, {{39, 4}});
}

}  // namespace
}  // namespace brovenix

namespace brovenix {
namespace {

// weighting schemes 0-3 for one observation: VX(1) = w (Gobs - Gcalc) J
TEST_F(Integrated, WeightingSchemes) {
  const float f = Value(1, 1, 0), gc = 2.0f * f, gobs = 40.0f, s = 3.0f, u = 0.2f;
  const WGHT_Record wg{0, 0.1f, 0.5f, -2.0f, 1.5f, 4.0f, 0.25f};
  const float p = wg.f * gobs + (1.0f - wg.f) * gc, g2 = (2.0f * gc + gobs) / 3.0f;
  // A negative observation (used with RMub -1000) enters P as zero.
  const float pn = (1.0f - wg.f) * gc;
  struct Case {
    int iwg;
    float v, q, gobs = 40.0f;
  };
  const std::vector<Case> cases = {
      {0, s * s, 1.0f},
      {1, 7.0f, 1.0f},
      {2, s * s + 0.01f * g2 * g2, 1.0f},
      {3, s * s + wg.d + wg.e * u + (wg.a * p) * (wg.a * p) + wg.b * p, 1.0f - std::exp(wg.c * u * u)},
      {3, s * s + wg.d + wg.e * u + (wg.a * pn) * (wg.a * pn) + wg.b * pn, 1.0f - std::exp(wg.c * u * u), -30.0f}};
  for (const Case& c : cases) {
    SetUp();
    PHASE_PATTERN_PARAMETERS.RMub(1, 1) = -1000.0f;
    PATTERN_SETTINGS.Iwg(1) = c.iwg;
    PATTERN_SETTINGS.W_PAT(1) = 0.5f;
    PHASE_PATTERN_PARAMETERS.RMua(1, 1) = 3.0f;
    PHASE_SETTINGS.MeanVariance(1, 1) = 7.0f;
    RUN_ARRAYS.WGHT(1) = wg;
    Reflections({{1, 1, 0, 1, c.gobs, s}});
    REFLECTION_ARRAYS.REFS(MaxR, 4, 1) = u;
    CALC_INTEGRATED_INT(1, 1);
    const float w = 0.5f * 3.0f * c.q / c.v;
    EXPECT_NEAR(VX(1), w * (c.gobs - gc) * f, 1e-4f * std::fabs(w * (c.gobs - gc) * f)) << "Iwg " << c.iwg;
    EXPECT_NEAR(RJ(1, 1), w * f * f, 1e-4f * w * f * f) << "Iwg " << c.iwg;
  }
}

// A flipping ratio with extinction: the ratio and its derivatives already
// hold the extinction factors (the cross-term factor is left in CORR for the
// list); the normal equations take them as they are, as the agreement factors
// compare the observation with the ratio itself.
TEST_F(Integrated, FlippingRatioExtinctionCountsOnce) {
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_SETTINGS.itypd(1, 1) = 2;
  INTEGRATED_INTENSITY_SERVICES.flipping = [](auto, int32_t r, auto, auto, auto, auto, auto, const std::array<float, 3>&,
                                              float, float& x) {
    x = 1.5f;
    REFLECTION_ARRAYS.CORR(r, 1) = 0.8f;  // as the engine's routine stores the cross-term factor
    REFINED_PARAMETER_ARRAYS.DERIV(1) = 2.0f;
  };
  Reflections({{1, 1, 0, 1, 1.0f, 1.0f}});
  CALC_INTEGRATED_INT(1, 1);
  EXPECT_FLOAT_EQ(VX(1), (1.0f - 1.5f) * 2.0f);
  EXPECT_FLOAT_EQ(RJ(1, 1), 4.0f);
}

// Without a double in the slot the flipping ratios come from the engine's
// own routine: a phase with nothing that scatters gives ratio 1 everywhere.
TEST_F(Integrated, FlippingRatiosByDefaultFromTheEngine) {
  PATTERN_SETTINGS.Cry = 4;
  PHASE_SETTINGS.Jbt(1) = 10;
  PHASE_SETTINGS.itypd(1, 1) = 2;
  PHASE_SETTINGS.OCC_NORM(1) = 1.0f;
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 0;
  REFLECTION_ARRAYS.GAM.allocate(MaxR, 1);
  REFLECTION_ARRAYS.GAM.fill(1.0f);
  Reflections({{1, 1, 0, 1, 1.2f, 0.01f}, {2, 0, 0, 1, 0.9f, 0.01f}});
  std::array<float, 16> ratio{};
  SIMUL_FLIPPING_RATIOS(1, ratio);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR, 1), 1.0f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.FF(MaxR - 1, 1), 1.0f);
}

// Parameters shared by several slots with multipliers other than 1: the
// normal equations of a pattern against central differences of its Gcalc, a
// step of a parameter moving each slot by its multiplier x the step.
class Tied_Integrated : public Integrated {
 protected:
  using Parameter = testing_support::Fd_Parameter;
  std::vector<Parameter> params;
  std::vector<Obs> obs;
  bool twins = false;

  void Phase_Slot(int32_t par, int32_t slot, float value, float mult) {
    Slot(1, slot, value, par, mult);
    Tie(par, &PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, slot, 1), mult);
  }
  void Population(int32_t par, bool chiral, int32_t d, float value, float mult) {
    auto& ps = PHASE_SETTINGS;
    (chiral ? ps.Pop_Chir_MagD(d, 1) : ps.Pop_MagD(d, 1)) = value;
    (chiral ? ps.Pop_Chir_MagD_ParNum(d, 1) : ps.Pop_MagD_ParNum(d, 1)) = static_cast<float>(par);
    (chiral ? ps.Pop_Chir_MagD_Code(d, 1) : ps.Pop_MagD_Code(d, 1)) = mult;
    Tie(par, chiral ? &ps.Pop_Chir_MagD(d, 1) : &ps.Pop_MagD(d, 1), mult);
  }
  void Tie(int32_t par, float* value, float mult) {
    if (params.size() < static_cast<size_t>(par)) params.resize(static_cast<size_t>(par));
    params[static_cast<size_t>(par - 1)].slots.push_back({value, mult});
  }
  void Run(int32_t npar) { twins ? CALC_INTEGRATED_INT_B(1, npar) : CALC_INTEGRATED_INT(1, npar); }
  // The multiplier M of a code: a scale, or with twins the scale times the
  // code's fraction (the last one 1 minus the others).
  float M(int32_t code) const {
    const auto& pp = PHASE_PATTERN_PARAMETERS;
    if (!twins) return pp.PHASE_PAR(1, Scale_Slot_Of_Code(code), 1);
    const int32_t nd = PHASE_SETTINGS.N_Domains(1);
    float df = 1.0f;
    for (int32_t k = 1; k < nd; ++k)
      if (k != code) df -= pp.PHASE_PAR(1, SCALE_SLOT_TABLE[static_cast<size_t>(k + 1)], 1);
    return pp.PHASE_PAR(1, 1, 1) * (code < nd ? pp.PHASE_PAR(1, SCALE_SLOT_TABLE[static_cast<size_t>(code + 1)], 1) : df);
  }
  void Check() {
    Reflections(obs);
    const auto npar = static_cast<int32_t>(params.size());
    RUN_ARRAYS.N_Refined = npar;
    // Gcalc of each observation: M (FF CORR + x2 FF2 CORR2), the harmonic's
    // values in the rows below the block, taken in reading order.
    const auto gcalc = [&] {
      Run(0);
      const auto& R = REFLECTION_ARRAYS;
      const float x2 = PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, Lambda_Half_Slot, 1);
      const int32_t last = Integrated_Block_Of(1, 1).last, below = MaxR - PHASE_SETTINGS.NREF_SX(1, 1);
      std::vector<double> g;
      int32_t m = 0;
      for (size_t i = 0; i < obs.size(); ++i) {
        const int32_t r = last - static_cast<int32_t>(i);
        double v = static_cast<double>(R.FF(r, 1)) * R.CORR(r, 1);
        if (obs[i].iww != 0) ++m, v += static_cast<double>(x2) * R.FF(below - m, 1) * R.CORR(below - m, 1);
        g.push_back(M(obs[i].code) * v);
      }
      return g;
    };
    testing_support::Fd_Observations o;
    for (const Obs& x : obs) o.observed.push_back(x.gobs), o.weight.push_back(1.0 / (x.sigma * x.sigma));
    testing_support::Expect_Finite_Difference_Normal_Equations(params, gcalc, o, [&] { Run(npar); }, 2.0e-3);
  }
};

// Domain values that differ from reflection to reflection, so that every
// parameter has its own column. The doubles scale their parts by a moment
// factor (1 + u)^2 and a nuclear factor (1 + w) and, as the services do, add
// the derivatives of the value they return, unweighted, at the parameters
// of u and w (0: fixed).
struct Moment_Double {
  float u = 0.2f, w = 0.1f;
  int32_t u_par = 0, w_par = 0;
  void add(int32_t par, float d) const {
    auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
    if (par >= 1 && par <= D.size()) D(par) += d;
  }
};
Moment_Double moment;

float Domain_Base(const std::array<float, 3>& H, const Mag_SF_Options& o) {
  const float d = o.domain_matrix ? static_cast<float>((*o.domain_matrix)[0]) : 1.0f;
  return 100.0f / (1.0f + H[0] * H[0] + d * H[1] * H[1] + d * d * H[2] * H[2]) * (o.chirality ? 1.5f : 1.0f);
}
void Domain_Service(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H, float,
                    float& v, const Mag_SF_Options& o) {
  const float base = Domain_Base(H, o), g = 1.0f + moment.u;
  v = base * g * g;
  moment.add(moment.u_par, 2.0f * base * g);
}

// Nuclear and magnetic parts of an Isy 2 phase: the nuclear part follows |H|,
// the magnetic part of a domain as Domain_Service.
float Nuclear_Part(const std::array<float, 3>& H) {
  const float base = 40.0f / (2.0f + H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
  moment.add(moment.w_par, base);
  return base * (1.0f + moment.w);
}
void Crystal_And_Magnetic_Service(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H,
                                  float, float& nuc, float& mag, const Magnetic_Domain* d) {
  nuc = Nuclear_Part(H);
  Mag_SF_Options o;
  if (d) o.domain_matrix = d->Md;
  Domain_Service(0, 0, 0, 0, 0, 0, 0, H, 0.0f, mag, o);
}
// The member of a phase of magnetic modes: nuclear + magnetic, the magnetic
// part kept in FMAG.
void Mode_Service(int32_t n, int32_t r, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>& H,
                  float, float& v, const Mag_SF_Options& o) {
  float mag = 0.0f;
  Domain_Service(0, 0, 0, 0, 0, 0, 0, H, 0.0f, mag, o);
  REFLECTION_ARRAYS.FMAG(r, n) = mag;
  v = Nuclear_Part(H) + mag;
}

// Scales of two codes, magnetic-domain populations, the lambda/2 fraction,
// a moment and a nuclear parameter, with and without chirality, for the
// phase kinds whose magnetic part is a domain sum: purely magnetic,
// crystal-and-magnetic with k = 0, crystal-and-magnetic with Isy 2, and
// magnetic symmetry modes. The last population (with chirality the last
// chiral one) is 1 minus the others: a step moves it by minus the sum of the
// multipliers of the parameter's populations. The sums of the
// crystal-and-magnetic and mode kinds leave the chirality partners out, so
// their populations only move the dependent one. The moment's derivative
// of a domain sum is the population-weighted sum of the domains' ones; in
// the Isy 2 and mode kinds the plain call that gives the nuclear part keeps
// the share the populations leave, exact only when they sum to 1, so with
// the chirality flag (whose partners those sums leave out) the moment is
// not refined there.
TEST_F(Tied_Integrated, ScalesPopulationsAndHarmonicFraction) {
  enum class Kind { Magnetic, Commensurate, Isy2, Modes };
  const char* names[] = {"Jbt 1", "Jbt 10, k = 0", "Jbt 10, Isy 2", "Jbt -6"};
  for (const Kind kind : {Kind::Magnetic, Kind::Commensurate, Kind::Isy2, Kind::Modes})
    for (const bool chirality : {false, true}) {
      SCOPED_TRACE(std::string(names[static_cast<int>(kind)]) + (chirality ? ", chirality" : ", no chirality"));
      SetUp();
      params.clear();
      moment = Moment_Double{};
      INTEGRATED_INTENSITY_SERVICES.magnetic = kind == Kind::Modes ? Mode_Service : Domain_Service;
      INTEGRATED_INTENSITY_SERVICES.crystal_and_magnetic = Crystal_And_Magnetic_Service;
      auto& ps = PHASE_SETTINGS;
      if (kind == Kind::Commensurate || kind == Kind::Isy2) ps.Jbt(1) = 10, ps.MagMat(1) = 1, ps.Nvk(1) = 0;
      if (kind == Kind::Isy2) ps.Isy(1) = 2;
      if (kind == Kind::Modes) ps.Jbt(1) = -6;
      // the nuclear sum of k = 0 (no atoms: 0) keeps its parts per reflection
      for (auto* a : {&REFLECTION_ARRAYS.ASFA, &REFLECTION_ARRAYS.BSFA}) a->allocate(MaxR, 1);
      ps.Mag_Domain_Set(1) = 1;
      ps.MD_N_Domains(1) = 3;
      ps.MD_Chirality(1) = chirality;
      for (int32_t d = 1; d <= 3; ++d) ps.MD_Matrix(1, 1, d, 1) = d;
      Phase_Slot(1, 1, 2.0f, 1.0f);
      Phase_Slot(1, Scale_Slot_Of_Code(3), 1.2f, 0.5f);
      Population(2, false, 1, 0.3f, 1.0f);
      Population(2, false, 2, 0.25f, -0.5f);
      float& last = chirality ? ps.Pop_Chir_MagD(3, 1) : ps.Pop_MagD(3, 1);
      Tie(2, &last, -0.5f);
      Phase_Slot(3, Lambda_Half_Slot, 0.15f, 0.5f);
      if (chirality) {
        ps.Pop_Chir_MagD(2, 1) = 0.05f;
        Population(4, true, 1, 0.1f, 0.5f);
        Population(4, false, 3, 0.1f, 1.0f);
        Tie(4, &last, -1.5f);
      }
      last = chirality ? 0.2f : 0.45f;
      const bool with_nuclear = kind == Kind::Isy2 || kind == Kind::Modes;
      if (!with_nuclear || !chirality) {
        moment.u_par = static_cast<int32_t>(params.size()) + 1;
        Tie(moment.u_par, &moment.u, 1.0f);
      }
      if (with_nuclear) {
        moment.w_par = static_cast<int32_t>(params.size()) + 1;
        Tie(moment.w_par, &moment.w, 1.0f);
      }
      for (Parameter& p : params) p.least_step = 1.0e-3f;
      obs = {{1, 0, 0, 1, 60.0f, 2.0f}, {1, 1, 0, 3, 30.0f, 1.5f, 1}, {0, 1, 2, 1, 12.0f, 1.0f},
             {2, 1, 1, 3, 8.0f, 1.0f, 3},  {1, 2, 3, 1, 3.0f, 0.5f}};
      Check();
    }
}

// A chiral mixture without domains: (1 - c) I+ + c I-, the moment's
// derivative mixed by the same fractions.
TEST_F(Tied_Integrated, ChiralMixtureOfAMoment) {
  moment = Moment_Double{};
  INTEGRATED_INTENSITY_SERVICES.magnetic = Domain_Service;
  PHASE_SETTINGS.Chiral_Fraction_On(1) = true;
  Phase_Slot(1, 1, 2.0f, 1.0f);
  Phase_Slot(2, Chiral_Fraction_Slot, 0.3f, 1.0f);
  moment.u_par = 3;
  Tie(3, &moment.u, 1.0f);
  for (Parameter& p : params) p.least_step = 1.0e-3f;
  obs = {{1, 0, 0, 1, 60.0f, 2.0f}, {1, 1, 0, 1, 30.0f, 1.5f}, {0, 1, 2, 1, 12.0f, 1.0f}};
  Check();
}

// Twin fractions: the scale with multiplier 2 and two fractions tied with 1
// and 0.5 (the third is 1 minus them).
TEST_F(Tied_Integrated, TwinFractions) {
  twins = true;
  INTEGRATED_INTENSITY_SERVICES.magnetic = Domain_Service;
  PHASE_SETTINGS.N_Domains(1) = 3;
  Phase_Slot(1, 1, 2.0f, 2.0f);
  Phase_Slot(2, SCALE_SLOT_TABLE[2], 0.5f, 1.0f);
  Phase_Slot(2, SCALE_SLOT_TABLE[3], 0.3f, 0.5f);
  for (Parameter& p : params) p.least_step = 1.0e-3f;
  obs = {{1, 0, 0, 1, 60.0f, 2.0f}, {1, 1, 0, 2, 30.0f, 1.5f}, {0, 1, 2, 3, 12.0f, 1.0f}, {2, 1, 1, 3, 8.0f, 1.0f}};
  Check();
}

}  // namespace
}  // namespace brovenix
