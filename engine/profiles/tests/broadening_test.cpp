// Harmonic sets, strain, size and shift models: the stated values of each
// model, and every derivative entry against finite differences of the
// model's own value.
#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/profiles/broadening_harmonics.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "runtime/console.h"

namespace brovenix::testing {
namespace {

// Evaluates the harmonic functions and the strain, size and shift routines directly, one
// reflection at a time, on five crystal phases and three patterns of different abscissa kinds. A
// test selects a model in the global phase settings, writes coefficients into the global parameter
// slots and then calls a thin wrapper that supplies the metric and Q, so settings and slots must
// be in place before each call. Derivative tests call once with a derivative array, then let a
// support helper vary the same slots through pointers while the value is recomputed.
constexpr int32_t CW = 1, TOF = 2, ED = 3;
constexpr int32_t Cubic = 1, Mono = 2, Hex = 3, Ortho = 4, Tetra = 5;
constexpr float Dtt1 = 12000.0f, StE1 = 30.0f, Lambda = 1.54056f;
// Expected unit factor of constant-wavelength strain: the tests take T as D0 times the model's
// form divided by Q^2.
constexpr float D0_CW = 1.8203743e-4f;

zorl::RealVec3 Vec(float x, float y, float z) {
  zorl::RealVec3 v{};
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

// The wrappers pass reflection number 1, which is why tests that need per-reflection data write to
// entry (1, CW) of the reflection arrays.
class Broadening : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    // Each pattern number is one above its abscissa kind: patterns 1, 2, 3 have kinds 0, 1, 2. The
    // third argument is the constant that scales widths and shifts for that kind.
    problem.arrays(20, 10, 5, 3).pattern(CW, 0, Lambda).pattern(TOF, 1, Dtt1).pattern(ED, 2, StE1);
    problem.phase(Cubic, {5.43f, 5.43f, 5.43f, 90, 90, 90}, 14)
        .phase(Mono, {5.1f, 6.2f, 7.3f, 90, 103.5f, 90}, 2)
        .phase(Hex, {3.2f, 3.2f, 5.1f, 90, 90, 120}, 12)
        .phase(Ortho, {4.1f, 5.7f, 6.3f, 90, 90, 90}, 3)
        .phase(Tetra, {4.1f, 4.1f, 6.3f, 90, 90, 90}, 5);
  }
  // Returns the address in the global store itself, so a write through it changes what the next
  // STRAIN, SIZE_BROADENING or PEAK_SHIFT call reads.
  static float* Par(int32_t ph, int32_t slot, int32_t n) { return &PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, slot, n); }
  // Distinct non-zero values in the count slots from first on.
  static void Fill(int32_t ph, int32_t first, int32_t count, int32_t n, float scale = 1.0f) {
    // Gives 0.3, 0.41, -0.52, 0.63, 0.74, -0.85 and so on. Distinct values with mixed signs expose
    // an entry stored under the wrong slot or a lost sign, which equal coefficients could hide.
    for (int32_t j = 0; j < count; ++j)
      *Par(ph, first + j, n) = scale * (0.3f + 0.11f * static_cast<float>(j)) * (j % 3 == 2 ? -1.0f : 1.0f);
  }
  static std::vector<float*> Slots(int32_t ph, int32_t first, int32_t count, int32_t n) {
    std::vector<float*> v;
    for (int32_t j = 0; j < count; ++j) v.push_back(Par(ph, first + j, n));
    return v;
  }
  // Turns the 1-based entry number into an array offset: first 1 and count 9 copy d[0] to d[8], in
  // the same order as the pointers from Slots.
  static std::vector<double> Entries(const Broadening_Derivs& d, int32_t first, int32_t count) {
    return {d.begin() + first - 1, d.begin() + first - 1 + count};
  }
  static float Q(int32_t ph, float h, float k, float l) { return Q_Of(Metric_Of(ph), h, k, l); }
  // With d left null no derivatives are requested, which is how the finite differences evaluate
  // the plain value.
  static float Strain(int32_t n, int32_t ph, float h, float k, float l, Broadening_Derivs* d = nullptr) {
    float t = 0;
    STRAIN(n, 1, h, k, l, ph, t, Q(ph, h, k, l), Metric_Of(ph), d);
    return t;
  }
  static float Size(int32_t n, int32_t ph, float h, float k, float l, Broadening_Derivs* d = nullptr) {
    float s = 0;
    SIZE_BROADENING(n, 1, 1, h, k, l, ph, s, Q(ph, h, k, l), Metric_Of(ph), d);
    return s;
  }
  // The argument a depends on the abscissa kind: the stated values pass tan(theta) for constant
  // wavelength and the d-spacing for time of flight.
  static float Shift(int32_t n, int32_t ph, float h, float k, float l, float a, Broadening_Derivs* d = nullptr) {
    float s = 0;
    PEAK_SHIFT(n, 1, 1, h, k, l, ph, a, s, Q(ph, h, k, l), Metric_Of(ph), d);
    return s;
  }
};

