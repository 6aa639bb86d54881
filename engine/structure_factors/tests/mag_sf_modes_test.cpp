// Structure factor of a phase described by symmetry modes (Jbt -6): the
// moments, positions and occupancies the modes make, checked against a
// magnetic interaction vector worked out by hand in Cartesian axes; which
// parts a reflection gets; every derivative (amplitudes of the three kinds,
// atom slots, spherical moments, with and without domains) against central
// differences; the annealing form and the member selection.
#include <cmath>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/magnetic_structure_factor.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t Pat = 1, Ph = 1, Refl = 1;
constexpr double Deg = 0.017453292519943295;
// A monoclinic cell: the metric and the projection on H both matter.
constexpr std::array<float, 6> Cell = {4.0f, 5.0f, 6.0f, 90.0f, 104.0f, 90.0f};

using IMat = std::array<std::array<int, 3>, 3>;
struct Op {
  IMat r;
  std::array<float, 3> t;
  IMat m;  // the matrix acting on moments, time reversal included
};

// P2_1'/c': x,y,z; -x,y+1/2,-z+1/2'; -x,-y,-z'; x,-y+1/2,z+1/2.
// P2_1/c with every operator unprimed: the moments keep the inversion, so a
// centric treatment still sees them.
const std::vector<Op> P21c = {
    {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5f, 0.5f}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
    {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0.5f, 0.5f}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
};
const std::vector<Op> P21c_Primed = {
    {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5f, 0.5f}, {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
    {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
    {{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0.5f, 0.5f}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
};

class Mode_Phase : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    MAGNETIC_MOMENT_TABLES.reset();
    MODE_POSITION_TABLES.reset();
    problem.arrays(40, 5, 40, 3).pattern(Pat, 0, 2.4f).phase(Ph, Cell, 3);
    PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
    ps.Jbt(Ph) = -6;
    ps.Nat(Ph) = 2;
    ps.SF_FACTOR(Ph) = 1.0f;
    ps.SF_FACTOR_SQ(Ph) = 1;
    Group(P21c_Primed);
    const zorl::CELL_TYPE& cell = ps.PHASE_CELL(Ph);
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t c = 1; c <= 3; ++c) ps.CART_TO_CRYST(i, c, Ph) = cell.Orth_Cr_cel(i, c);
    const float x[2][3] = {{0.11f, 0.23f, 0.31f}, {0.62f, 0.07f, 0.84f}};
    for (int32_t a = 1; a <= 2; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(a == 1 ? "Fe1" : "Fe2", 6);
      ATOM_ARRAYS.Typ(a) = "MFE3";
      ATOM_ARRAYS.N_t(a) = 1;
      ATOM_ARRAYS.ATOM_PAR(a, 4) = 0.4f;
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 1.0f;
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = x[a - 1][c - 1];
    }
    PHASE_PATTERN_PARAMETERS.Jtyp(Ph, Pat) = 1;
    SET_SCATT_SPECIES(Pat, Ph, 2, 0, 3, 1);
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    MAGNETIC_MOMENT_TABLES.reset();
    MODE_POSITION_TABLES.reset();
    for (auto* t : {&PHASE_SETTINGS.VECTOR_MODES, &PHASE_SETTINGS.MAG_VECTOR_MODES})
      if (t->allocated()) t->deallocate();
    if (PHASE_SETTINGS.SCALAR_MODES.allocated()) PHASE_SETTINGS.SCALAR_MODES.deallocate();
    Profile_Test::TearDown();
  }
  static void Group(const std::vector<Op>& ops) {
    zorl::MAGNETIC_SPACE_GROUP_TYPE& g = PHASE_SETTINGS.PHASE_MAG_GROUP(Ph);
    const int32_t n = static_cast<int32_t>(ops.size());
    g.Multiplicity = n;
    g.Ops.allocate(n);
    g.MOps.allocate(n);
    for (int32_t k = 1; k <= n; ++k) {
      const Op& o = ops[static_cast<size_t>(k - 1)];
      for (int32_t i = 1; i <= 3; ++i) {
        g.Ops(k).Translation(i) = o.t[static_cast<size_t>(i - 1)];
        for (int32_t c = 1; c <= 3; ++c) {
          g.Ops(k).Rotation(i, c) = o.r[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)];
          g.MOps(k).Rotation(i, c) = o.m[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)];
        }
      }
    }
  }
  // The mode blocks: V_MODES, M_MODES and O_MODES records (amplitude number
  // within its block, atom, coefficient, vector or occupancy change) and the
  // amplitude counts of the three kinds.
  struct Vector_Line {
    int32_t nm;
    const char* atom;
    float coeff;
    std::array<float, 3> v;
  };
  struct Scalar_Line {
    int32_t nm;
    const char* atom;
    float occ;
  };
  static void Modes(const std::vector<Vector_Line>& v, const std::vector<Vector_Line>& m,
                    const std::vector<Scalar_Line>& o, int32_t na, int32_t nm, int32_t no) {
    PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
    auto fill = [](rt::Array<Vector_Mode_Record, 2>& table, rt::FixedArray<int32_t, Phase_Dim>& count,
                   const std::vector<Vector_Line>& lines) {
      table.allocate(std::max<int32_t>(1, static_cast<int32_t>(lines.size())), 2);
      count(Ph) = static_cast<int32_t>(lines.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        Vector_Mode_Record& r = table(static_cast<int32_t>(i + 1), Ph);
        r.Nm = lines[i].nm;
        r.Atm = rt::fit(lines[i].atom, 6);
        r.Coeff = lines[i].coeff;
        for (int32_t c = 1; c <= 3; ++c) r.Vector(c) = lines[i].v[static_cast<size_t>(c - 1)];
      }
    };
    fill(ps.VECTOR_MODES, ps.N_vector_modes, v);
    fill(ps.MAG_VECTOR_MODES, ps.N_mag_vector_modes, m);
    ps.SCALAR_MODES.allocate(std::max<int32_t>(1, static_cast<int32_t>(o.size())), 2);
    ps.N_scalar_modes(Ph) = static_cast<int32_t>(o.size());
    for (size_t i = 0; i < o.size(); ++i) {
      Scalar_Mode_Record& r = ps.SCALAR_MODES(static_cast<int32_t>(i + 1), Ph);
      r.Nm = o[i].nm;
      r.Atm = rt::fit(o[i].atom, 6);
      r.Occ_funct = o[i].occ;
    }
    ps.Has_Occupational_Modes(Ph) = !o.empty();
    ps.N_amplitudes(Ph) = na;
    ps.N_mag_amplitudes(Ph) = nm;
    ps.N_occ_amplitudes(Ph) = no;
    ps.Furth(Ph) = na + nm + no;
  }
  static float S2(const std::array<float, 3>& h) { return Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f; }
  // Both results of reflection h with IHKL ihkl, from freshly prepared modes.
  static std::pair<float, float> Parts(const std::array<float, 3>& h, int32_t ihkl, const Mag_SF_Options& opt = {},
                                       int32_t cen = 1) {
    REFLECTION_ARRAYS.IHKL(Refl, Pat) = ihkl;
    PHASE_SETTINGS.ModesApplied(Ph) = 0;
    PHASE_SETTINGS.MomentsReady(Ph) = 0;
    float nuc = -1, mag = -1;
    MAG_SF_MODES(Pat, Refl, Ph, PHASE_SETTINGS.Nat(Ph), 0, cen, h, S2(h), nuc, mag, opt);
    return {nuc, mag};
  }
  // 0.269542 exp(-Biso s2) <j0>(s) of MFE3 from the library's own table.
  static double Amplitude(double s2, double biso) {
    const int32_t r = zorl::Magnetic_J0_Index("MFE3");
    const auto& c = *zorl::Magnetic_J0_Table(r).Coeff;
    const double j0 = c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2) + c(7);
    return 0.269542 * std::exp(-biso * s2) * j0;
  }
};