// Mixes general indices, negative ones and zeros, so terms odd in an index change sign and terms
// with a vanishing factor are covered too.
const std::array<std::array<float, 3>, 5> Reflections = {{{1, 2, 3}, {2, -1, 1}, {0, 0, 2}, {3, 1, 0}, {-2, 3, -4}}};

// ---------------------------------------------------------------------------
// Harmonic sets.

TEST(Broadening_Harmonics, StatedValues) {
  Harmonic_Values f{};
  // Along z every function with a factor x or y vanishes and P_l(1) = 1.
  ASSERT_EQ(Harmonic_Functions(Harmonic_Set::Tetragonal_Low, Vec(0, 0, 1), f), 8);
  // Compares the whole array although the function reports 8 values, so entries beyond the
  // reported count must be zero as well.
  EXPECT_EQ(f, (Harmonic_Values{1, 1, 1, 0, 0, 1, 0, 0, 0}));
  ASSERT_EQ(Harmonic_Functions(Harmonic_Set::Cubic_Low, Vec(0, 0, 1), f), 5);
  EXPECT_FLOAT_EQ(f[1], 1.0f);
  EXPECT_FLOAT_EQ(f[2], 0.5625f);
  EXPECT_FLOAT_EQ(f[3], 0.0f);
  ASSERT_EQ(Harmonic_Functions(Harmonic_Set::Orthorhombic, Vec(1, 0, 0), f), 6);
  // Along x the cosine to z is 0, so the pure Legendre terms are P_2(0) = -1/2 here and P_4(0) =
  // 3/8 = 0.375 in f[3].
  EXPECT_FLOAT_EQ(f[1], -0.5f);
  EXPECT_FLOAT_EQ(f[2], 1.0f);
  EXPECT_FLOAT_EQ(f[3], 0.375f);
  EXPECT_FLOAT_EQ(f[4], -0.77778f);
  EXPECT_FLOAT_EQ(f[5], 1.0f);
  EXPECT_EQ(Harmonic_Functions(Harmonic_Set::None, Vec(1, 0, 0), f), 0);
}

TEST(Broadening_Harmonics, SetsKeepTheSymmetryOfTheirClass) {
  // A unit vector with no zero component: 0.1296 + 0.2304 = 0.36, hence z = sqrt(0.64) = 0.8. On a
  // symmetry axis many functions vanish and a broken symmetry could go unnoticed.
  const float x = 0.36f, y = -0.48f, z = std::sqrt(1 - x * x - y * y);
  Harmonic_Values a{}, b{};
  for (auto set : {Harmonic_Set::Tetragonal_Low, Harmonic_Set::Tetragonal_High}) {
    Harmonic_Functions(set, Vec(x, y, z), a);
    // (x, y, z) to (-y, x, z) is a quarter turn about z, which must leave every function of the
    // tetragonal sets unchanged.
    Harmonic_Functions(set, Vec(-y, x, z), b);
    for (size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-5) << j;
  }
  const float c = 0.5f, s = std::sqrt(3.0f) / 2;
  for (auto set : {Harmonic_Set::Hexagonal_Low, Harmonic_Set::Hexagonal_High, Harmonic_Set::Trigonal_High}) {
    Harmonic_Functions(set, Vec(x, y, z), a);
    // 60 degrees about z for the hexagonal sets; -3m keeps a 120 degree turn.
    const float cc = set == Harmonic_Set::Trigonal_High ? -0.5f : c;
    // sin 120 = sin 60 = 0.8660, so both turns share the sine and differ in the sign of the cosine
    // alone.
    const float ss = set == Harmonic_Set::Trigonal_High ? s : s;
    Harmonic_Functions(set, Vec(cc * x - ss * y, ss * x + cc * y, z), b);
    for (size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-5) << j;
  }
  for (auto set : {Harmonic_Set::Cubic_Low, Harmonic_Set::Cubic_High}) {
    Harmonic_Functions(set, Vec(x, y, z), a);
    Harmonic_Functions(set, Vec(y, z, x), b);  // the three-fold axis along [111]
    for (size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-5) << j;
  }
}

TEST_F(Broadening, DirectionIsTheUnitScatteringVector) {
  const float q = Q(Hex, 1, 0, 0);
  const zorl::RealVec3 u = Broadening_Direction(1, 0, 0, q, PHASE_SETTINGS.PHASE_CELL(Hex));
  EXPECT_NEAR(u(1) * u(1) + u(2) * u(2) + u(3) * u(3), 1.0, 1e-5);
  // In the hexagonal cell c* is parallel to z, so (0 0 3) must give a third component of size 1
  // whatever its order. The absolute value accepts either sense of the axis.
  const zorl::RealVec3 w = Broadening_Direction(0, 0, 3, Q(Hex, 0, 0, 3), PHASE_SETTINGS.PHASE_CELL(Hex));
  EXPECT_NEAR(std::fabs(w(3)), 1.0, 1e-5);
}

// ---------------------------------------------------------------------------
// Strain.

TEST_F(Broadening, StrainStatedValues) {
  PHASE_SETTINGS.Str(Cubic) = 1;
  PHASE_SETTINGS.Strain_Model(Cubic) = 13;
  *Par(Cubic, profile_slot::Strain1, CW) = 1.0f;
  const float a = 5.43f;
  // With coefficient 1 and (1 0 0) the quartic form is 1 and Q = 1/a^2, so T = D0 / Q^2 = D0 a^4,
  // about 1.82e-4 * 869.4 = 0.158.
  EXPECT_NEAR(Strain(CW, Cubic, 1, 0, 0), D0_CW * a * a * a * a, 1e-6 * a * a * a * a);
  // The three abscissa kinds differ by their unit factor only.
  *Par(Cubic, profile_slot::Strain1, TOF) = 1.0f;
  *Par(Cubic, profile_slot::Strain1, ED) = 1.0f;
  // With the same coefficient 1 in all three patterns the quartic form and Q cancel in the ratios.
  // Time of flight over constant wavelength is 2.5e-9 * 12000^2 / D0 = 0.36 / D0, about 1978.
  const float cw = Strain(CW, Cubic, 1, 2, 3);
  EXPECT_NEAR(Strain(TOF, Cubic, 1, 2, 3) / cw, 2.5e-9 * Dtt1 * Dtt1 / D0_CW, 1e-5 * 2.5e-9 * Dtt1 * Dtt1 / D0_CW);
  EXPECT_NEAR(Strain(ED, Cubic, 1, 2, 3) / cw, 1e-8 * StE1 / D0_CW, 1e-5);
  // Family 1 with model 0 or -1 is the cell-parameter family, not zero.
  for (int32_t model : {0, -1}) {
    PHASE_SETTINGS.Strain_Model(Cubic) = model;
    EXPECT_GT(Strain(CW, Cubic, 1, 2, 3), 0.0f) << model;
  }
  // Family 0: model 2 leaves (0 k l) unbroadened; model 9 is not scaled.
  PHASE_SETTINGS.Str(Cubic) = 0;
  PHASE_SETTINGS.Strain_Model(Cubic) = 2;
  EXPECT_EQ(Strain(CW, Cubic, 0, 2, 3), 0.0f);
  PHASE_SETTINGS.Strain_Model(Cubic) = 9;
  // Leaves slot 1 at 1 and clears the next three, so model 9 must return exactly that coefficient
  // for any reflection, without the D0 factor or a division by Q^2.
  for (int32_t j = 2; j <= 4; ++j) *Par(Cubic, profile_slot::Strain1 + j - 1, CW) = 0.0f;
  EXPECT_FLOAT_EQ(Strain(CW, Cubic, 1, 2, 3), 1.0f);
  EXPECT_FLOAT_EQ(Strain(CW, Cubic, 4, 0, 0), 1.0f);
  for (int32_t model : {0, 12}) {
    PHASE_SETTINGS.Strain_Model(Cubic) = model;
    EXPECT_EQ(Strain(CW, Cubic, 1, 2, 3), 0.0f);
  }
  // Family 4 outside its models gives 0.
  PHASE_SETTINGS.Str(Cubic) = 4;
  for (int32_t model : {15, 0, -1}) {
    PHASE_SETTINGS.Strain_Model(Cubic) = model;
    Broadening_Derivs d{};
    // Starts from non-zero entries, so the zeros expected below prove that the call clears the
    // array even when the model gives no strain.
    d.fill(9.0f);
    EXPECT_EQ(Strain(CW, Cubic, 1, 2, 3, &d), 0.0f);
    for (float v : d) EXPECT_EQ(v, 0.0f);
  }
}

// The field count is the number of leading strain slots the model may use. For {1, 13, Cubic, 2}
// entries 1 and 2 are compared with differences and entries 3 to 21 must be zero.
struct Strain_Case {
  int32_t str, model, phase, count;
};