using V3 = std::array<double, 3>;
V3 Cross(const V3& u, const V3& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double Dot(const V3& u, const V3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// One magnetic atom (Fe1) in P-1' with Rx = 0.5 and two records of one
// magnetic mode; a displacive and an occupational mode on it too. The two
// images carry mu and -mu at x and -x, so F_M = 2 i p mu sin(2 pi H.x): the
// squared interaction vector is 4 p^2 sin^2 |mu_perp|^2, worked out here with
// Cartesian cell and reciprocal vectors built from the cell constants.
TEST_F(Mode_Phase, MomentsFromModesGiveTheHandDerivedInteractionVector) {
  Group({P21c_Primed[0], P21c_Primed[2]});
  PHASE_SETTINGS.Nat(Ph) = 1;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 0.5f;
  Modes({{1, "Fe1", 2.0f, {0.01f, 0.0f, -0.02f}}},
        {{1, "Fe1", 1.0f, {0.1f, 0.2f, -0.05f}}, {1, "Fe1", 0.5f, {0.0f, 0.1f, 0.0f}}, {1, "Fe2", 1.0f, {9, 9, 9}}},
        {{1, "Fe1", -0.2f}}, 1, 1, 1);
  const float ad = 0.6f, am = 2.0f, ao = 0.75f;
  PHASE_SETTINGS.Mode_Amplitude(1, Ph) = ad;
  PHASE_SETTINGS.Mode_Amplitude(2, Ph) = am;
  PHASE_SETTINGS.Mode_Amplitude(3, Ph) = ao;
  for (const bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "reference cell 8 10 12" : "the cell's own lengths");
    PHASE_SETTINGS.Reference_Cell_Given(Ph) = reference;
    for (int32_t i = 1; i <= 3; ++i) PHASE_SETTINGS.Reference_Cell(i, Ph) = 2.0f * Cell[static_cast<size_t>(i - 1)];
    const double f = reference ? 2.0 : 1.0;
    // mu = (Rx, Ry, Rz) + A L Coeff M, both records adding.
    const V3 mu = {0.5 + am * f * 4.0 * 0.1, am * f * 5.0 * (0.2 + 0.5 * 0.1), am * f * 6.0 * -0.05};
    const V3 x = {0.11 + ad * 2.0 * 0.01, 0.23, 0.31 + ad * 2.0 * -0.02};
    const double occ = 1.0 - ao * 0.2;
    // Cell vectors: a along x, b along y, c in the xz plane (beta between a and c).
    const double beta = Cell[4] * Deg;
    const V3 av = {4.0, 0, 0}, bv = {0, 5.0, 0}, cv = {6.0 * std::cos(beta), 0, 6.0 * std::sin(beta)};
    const double vol = Dot(av, Cross(bv, cv));
    const V3 as = Cross(bv, cv), bs = Cross(cv, av), cs = Cross(av, bv);
    for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, 2, -1}, {0, 1, 3}}) {
      SCOPED_TRACE(::testing::Message() << h[0] << " " << h[1] << " " << h[2]);
      V3 q{}, m{};
      for (size_t i = 0; i < 3; ++i) {
        q[i] = (h[0] * as[i] + h[1] * bs[i] + h[2] * cs[i]) / vol;
        m[i] = mu[0] * av[i] / 4.0 + mu[1] * bv[i] / 5.0 + mu[2] * cv[i] / 6.0;  // along unit axis vectors
      }
      const double s2 = Dot(q, q) / 4.0;
      const double mq = Dot(m, q) / Dot(q, q);
      V3 perp{};
      for (size_t i = 0; i < 3; ++i) perp[i] = m[i] - mq * q[i];
      const double phase = 2 * M_PI * (h[0] * x[0] + h[1] * x[1] + h[2] * x[2]);
      const double p = occ * Amplitude(s2, 0.4);
      const double expected = 4 * p * p * std::pow(std::sin(phase), 2) * Dot(perp, perp);
      ASSERT_NEAR(S2(h), s2, 1e-6 * s2);
      const auto [nuc, mag] = Parts(h, 2);
      EXPECT_NEAR(mag, expected, 2e-5 * expected + 1e-7);
      // The nuclear part of the same pass: 2 b occ T cos(phase).
      const double b = SCATT_TABLES.DFP(1, Pat) * occ * std::exp(-0.4 * s2) * 2 * std::cos(phase);
      EXPECT_NEAR(nuc, b * b, 2e-5 * b * b + 1e-7);
      // Mhv: N (Re, Im) per axis; F_M is imaginary here.
      for (int32_t c = 1; c <= 3; ++c) {
        EXPECT_NEAR(Mhv_Value(2 * c - 1, Refl, Pat), 0.0, 1e-5);
        const double im = 2 * p * mu[static_cast<size_t>(c - 1)] * std::sin(phase);
        EXPECT_NEAR(Mhv_Value(2 * c, Refl, Pat), im, 1e-5 * std::fabs(im) + 1e-6) << c;
      }
    }
  }
}