TEST_F(Broadening, EveryStrainDerivativeAgreesWithFiniteDifferences) {
  std::vector<Strain_Case> cases = {
      // quartic forms by Laue class
      {1, 1, Mono, 15}, {1, 2, Mono, 9}, {1, -2, Mono, 9}, {1, 3, Ortho, 6}, {1, 4, Tetra, 4}, {1, 5, Tetra, 4},
      {1, 6, Hex, 4}, {1, 7, Hex, 4}, {1, 9, Hex, 3}, {1, 12, Hex, 3}, {1, 13, Cubic, 2}, {1, 14, Cubic, 2},
      // special models
      {0, 1, Tetra, 1}, {0, 2, Ortho, 1}, {0, 3, Hex, 1}, {0, 4, Hex, 2}, {0, 5, Ortho, 3}, {0, 6, Ortho, 3},
      {0, 7, Hex, 1}, {0, 8, Hex, 3}, {0, 9, Cubic, 4}, {0, 10, Ortho, 6}, {0, 11, Mono, 8},
      // distributions of the cell parameters (hexagonal and monoclinic axes)
      {2, 0, Hex, 3}, {3, 0, Mono, 10}, {1, 0, Ortho, 10}};
  // spherical and cubic harmonics, every set
  for (int32_t model : {1, 2, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) cases.push_back({4, model, Hex, 9});
  for (int32_t model : {13, 14}) cases.push_back({4, model, Cubic, 5});
  PHASE_SETTINGS.STRAIN_DIR(1, Hex) = 1;
  PHASE_SETTINGS.STRAIN_DIR(2, Hex) = 1;
  // The fourth element holds the Q of the direction given by the first three. It must be set again
  // whenever the direction or the cell changes, or the angle to the reflection comes out wrong.
  PHASE_SETTINGS.STRAIN_DIR(4, Hex) = Q(Hex, 1, 1, 0);
  for (const Strain_Case& c : cases) {
    PHASE_SETTINGS.Str(c.phase) = c.str;
    PHASE_SETTINGS.Strain_Model(c.phase) = c.model;
    for (int32_t n : {CW, TOF}) {
      // In these families the leading slots are standard deviations of cell parameters, so they
      // are filled a hundred times smaller than the coefficients of the other models.
      const bool cell_family = c.str == 2 || c.str == 3 || (c.str == 1 && c.model == 0);
      Fill(c.phase, profile_slot::Strain1, 15, n, cell_family ? 0.01f : 1.0f);
      // Overwrites the filled values from slot 5 (monoclinic) or slot 3 on with 15 + 7j degrees:
      // slot 5 gets 50 and slot 10 gets 85. Between 0 and 90 neither sine nor cosine vanishes, so
      // the angles stay visible in the derivatives.
      if (cell_family)  // correlation angles in degrees
        for (int32_t j = (c.phase == Mono ? 5 : 3); j <= 10; ++j)
          *Par(c.phase, profile_slot::Strain1 + j - 1, n) = 15.0f + 7.0f * static_cast<float>(j);
      for (const auto& r : Reflections) {
        SCOPED_TRACE(::testing::Message() << "Str " << c.str << " model " << c.model << " pattern " << n << " hkl "
                                          << r[0] << " " << r[1] << " " << r[2]);
        Broadening_Derivs d{};
        const float t = Strain(n, c.phase, r[0], r[1], r[2], &d);
        EXPECT_TRUE(std::isfinite(t));
        for (int32_t j = c.count + 1; j <= 21; ++j) EXPECT_EQ(d[static_cast<size_t>(j - 1)], 0.0f) << j;
        // Reads the slots afresh at each call, so it follows the changes the difference helper
        // makes through the pointers from Slots. The analytic entries in d were taken before, at
        // the unchanged values.
        auto value = [&] { return static_cast<double>(Strain(n, c.phase, r[0], r[1], r[2])); };
        Expect_Derivatives_Agree("STRAIN", Store_Derivative_Mismatches(value, Slots(c.phase, profile_slot::Strain1, c.count, n),
                                                                       Entries(d, 1, c.count), {.rel_step = 1e-2, .atol = 1e-12}));
      }
    }
  }
}

// The cell-parameter family propagates sigma of each cell parameter through
// the derivative of Q with respect to it: with one sigma alone,
// T = D0 (sigma g)^2 / Q^2, and g must be dQ/d(parameter) (per degree for
// beta).
TEST_F(Broadening, CellParameterSensitivitiesAreTheDerivativesOfQ) {
  // par_slot is the position of the sigma among the strain slots, cell_index that of the parameter
  // among the six of the cell. They differ where symmetry drops parameters: monoclinic beta is
  // slot 4 but cell entry 5, hexagonal c is slot 2 but entry 3.
  struct Case {
    int32_t phase, par_slot, cell_index;
  };
  const Case cases[] = {{Mono, 1, 1}, {Mono, 2, 2}, {Mono, 3, 3}, {Mono, 4, 5}, {Hex, 1, 1}, {Hex, 2, 3}};
  for (const Case& c : cases) {
    PHASE_SETTINGS.Str(c.phase) = 2;
    // Clears sigmas and correlations left by the previous case, since the formula for g holds for
    // one sigma alone.
    for (int32_t j = 1; j <= 15; ++j) *Par(c.phase, profile_slot::Strain1 + j - 1, CW) = 0.0f;
    const float sigma = 0.02f;
    *Par(c.phase, profile_slot::Strain1 + c.par_slot - 1, CW) = sigma;
    for (const auto& r : Reflections) {
      SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " parameter " << c.cell_index << " hkl " << r[0]
                                        << " " << r[1] << " " << r[2]);
      const float q = Q(c.phase, r[0], r[1], r[2]);
      // Solves T = D0 (sigma g)^2 / Q^2 for g. The square loses the sign, so g is compared with
      // the absolute value of the difference quotient.
      const double g = std::sqrt(Strain(CW, c.phase, r[0], r[1], r[2]) * q * q / D0_CW) / sigma;
      // Q as a function of the one cell parameter (hexagonal: a and b move together).
      auto q_of = [&](const std::vector<double>& v) {
        std::array<float, 6> cell{};
        for (int32_t j = 1; j <= 6; ++j) cell[static_cast<size_t>(j - 1)] = PHASE_PATTERN_PARAMETERS.CELL_PAR(c.phase, j, CW);
        cell[static_cast<size_t>(c.cell_index - 1)] = static_cast<float>(v[0]);
        // Hexagonal symmetry ties b to a, so the difference must move both. Moving a alone would
        // miss the part of dQ/da that comes through b.
        if (c.phase == Hex && c.cell_index == 1) cell[1] = cell[0];
        zorl::CELL_TYPE moved;
        zorl::Cell_Metrics_Setup(Vec(cell[0], cell[1], cell[2]), Vec(cell[3], cell[4], cell[5]), moved);
        const zorl::RealMat3& gr = moved.GR;
        const double h = r[0], k = r[1], l = r[2];
        return gr(1, 1) * h * h + gr(2, 2) * k * k + gr(3, 3) * l * l + 2 * gr(2, 3) * k * l + 2 * gr(1, 3) * h * l +
               2 * gr(1, 2) * h * k;
      };
      const double x0 = PHASE_PATTERN_PARAMETERS.CELL_PAR(c.phase, c.cell_index, CW);
      // Central difference over 0.01 angstrom or degree on each side. The cell is held in single
      // precision, and a much smaller step would drown in its rounding.
      const double dq = (q_of({x0 + 1e-2}) - q_of({x0 - 1e-2})) / 2e-2;
      EXPECT_NEAR(g, std::fabs(dq), 3e-3 * std::fabs(dq) + 1e-6);
    }
  }
}