// Which parts a reflection gets, by IHKL and MAG_ONLY; the stored vector is
// cleared for a nuclear reflection and ASFA kept for a magnetic one.
TEST_F(Mode_Phase, PartsFollowIhklAndMagOnly) {
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 1.5f;
  ATOM_ARRAYS.ATOM_PAR(2, 8) = -2.0f;
  Modes({}, {}, {}, 0, 0, 0);
  const std::array<float, 3> h = {1, 1, 1};
  const auto [nuc2, mag2] = Parts(h, 2);
  ASSERT_GT(nuc2, 0.0f);
  ASSERT_GT(mag2, 0.0f);
  const float asfa = REFLECTION_ARRAYS.ASFA(Refl, Pat);
  EXPECT_EQ(Parts(h, 0), std::make_pair(nuc2, 0.0f));
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(Mhv_Value(i, Refl, Pat), 0.0f) << i;
  REFLECTION_ARRAYS.ASFA(Refl, Pat) = 7.0f;
  EXPECT_EQ(Parts(h, 1), std::make_pair(0.0f, mag2));
  EXPECT_EQ(REFLECTION_ARRAYS.ASFA(Refl, Pat), 7.0f);
  REFLECTION_ARRAYS.ASFA(Refl, Pat) = asfa;
  PHASE_SETTINGS.MAG_ONLY(Ph) = true;
  EXPECT_EQ(Parts(h, 2), std::make_pair(0.0f, mag2));
}