TEST_F(Broadening, TooManyReflectionsStopTheRun) {
  rt::ConsoleCapture console;
  float t = 0;
  // One reflection beyond the array limit must stop the run instead of being computed. The capture
  // is created before the call so that the message lands in it.
  const int status = Stop_Status([&] { STRAIN(CW, RUN_ARRAYS.MaxREFLX + 1, 1, 0, 0, Cubic, t, 1, Metric_Of(Cubic)); });
  EXPECT_EQ(status, 1);
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/strain_stop.txt");
  std::stringstream expected;
  // The console text is compared whole. A golden file that cannot be opened leaves the expected
  // text empty.
  expected << golden.rdbuf();
  EXPECT_EQ(console.out(), expected.str());
}

// ---------------------------------------------------------------------------
// Size.

TEST_F(Broadening, SizeClassesAndConditions) {
  // Width per unit coefficient at this wavelength, about 0.0562. Slot 1 holds 2, so a reflection
  // that meets the model's condition gets 2t, about 0.112.
  const float t = 0.036475625f * Lambda;
  *Par(Ortho, profile_slot::Size1, CW) = 2.0f;
  auto model = [](int32_t m) { PHASE_SETTINGS.Size_Model(Ortho) = m; };
  model(2);
  EXPECT_FLOAT_EQ(Size(CW, Ortho, 0, 0, 4), 2 * t);
  EXPECT_EQ(Size(CW, Ortho, 0, 1, 4), 0.0f);
  // Indices passed as reals near integers are rounded for the tests.
  EXPECT_FLOAT_EQ(Size(CW, Ortho, 0.0000001f, -0.0000001f, 2.0000001f), 2 * t);
  model(-14);
  EXPECT_EQ(Size(CW, Ortho, 1, 1, 1), 0.0f);
  EXPECT_EQ(Size(CW, Ortho, 2, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Size(CW, Ortho, 1, 1, 0), 2 * t);
  model(9);
  EXPECT_FLOAT_EQ(Size(CW, Ortho, 1.0000001f, 3, 0), 2 * t);
  EXPECT_EQ(Size(CW, Ortho, 2.0000001f, 3, 0), 0.0f);
  // These model numbers put no condition on (1 2 3) and give the full width, unlike model 0 below,
  // which gives none with the same coefficient.
  for (int32_t m : {25, -11, 40}) {
    model(m);
    EXPECT_FLOAT_EQ(Size(CW, Ortho, 1, 2, 3), 2 * t) << m;
  }
  model(0);
  EXPECT_EQ(Size(CW, Ortho, 1, 2, 3), 0.0f);
  // Satellites only.
  model(8);
  // The model 8 test looks at this entry of the reflection: a non-zero value marks a satellite,
  // and zero takes the broadening away again.
  REFLECTION_ARRAYS.IHKL(1, CW) = 2;
  EXPECT_FLOAT_EQ(Size(CW, Ortho, 1, 2, 3), 2 * t);
  REFLECTION_ARRAYS.IHKL(1, CW) = 0;
  EXPECT_EQ(Size(CW, Ortho, 1, 2, 3), 0.0f);
  // Platelets and needles along c*.
  auto& dir = PHASE_SETTINGS.SIZE_DIR;
  dir(3, Ortho) = 1;
  // Q of the direction (0 0 1) itself, to match the third index set above.
  dir(4, Ortho) = Q(Ortho, 0, 0, 1);
  model(1);
  EXPECT_NEAR(Size(CW, Ortho, 0, 0, 2), 2 * t, 1e-6);
  EXPECT_NEAR(Size(CW, Ortho, 1, 0, 0), 0, 1e-6);
  model(-1);
  // Looser than its neighbours because a sine obtained from a cosine near 1 magnifies rounding: an
  // error of 1e-7 in the squared cosine becomes sqrt(1e-7), about 3e-4.
  EXPECT_NEAR(Size(CW, Ortho, 0, 0, 2), 0, 2e-3);
  EXPECT_NEAR(Size(CW, Ortho, 1, 0, 0), 2 * t, 1e-6);
}

TEST_F(Broadening, SizeConditionsWithoutAModulusNeverDivide) {
  const float t = 0.036475625f * Lambda;
  PHASE_SETTINGS.Size_Model(Ortho) = -3;
  PHASE_SETTINGS.N_SIZE_COND(Ortho) = 3;
  auto& cr = PHASE_SETTINGS.SIZE_COND_REAL;
  auto& ci = PHASE_SETTINGS.SIZE_COND_INT;
  // Writes condition i as n1 h + n2 k + n3 l = n4 n + n5, with the five numbers in the real array
  // and the three index-sign restrictions in the integer one.
  auto condition = [&](int32_t i, std::array<float, 5> v, std::array<int32_t, 3> signs) {
    for (int32_t j = 1; j <= 5; ++j) cr(j, i, Ortho) = v[static_cast<size_t>(j - 1)];
    for (int32_t j = 1; j <= 3; ++j) ci(j, i, Ortho) = signs[static_cast<size_t>(j - 1)];
  };
  // 1: h - k = 0 with no modulus; 2: h - k = 3 with no modulus (never);
  // 3: l odd, for reflections with h > 0, k > 0, l > 0 only.
  condition(1, {1, -1, 0, 0, 0}, {0, 0, 0});
  condition(2, {1, -1, 0, 0, 3}, {0, 0, 0});
  condition(3, {0, 0, 1, 2, 1}, {1, 2, 3});
  for (int32_t j = 1; j <= 3; ++j) *Par(Ortho, profile_slot::Size1 + j - 1, CW) = static_cast<float>(j);
  struct Case {
    std::array<float, 3> hkl;
    float expected;
  };
  // The first condition that holds decides, and widths are not added: (2 2 1) meets both the first
  // and the third but gets 1t. (5 2 0) has h - k = 3, which the second never accepts. (4 1 3)
  // reaches the third and gets 3t, while k = -1 or an even l fails it.
  const Case cases[] = {{{2, 2, 1}, 1 * t}, {{5, 2, 0}, 0}, {{4, 1, 3}, 3 * t}, {{4, -1, 3}, 0}, {{4, 1, 2}, 0}};
  for (const Case& c : cases) {
    Broadening_Derivs d{};
    EXPECT_FLOAT_EQ(Size(CW, Ortho, c.hkl[0], c.hkl[1], c.hkl[2], &d), c.expected)
        << c.hkl[0] << c.hkl[1] << c.hkl[2];
  }
  // An empty condition at the end of the list shortens the conditions
  // examined: the third is no longer reached.
  condition(3, {0, 0, 0, 0, 0}, {0, 0, 0});
  // N_SIZE_COND is still 3. An empty condition reads 0 = 0 and would otherwise hold for any
  // reflection, giving 3t here.
  EXPECT_EQ(Size(CW, Ortho, 4, 1, 3), 0.0f);
  EXPECT_TRUE(Hkl_Condition_Holds(0, 0, 0));
  // Without a modulus v = n5 is not enough, and the next line shows that v = 0 fails too when n5
  // is not 0.
  EXPECT_FALSE(Hkl_Condition_Holds(3, 0, 3));
  EXPECT_FALSE(Hkl_Condition_Holds(0, 0, 2));
  EXPECT_TRUE(Hkl_Condition_Holds(0, 2, 2));
  // -7 = 3 * (-3) + 2, so negative combinations count as well.
  EXPECT_TRUE(Hkl_Condition_Holds(-7, 3, 2));
  // Every integer is a multiple of -1, but v - n5 does not fit in 32 bits here, nor does the
  // quotient INT32_MIN / -1, so the check needs wider arithmetic.
  EXPECT_TRUE(Hkl_Condition_Holds(INT32_MIN, -1, INT32_MAX));
}

TEST_F(Broadening, QuadraticSizeFormIsTheSameForStr3AndModel30) {
  Fill(Mono, profile_slot::Size1, 6, CW);
  PHASE_SETTINGS.Size_Model(Mono) = 30;
  const float by_model = Size(CW, Mono, 1, 2, 3);
  PHASE_SETTINGS.Str(Mono) = 3;
  // With Str 3 the quadratic form applies whatever the size model says, even for numbers that
  // select another model when Str is 0.
  for (int32_t m : {0, 1, 17}) {
    PHASE_SETTINGS.Size_Model(Mono) = m;
    EXPECT_FLOAT_EQ(Size(CW, Mono, 1, 2, 3), by_model) << m;
  }
}

TEST_F(Broadening, EverySizeDerivativeAgreesWithFiniteDifferences) {
  struct Case {
    int32_t model, phase, count;
  };
  std::vector<Case> cases = {{30, Mono, 6}, {1, Hex, 1}, {-1, Hex, 1}, {-12, Hex, 1}};
  // Models 15 to 22 run on the hexagonal phase except 17, which is given the cubic one.
  for (int32_t m = 15; m <= 22; ++m) cases.push_back({m, m == 17 ? Cubic : Hex, 9});
  PHASE_SETTINGS.SIZE_DIR(1, Hex) = 1;
  PHASE_SETTINGS.SIZE_DIR(3, Hex) = 1;
  PHASE_SETTINGS.SIZE_DIR(4, Hex) = Q(Hex, 1, 0, 1);
  for (const Case& c : cases) {
    PHASE_SETTINGS.Size_Model(c.phase) = c.model;
    for (int32_t n : {CW, TOF, ED}) {
      Fill(c.phase, profile_slot::Size1, 9, n);
      for (const auto& r : Reflections) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << " pattern " << n << " hkl " << r[0] << " " << r[1]
                                          << " " << r[2]);
        Broadening_Derivs d{};
        Size(n, c.phase, r[0], r[1], r[2], &d);
        auto value = [&] { return static_cast<double>(Size(n, c.phase, r[0], r[1], r[2])); };
        // All nine slots are varied even where the model uses fewer, so an unused slot must have a
        // zero entry and no effect on the width.
        Expect_Derivatives_Agree("SIZE", Store_Derivative_Mismatches(value, Slots(c.phase, profile_slot::Size1, 9, n),
                                                                     Entries(d, 1, 9), {.rel_step = 1e-2, .atol = 1e-12}));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Shifts.

TEST_F(Broadening, ShiftStatedValues) {
  PHASE_SETTINGS.ModS(Ortho) = 103;
  *Par(Ortho, profile_slot::Shift_Model1, CW) = 1.0f;
  *Par(Ortho, profile_slot::Shift_Model1, TOF) = 1.0f;
  const float q = Q(Ortho, 2, 1, 1), d2 = 1 / q, tan_theta = 0.4f;
  // The single coefficient multiplies h^2 = 4, giving 0.02 * 0.4 * d^2 * 4 with d^2 about 3.402,
  // or roughly 0.109.
  EXPECT_FLOAT_EQ(Shift(CW, Ortho, 2, 1, 1, tan_theta), 0.02f * tan_theta * d2 * 4);
  const float d = std::sqrt(d2);
  // Time of flight takes the opposite sign, half the factor and a scale of d times Dtt1, about
  // -3012 here.
  EXPECT_FLOAT_EQ(Shift(TOF, Ortho, 2, 1, 1, d), -0.01f * d2 * d * Dtt1 * 4);
  // Slots 1-3 and 7-12 for 103; all 21 for 101.
  Broadening_Derivs e{};
  // (2 1 3) has three different non-zero indices, so no term the model uses can vanish by accident
  // and a zero entry means an unused slot.
  Shift(CW, Ortho, 2, 1, 3, tan_theta, &e);
  for (int32_t j = 1; j <= 21; ++j) EXPECT_EQ(e[static_cast<size_t>(j - 1)] != 0, (j <= 3) || (j >= 7 && j <= 12)) << j;
  PHASE_SETTINGS.ModS(Ortho) = 101;
  Shift(CW, Ortho, 2, 1, 3, tan_theta, &e);
  for (int32_t j = 1; j <= 21; ++j) EXPECT_NE(e[static_cast<size_t>(j - 1)], 0.0f) << j;
  for (int32_t m : {115, -11, 0, 3}) {
    PHASE_SETTINGS.ModS(Ortho) = m;
    // The array still holds the 21 non-zero entries of model 101 on the first pass, so a model
    // outside the range must clear it as well as return 0.
    EXPECT_EQ(Shift(CW, Ortho, 2, 1, 3, tan_theta, &e), 0.0f);
    for (float v : e) EXPECT_EQ(v, 0.0f);
  }
  // Uniaxial along a*.
  *Par(Ortho, profile_slot::Shift1, CW) = 0.3f;
  PHASE_SETTINGS.SHIFT_DIR(1, Ortho) = 1;
  PHASE_SETTINGS.SHIFT_DIR(4, Ortho) = Q(Ortho, 1, 0, 0);
  PHASE_SETTINGS.ModS(Ortho) = 1;
  EXPECT_NEAR(Shift(CW, Ortho, 2, 0, 0, tan_theta), 0.3f, 1e-6);
  EXPECT_NEAR(Shift(CW, Ortho, 0, 1, 1, tan_theta), 0.0f, 1e-6);
  PHASE_SETTINGS.ModS(Ortho) = -1;
  EXPECT_NEAR(Shift(CW, Ortho, 2, 0, 0, tan_theta), 0.0f, 1e-3);
  EXPECT_NEAR(Shift(CW, Ortho, 0, 1, 1, tan_theta), 0.3f, 1e-6);
  // User coefficients of the reflection file.
  PHASE_SETTINGS.ModS(Ortho) = 2;
  REFLECTION_ARRAYS.FHASEN(1, CW) = 1.5f;
  // By Bragg's law sin^2(theta) = Q lambda^2 / 4, about 0.0685, so sqrt(w / (1 - w)) is tan(theta)
  // = 0.271 and the shift is about 0.122. The 0.4 passed as a does not enter.
  const float w = Q(Ortho, 1, 1, 1) * Lambda * Lambda / 4;
  EXPECT_NEAR(Shift(CW, Ortho, 1, 1, 1, tan_theta), 0.3f * std::sqrt(w / (1 - w)) * 1.5f, 1e-6);
}

TEST_F(Broadening, ShiftConditions) {
  PHASE_SETTINGS.ModS(Ortho) = -2;
  PHASE_SETTINGS.N_SHIFT_COND(Ortho) = 2;
  auto& c = PHASE_SETTINGS.SHIFT_COND;
  // The first condition reads h = 2n + 1, the second k = 0. (3 1 0) meets the first and takes 0.7;
  // (2 1 0) meets neither. (0 0 2) stays unshifted although its k is 0, because h = 0 ends the
  // search at the first.
  const int32_t first[] = {1, 0, 0, 2, 1}, second[] = {0, 1, 0, 0, 0};
  for (int32_t j = 1; j <= 5; ++j) {
    c(j, 1, Ortho) = first[j - 1];
    c(j, 2, Ortho) = second[j - 1];
  }
  *Par(Ortho, profile_slot::Shift_Model1, CW) = 0.7f;
  *Par(Ortho, profile_slot::Shift_Model1 + 1, CW) = 0.9f;
  const float tt = 0.3f;
  auto f = [&](float h, float k, float l) { return 0.02f * tt / Q(Ortho, h, k, l); };
  EXPECT_FLOAT_EQ(Shift(CW, Ortho, 3, 1, 0, tt), f(3, 1, 0) * 0.7f);
  EXPECT_EQ(Shift(CW, Ortho, 2, 1, 0, tt), 0.0f);
  // h = 0: v = 0 with n4 != n5 ends the search unshifted.
  EXPECT_EQ(Shift(CW, Ortho, 0, 0, 2, tt), 0.0f);
  // Second condition k = 0 with no modulus: holds only for v = 0, never
  // divides; reached with -3 models.
  PHASE_SETTINGS.ModS(Ortho) = -3;
  // Turns the first condition into h = 3n: h = 3 holds and h = 2 does not.
  c(4, 1, Ortho) = 3;
  c(5, 1, Ortho) = 0;
  EXPECT_EQ(Shift(CW, Ortho, 2, 1, 0, tt), 0.0f);  // v = 2 on the first, v = 1 on the second
  Broadening_Derivs d{};
  EXPECT_FLOAT_EQ(Shift(CW, Ortho, 3, 1, 0, tt, &d), f(3, 1, 0) * 0.7f);
  // The shift is linear in its coefficient, so the derivative is the bare factor 0.02 * 0.3 / Q,
  // about 0.0106 for (3 1 0).
  EXPECT_FLOAT_EQ(d[0], f(3, 1, 0));
}

TEST_F(Broadening, EveryShiftDerivativeAgreesWithFiniteDifferences) {
  struct Case {
    int32_t mods, phase;
  };
  std::vector<Case> cases = {{101, Mono}, {102, Mono}, {-102, Mono}, {103, Ortho}, {104, Tetra}, {105, Tetra},
                             {113, Cubic}, {114, Cubic}, {1, Hex}, {-1, Hex}, {2, Hex}};
  for (int32_t m = 106; m <= 112; ++m) cases.push_back({m, Hex});
  PHASE_SETTINGS.SHIFT_DIR(1, Hex) = 1;
  PHASE_SETTINGS.SHIFT_DIR(4, Hex) = Q(Hex, 1, 0, 0);
  REFLECTION_ARRAYS.FHASEN(1, CW) = 0.8f;
  for (const Case& c : cases) {
    PHASE_SETTINGS.ModS(c.phase) = c.mods;
    for (int32_t n : {CW, TOF, ED}) {
      Fill(c.phase, profile_slot::Shift_Model1, 21, n);
      *Par(c.phase, profile_slot::Shift1, n) = 0.4f;
      for (const auto& r : Reflections) {
        SCOPED_TRACE(::testing::Message() << "ModS " << c.mods << " pattern " << n << " hkl " << r[0] << " " << r[1]
                                          << " " << r[2]);
        // A plausible tan(theta) or d-spacing, the same for all reflections. PEAK_SHIFT receives
        // it as an argument, so it need not belong to the reflection.
        const float a = n == CW ? 0.35f : 1.7f;
        Broadening_Derivs d{};
        Shift(n, c.phase, r[0], r[1], r[2], a, &d);
        auto value = [&] { return static_cast<double>(Shift(n, c.phase, r[0], r[1], r[2], a)); };
        // These models have one coefficient, kept in Shift1 with its derivative in entry 1. The
        // others use the 21 slots from Shift_Model1, all of them compared so that unused ones must
        // come out as zero.
        const bool single = c.mods == 1 || c.mods == -1 || c.mods == 2;
        const int32_t first = single ? profile_slot::Shift1 : profile_slot::Shift_Model1;
        const int32_t count = single ? 1 : 21;
        Expect_Derivatives_Agree("PEAK_SHIFT", Store_Derivative_Mismatches(value, Slots(c.phase, first, count, n),
                                                                           Entries(d, 1, count), {.rel_step = 1e-2, .atol = 1e-9}));
      }
    }
  }
}

}  // namespace
}  // namespace brovenix::testing