// The phase used in the derivative tests: Fe1 in component form moved by
// displacive mode 1, its moment built by magnetic modes 1 (two records) and
// 2; Fe2 spherical (MagPh 2, so the magnetic record naming it is ignored),
// moved by modes 1 and 2 and its occupancy changed by occupational mode 1.
class Mode_Derivatives : public Mode_Phase {
 protected:
  void SetUp() override {
    Mode_Phase::SetUp();
    ATOM_ARRAYS.ATOM_PAR(1, 6) = 0.3f;
    ATOM_ARRAYS.ATOM_PAR(1, 8) = -0.4f;
    ATOM_ARRAYS.ATOM_PAR(2, 6) = 2.2f;   // Rm
    ATOM_ARRAYS.ATOM_PAR(2, 7) = 35.0f;  // Rphi
    ATOM_ARRAYS.ATOM_PAR(2, 8) = 70.0f;  // Rtheta
    ATOM_ARRAYS.ATOM_PAR(2, 12) = 2.0f;
    ATOM_ARRAYS.ATOM_PAR(2, 5) = 0.9f;
    Modes({{1, "Fe1", 1.0f, {0.02f, -0.01f, 0.03f}}, {1, "Fe2", 1.0f, {0.0f, 0.03f, 0.01f}},
           {2, "Fe2", 0.7f, {0.0f, 0.02f, -0.02f}}},
          {{1, "Fe1", 1.0f, {0.1f, 0.2f, 0.0f}}, {1, "Fe1", 0.5f, {0.05f, 0.0f, 0.0f}},
           {2, "Fe1", 1.0f, {-0.12f, 0.05f, 0.0f}}, {2, "Fe2", 1.0f, {1, 1, 1}}},
          {{1, "Fe2", -0.3f}}, 2, 2, 1);
    const float amp[5] = {0.8f, -0.5f, 1.6f, 0.9f, 0.4f};
    // Displacive, magnetic and occupational amplitudes tied with 0.5 or -0.5: each
    // takes multiplier x derivative, not its sign only.
    const float mult[5] = {0.5f, -1, 0.5f, -1, -0.5f};
    for (int32_t m = 1; m <= 5; ++m) {
      PHASE_SETTINGS.Mode_Amplitude(m, Ph) = amp[m - 1];
      PHASE_SETTINGS.Mode_Amplitude_Code(m, Ph) = m;
      PHASE_SETTINGS.Mode_Amplitude_Mult(m, Ph) = mult[m - 1];
      params.push_back(&PHASE_SETTINGS.Mode_Amplitude(m, Ph));
    }
    // Atom slots refined by themselves, none of them moved by a mode: Fe1
    // Biso, Fe2 x, Fe2 Rm (multiplier 0.5) Rphi Rtheta, Fe1 Rz (multiplier -1).
    const std::array<std::pair<int32_t, int32_t>, 6> slots = {{{1, 4}, {2, 1}, {2, 6}, {2, 7}, {2, 8}, {1, 8}}};
    int32_t n = 5;
    for (const auto& [a, slot] : slots) {
      ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
      ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = a == 1 && slot == 8 ? -1.0f : a == 2 && slot == 6 ? 0.5f : 1.0f;
      params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, slot));
    }
    RUN_ARRAYS.N_Refined = n;
  }
  // DERIV holds each value's derivative times its multiplier.
  std::vector<double> Analytic() const {
    std::vector<double> ana;
    const float mult[11] = {0.5f, -1, 0.5f, -1, -0.5f, 1, 1, 0.5f, 1, 1, -1};
    for (int32_t p = 1; p <= RUN_ARRAYS.N_Refined; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p) / mult[p - 1]);
    return ana;
  }
  std::vector<float*> params;
};

TEST_F(Mode_Derivatives, AgreeWithCentralDifferences) {
  struct Case {
    const char* name;
    Mag_SF_Options opt;
    int32_t cen = 1;
    const std::vector<Op>* group = &P21c_Primed;
  };
  Mag_SF_Options turned, on_indices;
  turned.domain_matrix = std::array<int32_t, 9>{0, 0, 1, 0, -1, 0, 1, 0, 0};
  turned.domain_translation = std::array<float, 3>{0.1f, 0.0f, 0.25f};
  turned.mode = 'N';
  on_indices = turned;
  on_indices.mode = 'T';
  on_indices.domain_translation.reset();
  Mag_SF_Options moved_only, turned_only;
  moved_only.domain_translation = turned.domain_translation;
  turned_only = turned;
  turned_only.domain_translation.reset();
  const std::vector<Case> cases = {{"no domain, acentric", {}, 1},
                                   {"no domain, centric treatment", {}, 2, &P21c},
                                   {"domain turning the moments and moving the atoms", turned, 1},
                                   {"domain turning the moments", turned_only, 1},
                                   {"translation alone", moved_only, 1},
                                   {"domain acting on the indices", on_indices, 1}};
  for (const Case& c : cases) {
    Group(*c.group);
    int32_t magnetic = 0;  // reflections of the case with a magnetic part
    for (const std::array<float, 3>& h :
         std::vector<std::array<float, 3>>{{1, 0, 0}, {1, 2, -1}, {0.5f, 1, 1.5f}, {2, 1, 1}, {1, 3, 2}}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", H " << h[0] << " " << h[1] << " " << h[2]);
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      const auto [nuc, mag] = Parts(h, 2, c.opt, c.cen);
      ASSERT_GT(nuc, 0.0f);
      if (mag > 1e-3f) ++magnetic;
      const std::vector<double> ana = Analytic();
      EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(RUN_ARRAYS.N_Refined + 1), 0.0f);
      auto value = [&] {
        return Without_Derivatives([&] {
          const auto [n, m] = Parts(h, 2, c.opt, c.cen);
          return static_cast<double>(n) + m;
        });
      };
      // Amplitudes move positions by a few hundredths: a larger step keeps the
      // rounding of the single-precision coordinates out of the difference.
      const std::vector<float*> amps(params.begin(), params.begin() + 5), slots(params.begin() + 5, params.end());
      Expect_Derivatives_Agree("MAG_SF_MODES amplitudes",
                               Store_Derivative_Mismatches(value, amps, {ana.begin(), ana.begin() + 5},
                                                           {.rel_step = 1e-2, .abs_step = 1e-2, .rtol = 3e-3, .atol = 1e-3}));
      Expect_Derivatives_Agree("MAG_SF_MODES atom slots",
                               Store_Derivative_Mismatches(value, slots, {ana.begin() + 5, ana.end()},
                                                           {.rel_step = 1e-3, .abs_step = 1e-3, .rtol = 3e-3, .atol = 1e-3}));
    }
    EXPECT_GE(magnetic, 2) << c.name;
  }
}

// An amplitude with code 0 moves the atoms but receives nothing; a value
// refined by itself passes nothing on; no derivative for a search job.
TEST_F(Mode_Derivatives, OnlyRefinedAmplitudesOfUnrefinedValuesReceive) {
  const std::array<float, 3> h = {1, 2, -1};
  PHASE_SETTINGS.Mode_Amplitude_Code(3, Ph) = 0;  // magnetic mode 1
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  Parts(h, 2);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(3), 0.0f);
  EXPECT_NE(REFINED_PARAMETER_ARRAYS.DERIV(4), 0.0f);
  // Fe1 x, y, z and its moment refined by themselves: modes 1 and 4 lose Fe1's share.
  const float d1 = REFINED_PARAMETER_ARRAYS.DERIV(1);
  for (int32_t slot : {1, 2, 3, 6, 7}) ATOM_ARRAYS.ATOM_NUM(1, slot) = 12;
  ATOM_ARRAYS.ATOM_NUM(1, 8) = 12;
  RUN_ARRAYS.N_Refined = 12;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  Parts(h, 2);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(4), 0.0f);  // magnetic mode 2 acts only on Fe1
  EXPECT_NE(REFINED_PARAMETER_ARRAYS.DERIV(1), d1);    // Fe2's share of mode 1 is left
  PATTERN_SETTINGS.Cry = 3;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  Parts(h, 2);
  for (int32_t p = 1; p <= 12; ++p) EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(p), 0.0f) << p;
}

// The annealing form reads the amplitudes from the phase slots and the form
// factors from the table of scattering terms: with the table holding the
// values the least-squares form computes, the results agree; nothing is
// differentiated.
TEST_F(Mode_Derivatives, AnnealingFormAgreesThroughItsTable) {
  const std::array<float, 3> h = {1, 2, -1};
  const float s2 = S2(h);
  const auto [nuc, mag] = Parts(h, 2);
  const int32_t pos = 3;  // the block starts at reflection 3: rows (3 - 1) * 2 + atom
  for (int32_t a = 1; a <= 2; ++a) {
    POINT_ARRAYS.SF_TERMS(4 + a, 1) = SCATT_TABLES.DFP(1, Pat);
    const int32_t r = zorl::Magnetic_J0_Index("MFE3");
    const auto& c = *zorl::Magnetic_J0_Table(r).Coeff;
    POINT_ARRAYS.SF_TERMS(4 + a, 2) =
        static_cast<float>(c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2) + c(7));
  }
  for (int32_t m = 1; m <= 5; ++m) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 97 + m, 1) = PHASE_SETTINGS.Mode_Amplitude(m, Ph);
    PHASE_SETTINGS.Mode_Amplitude(m, Ph) = 0.0f;  // overwritten from the slots
  }
  PHASE_SETTINGS.ModesApplied(Ph) = 0;
  PHASE_SETTINGS.MomentsReady(Ph) = 0;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  float n_sa = -1, m_sa = -1;
  MAG_SF_MODES_SA(Pat, pos, Refl, Ph, 2, 0, 1, h, s2, n_sa, m_sa);
  EXPECT_NEAR(n_sa, nuc, 1e-5 * nuc);
  EXPECT_NEAR(m_sa, mag, 1e-5 * mag);
  for (int32_t p = 1; p <= RUN_ARRAYS.N_Refined; ++p) EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(p), 0.0f) << p;
  // A row outside the table stops the run.
  EXPECT_NE(Stop_Status([&] { MAG_SF_MODES_SA(Pat, 100, Refl, Ph, 2, 0, 1, h, s2, n_sa, m_sa); }), -1);
}

// The member selection gives the profile the sum of both parts and keeps the
// magnetic part in FMAG.
TEST_F(Mode_Derivatives, SelectionReturnsTheSumAndKeepsTheMagneticPart) {
  const std::array<float, 3> h = {1, 2, -1};
  RUN_ARRAYS.N_Refined = 0;
  const auto [nuc, mag] = Parts(h, 2);
  PHASE_SETTINGS.ModesApplied(Ph) = 0;
  PHASE_SETTINGS.MomentsReady(Ph) = 0;
  float f = -1;
  Magnetic_Structure_Factor(Pat, Refl, Ph, 4, 2, 0, 1, h, S2(h), f);
  EXPECT_FLOAT_EQ(f, nuc + mag);
  EXPECT_EQ(REFLECTION_ARRAYS.FMAG(Refl, Pat), mag);
}

}  // namespace
}  // namespace brovenix::testing
