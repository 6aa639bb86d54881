// Nuclear structure factor against direct summation in python3-cctbx
// (reference written by scripts/references/make-structure-factor-reference with the
// engine's own coefficients), its derivatives against finite differences,
// and the edge cases of the sum.
#include <bit>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/object_form_factors.h"
#include "runtime/console.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t Pat = 1, Ph = 1, Refl = 1;

// Occ is the engine's: the site multiplicity over the general one.
struct Atom {
  std::string label, typ;
  std::array<float, 3> xyz;
  float biso;
  std::array<float, 6> beta;
  float occ = 1.0f;
};

class Structure_Factor : public Profile_Test {
 protected:
  // The pseudo-Voigt mode's routine in place of NUC_SF.
  static inline bool pv_path = false;
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Reset_Object_Cache();
    problem.arrays(10, 5, 40, 3).pattern(Pat, 0, 1.5406f);
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Reset_Object_Cache();
    pv_path = false;
    Profile_Test::TearDown();
  }
  // Phase 1 of the given group and cell with its atoms; species set up for a
  // pattern of job type jtyp (X-ray column 3, Cu K-alpha).
  static void Crystal(const std::string& group, const std::array<float, 6>& cell, int32_t laue,
                      const std::vector<Atom>& atoms, int32_t jtyp) {
    Small_Problem().phase(Ph, cell, laue);
    PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
    zorl::Set_SpaceGroup(group, ps.PHASE_SPG(Ph));
    const zorl::SPACE_GROUP_TYPE& g = ps.PHASE_SPG(Ph);
    ps.Nsym(Ph) = g.Num_Reduced_Ops;
    ps.Cen(Ph) = g.Centre_Code == 2 ? 2 : 1;
    ps.SF_FACTOR(Ph) = static_cast<float>(ps.Cen(Ph) * g.Num_Lattice_Points);
    ps.SF_FACTOR_SQ(Ph) = ps.Cen(Ph) * g.Num_Lattice_Points * ps.Cen(Ph) * g.Num_Lattice_Points;
    ps.Nat(Ph) = static_cast<int32_t>(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
      const int32_t a = static_cast<int32_t>(i) + 1;
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(atoms[i].label, 6);
      ATOM_ARRAYS.Typ(a) = rt::fit(atoms[i].typ, 4);
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = atoms[i].xyz[static_cast<size_t>(c - 1)];
      ATOM_ARRAYS.ATOM_PAR(a, 4) = atoms[i].biso;
      ATOM_ARRAYS.ATOM_PAR(a, 5) = atoms[i].occ;
      for (int32_t m = 0; m < 6; ++m) ATOM_ARRAYS.ATOM_PAR(a, 13 + m) = atoms[i].beta[static_cast<size_t>(m)];
      ATOM_ARRAYS.N_t(a) = 2;
    }
    PHASE_PATTERN_PARAMETERS.Jtyp(Ph, Pat) = jtyp;
    SET_SCATT_SPECIES(Pat, Ph, ps.Nat(Ph), 0, 3, jtyp);
  }
  static float Intensity(const std::array<float, 3>& h, bool nod = false) {
    const float s2 = Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f;
    float i = 0;
    if (pv_path) {
      NUC_SF_PV(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, PHASE_SETTINGS.Cen(Ph), h, s2, i);
      return i;
    }
    NUC_SF(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, PHASE_SETTINGS.Cen(Ph), h, s2, i, nod);
    return i;
  }
  static void Rock_Salt(int32_t jtyp) {
    const std::string na = jtyp == 1 ? "Na" : "Na+1", cl = jtyp == 1 ? "Cl" : "Cl-1";
    Crystal("F m -3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90}, 14,
            {{"Na", na, {0, 0, 0}, 1.2f, {}, 4.0f / 192}, {"Cl", cl, {0.5f, 0.5f, 0.5f}, 1.0f, {}, 4.0f / 192}}, jtyp);
    // The reference gives the ions no anomalous scattering.
    for (int32_t i = 1; i <= SCATT_TABLES.SPECIES_COUNT(Pat) && jtyp != 1; ++i)
      SCATT_TABLES.DFP(i, Pat) = SCATT_TABLES.DFPP(i, Pat) = 0.0f;
  }
  static void Zinc_Oxide() {
    Crystal("P 63 m c", {3.2495f, 3.2495f, 5.2069f, 90, 90, 120}, 12,
            {{"Zn", "Zn", {1.0f / 3, 2.0f / 3, 0.0f}, 0.0f, {0.012f, 0.012f, 0.004f, 0.006f, 0, 0}, 2.0f / 12},
             {"O", "O", {1.0f / 3, 2.0f / 3, 0.3819f}, 0.0f, {0.016f, 0.016f, 0.005f, 0.008f, 0, 0}, 2.0f / 12}},
            0);
  }
};

TEST_F(Structure_Factor, AgreesWithDirectSummationInCctbx) {
  for (bool pv : {false, true}) {
  pv_path = pv;
  SCOPED_TRACE(pv ? "NUC_SF_PV" : "NUC_SF");
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/structure_factor_reference.csv");
  ASSERT_TRUE(in.good());
  std::string line, current;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream s(line);
    std::string name, field;
    std::getline(s, name, ',');
    std::vector<double> v;
    while (std::getline(s, field, ',')) v.push_back(std::stod(field));
    ASSERT_EQ(v.size(), 7u);
    if (name != current) {
      current = name;
      ATOM_ARRAYS.reset();
      SCATT_TABLES.reset();
      if (name == "nacl_xray") Rock_Salt(0);
      else if (name == "zno_xray") Zinc_Oxide();
      else if (name == "nacl_neutron") Rock_Salt(1);
      else FAIL() << name;
    }
    const std::array<float, 3> h = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    SCOPED_TRACE(::testing::Message() << name << " " << h[0] << " " << h[1] << " " << h[2]);
    EXPECT_NEAR(Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0, v[3], 1e-6 * v[3]);
    const float i = Intensity(h);
    EXPECT_NEAR(i, v[4], 2e-5 * v[4] + 1e-4);
    EXPECT_NEAR(REFLECTION_ARRAYS.ASFA(Refl, Pat), v[5], 2e-5 * std::fabs(v[5]) + 1e-4);
    EXPECT_NEAR(REFLECTION_ARRAYS.BSFA(Refl, Pat), v[6], 2e-5 * std::fabs(v[6]) + 1e-4);
    ++rows;
  }
  EXPECT_EQ(rows, 28);
  }
}

// Kinds 0-2 the Friedel mean, 3-5 the same on the pseudo-Voigt path, 6-8
// single integrated reflections (|F(h)|^2, Irf 4); each of the three the
// acentric zinc oxide and the centric rock salt.
TEST_F(Structure_Factor, DerivativesAgreeWithFiniteDifferences) {
  for (int kind = 0; kind < 9; ++kind) {
    pv_path = kind >= 3 && kind < 6;
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    if (kind % 3 == 0) Zinc_Oxide();
    else Rock_Salt(kind % 3 == 1 ? 0 : 1);
    PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = kind >= 6 ? 4 : 0;
    // Off their special positions so that every coordinate matters.
    ATOM_ARRAYS.ATOM_PAR(2, 1) += 0.013f;
    ATOM_ARRAYS.ATOM_PAR(2, 2) -= 0.021f;
    ATOM_ARRAYS.ATOM_PAR(1, 3) += 0.017f;
    ATOM_ARRAYS.ATOM_PAR(2, 5) = 0.8f;
    if (kind % 3 != 0)
      for (int32_t m = 0; m < 6; ++m) ATOM_ARRAYS.ATOM_PAR(1, 13 + m) = 0.004f + 0.001f * static_cast<float>(m);
    std::vector<float*> params;
    int32_t n = 0;
    for (int32_t a = 1; a <= 2; ++a)
      for (int32_t slot : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
        ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = (slot == 2 && a == 1) ? -1.0f : 1.0f;
        params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, slot));
      }
    RUN_ARRAYS.N_Refined = n;
    for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 1}, {2, 1, 3}, {1, 1, 1}, {3, 1, -2}}) {
      SCOPED_TRACE(::testing::Message() << "case " << kind << " hkl " << h[0] << " " << h[1] << " " << h[2]);
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      Intensity(h);
      std::vector<double> ana;
      for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      ana[1] = -ana[1];  // a negative multiplier adds the derivative with its sign
      auto value = [&] { return Without_Derivatives([&] { return Intensity(h); }); };
      Expect_Derivatives_Agree("NUC_SF", Store_Derivative_Mismatches(value, params, ana,
                                                                     {.rel_step = 1e-3, .abs_step = 1e-4, .rtol = 3e-3, .atol = 1e-3}));
    }
  }
}

TEST_F(Structure_Factor, EdgesOfTheSumNeverGiveNaN) {
  Zinc_Oxide();
  PATTERN_SETTINGS.Fou(Pat) = 1;
  // Occupancy 0: no intensity from the atom, but its occupancy derivative.
  ATOM_ARRAYS.ATOM_PAR(1, 5) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(2, 5) = 0.0f;
  ATOM_ARRAYS.ATOM_NUM(1, 5) = 1;
  RUN_ARRAYS.N_Refined = 1;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  EXPECT_EQ(Intensity({1, 0, 1}), 0.0f);
  EXPECT_TRUE(std::isfinite(REFINED_PARAMETER_ARRAYS.DERIV(1)));
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);  // d(F^2)/dOcc is 2 F dF: F = 0
  EXPECT_GE(REFLECTION_ARRAYS.FHASEN(Refl, Pat), 0.0f);
  // With nod the derivatives are left alone and f'' is dropped.
  ATOM_ARRAYS.ATOM_PAR(1, 5) = 1.0f;
  ATOM_ARRAYS.ATOM_PAR(2, 5) = 1.0f;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(3.0f);
  Intensity({1, 0, 1}, true);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(1), 3.0f);
  // Electrons at s^2 = 0 stay finite.
  PHASE_PATTERN_PARAMETERS.Jtyp(Ph, Pat) = 4;
  float i = -1;
  NUC_SF(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), 2, 0, 1, {0, 0, 0}, 0.0f, i);
  EXPECT_TRUE(std::isfinite(i));
  EXPECT_GT(i, 0.0f);
  // No atoms: nothing, phase 0.
  NUC_SF(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), 0, 0, 1, {1, 0, 1}, 0.03f, i);
  EXPECT_EQ(i, 0.0f);
  EXPECT_EQ(REFLECTION_ARRAYS.FHASEN(Refl, Pat), 0.0f);
}

TEST_F(Structure_Factor, FriedelAverageAndSingleReflections) {
  Zinc_Oxide();
  const std::array<float, 3> h = {1, 0, 1};
  const float avg = Intensity(h);
  const double a = REFLECTION_ARRAYS.ASFA(Refl, Pat), b = REFLECTION_ARRAYS.BSFA(Refl, Pat);
  // With f'' the Friedel mean differs from |F(h)|^2.
  EXPECT_GT(std::fabs(avg - (a * a + b * b)), 1e-3 * avg);
  // Single integrated reflections use |F(h)|^2 itself.
  PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = 4;
  EXPECT_NEAR(Intensity(h), a * a + b * b, 1e-4 * avg);
  // Irf 3 adds the stored parts and leaves them.
  PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = 3;
  REFLECTION_ARRAYS.ASFA(Refl, Pat) = 2.0f;
  REFLECTION_ARRAYS.BSFA(Refl, Pat) = -1.0f;
  Intensity(h);
  EXPECT_EQ(REFLECTION_ARRAYS.ASFA(Refl, Pat), 2.0f);
  EXPECT_EQ(REFLECTION_ARRAYS.BSFA(Refl, Pat), -1.0f);
}

TEST_F(Structure_Factor, OperatorRangesOfAnAtom) {
  // One atom at a general position: the sum over operators 1, 4 and 5 is the
  // sum of the three terms.
  Crystal("P 63 m c", {3.2495f, 3.2495f, 5.2069f, 90, 90, 120}, 12, {{"Zn", "Zn", {0.11f, 0.27f, 0.05f}, 0, {}}}, 0);
  const std::array<float, 3> h = {1, 2, 1};
  auto intensity_with = [&](int32_t in, int32_t fin) {
    ATOM_ARRAYS.In(1) = in;
    ATOM_ARRAYS.Fin(1) = fin;
    Intensity(h);
    return std::complex<double>(REFLECTION_ARRAYS.ASFA(Refl, Pat), REFLECTION_ARRAYS.BSFA(Refl, Pat));
  };
  const std::complex<double> one = intensity_with(1, 1);
  const std::complex<double> three_five = intensity_with(3, 5);
  // In = 5, Fin = 5: operator 1 only.
  EXPECT_NEAR(std::abs(intensity_with(5, 5) - one), 0.0, 1e-4);
  const std::complex<double> op4 = intensity_with(1, 4) - intensity_with(1, 3);
  const std::complex<double> op5 = intensity_with(1, 5) - intensity_with(1, 4);
  EXPECT_NEAR(std::abs(three_five - (one + op4 + op5)), 0.0, 1e-3);
  EXPECT_NEAR(std::abs(intensity_with(5, 2)), 0.0, 1e-6);  // Fin < In: nothing
}

// With the atoms' codes held, only their refined own slots are visited; the
// derivatives must be the bits of the loop over every slot: the Friedel
// mean and single reflections, acentric and centric, codes slots share
// (their terms added in the slots' order), one past the row, one of zero,
// an object slot's on an atom that is no object (held as refining a slot
// past its own), an isotropic atom (slots 1-5 alone), a negative
// multiplier, and sums that are not finite (every slot then takes the terms
// of Fk and Gk). After the scope the loop over every slot is back, reading
// nothing of it (a scope left in force past its end is what the address
// checker reports there).
TEST_F(Structure_Factor, HeldCodesGiveTheSlotLoopsBits) {
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (int kind = 0; kind < 6; ++kind) {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    if (kind % 2 == 0) Zinc_Oxide();
    else Rock_Salt(0);
    PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = kind < 2 || kind >= 4 ? 4 : 0;
    ATOM_ARRAYS.ATOM_PAR(2, 1) += 0.013f;
    ATOM_ARRAYS.ATOM_PAR(1, 3) += 0.017f;
    ATOM_ARRAYS.ATOM_PAR(1, 4) = 0.4f;
    ATOM_ARRAYS.ATOM_PAR(2, 5) = 0.8f;
    for (int32_t m = 0; m < 6; ++m) ATOM_ARRAYS.ATOM_PAR(1, 13 + m) = 0.004f + 0.001f * static_cast<float>(m);
    if (kind >= 4) ATOM_ARRAYS.ATOM_PAR(1, 13) = -3.0e4f;  // an overflowing factor: sums not finite
    ATOM_ARRAYS.N_t(2) = 0;  // isotropic: its betas' codes are not looked at
    int32_t n = 0;
    for (int32_t a = 1; a <= 2; ++a)
      for (int32_t slot : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
        ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = slot == 2 ? -0.5f : 1.0f;
      }
    ATOM_ARRAYS.ATOM_NUM(2, 3) = ATOM_ARRAYS.ATOM_NUM(1, 3);  // one code for two atoms' slots
    // and one for three slots of an atom: their terms added in another order round differently
    ATOM_ARRAYS.ATOM_NUM(1, 16) = ATOM_ARRAYS.ATOM_NUM(1, 17) = ATOM_ARRAYS.ATOM_NUM(1, 13);
    ATOM_ARRAYS.ATOM_NUM(1, 14) = REFINED_PARAMETER_ARRAYS.DERIV.ubound(1) + 1;  // past the row
    ATOM_ARRAYS.ATOM_NUM(1, 15) = 0;
    // in two cases (sums finite and not), an object slot's code on the
    // anisotropic atom, which is no object: its derivative is a zero of the
    // sums or not finite with them, and the atom takes the loop over every
    // slot (elsewhere its own refined slots alone)
    if (kind % 3 == 1) {
      ATOM_ARRAYS.ATOM_NUM(1, 19) = ++n;
      ATOM_ARRAYS.ATOM_PAR_MULT(1, 19) = 1.0f;
    }
    RUN_ARRAYS.N_Refined = n;
    for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 1}, {2, 1, 3}, {1, 1, 1}, {3, 1, -2}}) {
      SCOPED_TRACE(::testing::Message() << "case " << kind << " hkl " << h[0] << " " << h[1] << " " << h[2]);
      // the loop over every slot, with the codes held, and after their scope
      std::array<std::vector<uint32_t>, 3> rows;
      const auto row_of = [&](std::vector<uint32_t>& into) {
        REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
        Intensity(h);
        for (int32_t p = 1; p <= n; ++p) into.push_back(bits(REFINED_PARAMETER_ARRAYS.DERIV(p)));
      };
      row_of(rows[0]);
      {
        // the two atoms, or every atom of the arrays (bounds clamped to them)
        const bool every = kind % 3 == 2;
        const Held_Atom_Codes codes(every ? 0 : 1, every ? 1000 : 2);
        row_of(rows[1]);
      }
      row_of(rows[2]);
      EXPECT_EQ(rows[0], rows[1]);
      EXPECT_EQ(rows[0], rows[2]);
      // the case is the one meant: derivatives there, finite or not
      const bool finite = std::isfinite(REFINED_PARAMETER_ARRAYS.DERIV(1));
      EXPECT_EQ(finite, kind < 4);
      EXPECT_NE(REFINED_PARAMETER_ARRAYS.DERIV(4), 0.0f);
    }
  }
}

// Where every atom takes every operator, an operator's terms are made for
// four atoms at once; an atom given its operators as a range (1 to Nsym,
// the same ones) makes every term one atom at a time. Both must give the
// same bits: the parts, the intensity and the derivative row, in an
// acentric and a centric group, for six atoms (a vector of four and two
// after it), one of them isotropic.
TEST_F(Structure_Factor, AtomsSideBySideGiveTheAtomAfterAtomBits) {
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (const char* group : {"P 21 21 21", "P 1 21/n 1"}) {
    SCOPED_TRACE(group);
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    std::vector<Atom> atoms;
    for (int i = 0; i < 6; ++i) {
      const float f = static_cast<float>(i);
      const std::array<float, 6> beta = {0.011f + 0.001f * f, 0.007f, 0.009f - 0.0005f * f, 0.001f * f, -0.0007f, 0.0003f};
      atoms.push_back({"A" + std::to_string(i), i % 3 == 0 ? "C" : i % 3 == 1 ? "N" : "O",
                       {0.1f + 0.13f * f, 0.77f - 0.11f * f, 0.31f + 0.07f * f * f}, i == 4 ? 1.1f : 0.0f,
                       i == 4 ? std::array<float, 6>{} : beta, 1.0f});
    }
    Crystal(group, {7.1f, 9.3f, 11.2f, 90, 90, 90}, 8, atoms, 0);
    PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = 4;
    const int32_t top = REFINED_PARAMETER_ARRAYS.DERIV.ubound(1);
    int32_t n = 0;
    for (int32_t a = 1; a <= 6; ++a)
      for (int32_t slot : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
        ATOM_ARRAYS.ATOM_NUM(a, slot) = 1 + n++ % top;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = slot == 2 ? -0.5f : 1.0f;
      }
    ATOM_ARRAYS.N_t(5) = 0;
    RUN_ARRAYS.N_Refined = std::min(n, top);
    for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 2, 3}, {2, 0, 1}, {3, -1, 4}}) {
      SCOPED_TRACE(::testing::Message() << "hkl " << h[0] << " " << h[1] << " " << h[2]);
      std::array<std::vector<uint32_t>, 2> results;
      for (int ranged = 0; ranged < 2; ++ranged) {
        ATOM_ARRAYS.In(3) = ranged ? 1 : 0;
        ATOM_ARRAYS.Fin(3) = ranged ? PHASE_SETTINGS.Nsym(Ph) : 0;
        REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
        results[ranged].push_back(bits(Intensity(h)));
        results[ranged].push_back(bits(REFLECTION_ARRAYS.ASFA(Refl, Pat)));
        results[ranged].push_back(bits(REFLECTION_ARRAYS.BSFA(Refl, Pat)));
        for (int32_t p = 1; p <= top; ++p) results[ranged].push_back(bits(REFINED_PARAMETER_ARRAYS.DERIV(p)));
      }
      EXPECT_EQ(results[0], results[1]);
      EXPECT_NE(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);  // derivatives were made
    }
  }
}

// Symmetry-mode phases: ZnO with the O atom displaced along c by mode 1
// (two records that add), Zn in the ab plane by mode 2, and mode 3 refined
// with no record.
class Mode_Structure_Factor : public Structure_Factor {
 protected:
  void SetUp() override {
    Structure_Factor::SetUp();
    MODE_POSITION_TABLES.reset();
    Zinc_Oxide();
    PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
    ps.Jbt(Ph) = 6;
    ps.N_amplitudes(Ph) = 3;
    ps.N_vector_modes(Ph) = 4;
    ps.VECTOR_MODES.allocate(4, 16);
    auto record = [&](int32_t i, int32_t m, const std::string& atm, float coeff, std::array<float, 3> v) {
      Vector_Mode_Record& r = ps.VECTOR_MODES(i, Ph);
      r.Nm = m;
      r.Atm = rt::fit(atm, 6);
      r.Coeff = coeff;
      for (int32_t c = 1; c <= 3; ++c) r.Vector(c) = v[static_cast<size_t>(c - 1)];
    };
    record(1, 1, "O", 1.0f, {0, 0, 0.01f});
    record(2, 1, "O", 0.5f, {0, 0, 0.02f});
    record(3, 2, "Zn", 2.0f, {0.01f, -0.005f, 0});
    record(4, 2, "o", 9.0f, {1, 1, 1});  // no atom of that label (case counts)
    for (int32_t m = 1; m <= 3; ++m) {
      ps.Mode_Amplitude_Code(m, Ph) = m;
      ps.Mode_Amplitude_Mult(m, Ph) = m == 2 ? -1.0f : 1.0f;
    }
    RUN_ARRAYS.N_Refined = 3;
  }
  void TearDown() override {
    MODE_POSITION_TABLES.reset();
    PHASE_SETTINGS.VECTOR_MODES.deallocate();
    Structure_Factor::TearDown();
  }
  static float Mode_Intensity(const std::array<float, 3>& h) {
    PHASE_SETTINGS.ModesApplied(Ph) = 0;
    const float s2 = Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f;
    float i = 0;
    NUC_SF_MODES(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), 2, 0, 1, h, s2, i);
    return i;
  }
};

TEST_F(Mode_Structure_Factor, PositionsFollowTheAmplitudes) {
  const std::array<float, 3> h = {1, 0, 3};
  const int32_t keep = RUN_ARRAYS.N_Refined;
  RUN_ARRAYS.N_Refined = 0;
  const float reference = Intensity(h);
  EXPECT_FLOAT_EQ(Mode_Intensity(h), reference);  // every amplitude 0
  PHASE_SETTINGS.Mode_Amplitude(1, Ph) = 1.5f;
  PHASE_SETTINGS.Mode_Amplitude(2, Ph) = -0.8f;
  const float moved = Mode_Intensity(h);
  // The same atoms moved by hand: O by 1.5 (0.01 + 0.5 * 0.02) along z, Zn by -0.8 * 2 (0.01, -0.005).
  ATOM_ARRAYS.ATOM_PAR(2, 3) += 1.5f * 0.02f;
  ATOM_ARRAYS.ATOM_PAR(1, 1) += -1.6f * 0.01f;
  ATOM_ARRAYS.ATOM_PAR(1, 2) += -1.6f * -0.005f;
  EXPECT_NEAR(moved, Intensity(h), 1e-5 * moved);
  EXPECT_GT(std::fabs(moved - reference), 1e-3 * reference);
  RUN_ARRAYS.N_Refined = keep;
}

// A phase with no displacive amplitude (A_MODES 0) still lists polarisation
// vectors: its amplitude slots hold the magnetic or occupational amplitudes
// that follow, which move no atom.
TEST_F(Mode_Structure_Factor, VectorsOfAPhaseWithoutDisplaciveAmplitudesMoveNoAtom) {
  const std::array<float, 3> h = {1, 0, 3};
  RUN_ARRAYS.N_Refined = 0;
  const float reference = Intensity(h);
  PHASE_SETTINGS.Mode_Amplitude(1, Ph) = 1.5f;
  PHASE_SETTINGS.Mode_Amplitude(2, Ph) = -0.8f;
  ASSERT_GT(std::fabs(Mode_Intensity(h) - reference), 1e-3 * reference);  // moved while they are displacive
  for (int32_t jbt : {6, -6}) {
    PHASE_SETTINGS.Jbt(Ph) = jbt;
    PHASE_SETTINGS.N_amplitudes(Ph) = 0;
    PHASE_SETTINGS.N_mag_amplitudes(Ph) = jbt == -6 ? 2 : 0;
    EXPECT_FLOAT_EQ(Mode_Intensity(h), reference) << jbt;
  }
}

TEST_F(Mode_Structure_Factor, AmplitudeDerivativesAgreeWithFiniteDifferences) {
  PHASE_SETTINGS.Mode_Amplitude(1, Ph) = 0.7f;
  PHASE_SETTINGS.Mode_Amplitude(2, Ph) = 0.4f;
  for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 3}, {2, 1, 1}, {1, 1, 2}}) {
    SCOPED_TRACE(::testing::Message() << h[0] << " " << h[1] << " " << h[2]);
    REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
    Mode_Intensity(h);
    const auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
    EXPECT_EQ(d(3), 0.0f);  // refined, but moves no atom
    auto value = [&] { return Without_Derivatives([&] { return Mode_Intensity(h); }); };
    // Mode 2 has a negative code: it receives minus its derivative.
    Expect_Derivatives_Agree("NUC_SF_MODES",
                             Store_Derivative_Mismatches(value, {&PHASE_SETTINGS.Mode_Amplitude(1, Ph), &PHASE_SETTINGS.Mode_Amplitude(2, Ph)},
                                                         {d(1), -d(2)}, {.rel_step = 1e-2, .abs_step = 1e-3, .rtol = 3e-3, .atol = 1e-3}));
  }
  // A coordinate refined by itself passes nothing to the modes through it:
  // with Zn x and y refined, mode 2 gets nothing.
  ATOM_ARRAYS.ATOM_NUM(1, 1) = 3;
  ATOM_ARRAYS.ATOM_NUM(1, 2) = 3;
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  Mode_Intensity({2, 1, 1});
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.DERIV(2), 0.0f);
  EXPECT_NE(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);
}

// Scattering objects on ZnO: the Zn atom as a shell (SPHS) or a harmonic
// shell (SASH) of the associated species zn, with its f' and f''.
class Object_Structure_Factor : public Structure_Factor {
 protected:
  static void Zinc_Object(const std::string& keyword) {
    Crystal("P 63 m c", {3.2495f, 3.2495f, 5.2069f, 90, 90, 120}, 12,
            {{"Zn", keyword, {1.0f / 3, 2.0f / 3, 0.0f}, 0.3f, {}, 2.0f / 12},
             {"O", "O", {1.0f / 3, 2.0f / 3, 0.3819f}, 0.4f, {}, 2.0f / 12}},
            0);
    ATOM_ARRAYS.ATOM_PAR(1, 19) = 0.35f;  // radius
    ATOM_ARRAYS.ATOM_PAR(1, 20) = 0.9f;   // scale
    // One harmonic set: Y00, Y10 and Y20 (cosine forms) in the Cartesian frame.
    HARMONIC_SET_Record& set = ATOM_ARRAYS.HARMONIC_SET(1);
    set.Kind = "ylmp";
    set.N_Terms = 3;
    const int32_t terms[3][3] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}};
    for (int32_t t = 1; t <= 3; ++t)
      for (int32_t i = 1; i <= 3; ++i) set.Terms(i, t) = terms[t - 1][i - 1];
    for (int32_t i = 1; i <= 3; ++i) set.Frame(i, i) = 1.0f;
    ATOM_ARRAYS.Spc(1) = 1;
    ATOM_ARRAYS.ATOM_PAR(1, 21) = 1.0f;
    ATOM_ARRAYS.ATOM_PAR(1, 22) = 0.3f;
    ATOM_ARRAYS.ATOM_PAR(1, 23) = -0.2f;
  }
  static std::pair<float, float> Form_Factor(const std::array<float, 3>& hp, float s2, Object_Derivs* dre = nullptr,
                                             Object_Derivs* dim = nullptr) {
    float re = 0, im = 0;
    if (rt::fit(ATOM_ARRAYS.Typ(1), 4) == "SASH")
      OBJECT_HARMONIC_FF(Pat, Ph, ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat), 1, s2, hp, re, im, dre, dim);
    else
      OBJECT_FORM_FACTOR(Pat, Ph, ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat), 1, s2, hp, re, im, dre, dim);
    return {re, im};
  }
};

TEST_F(Object_Structure_Factor, ShellsSpheresAndAnomalousAtoms) {
  Zinc_Object("SPHS");
  ASSERT_EQ(ATOM_ARRAYS.ATOM_SPECIES(1, 1, Pat), -1);
  const std::array<float, 3> hp = {1, 0, 1};
  const float s2 = Q_Of(Metric_Of(Ph), 1, 0, 1) / 4.0f;
  const auto [re, im] = Form_Factor(hp, s2);
  const auto& d = SCATT_TABLES.SCATT_DATA;
  double fx = d(9, 1, Pat);
  for (int32_t i = 0; i < 4; ++i) fx += d(2 * i + 1, 1, Pat) * std::exp(-d(2 * i + 2, 1, Pat) * s2);
  const double x = 4 * M_PI * std::sqrt(s2) * 0.35;
  EXPECT_NEAR(re, (fx + SCATT_TABLES.DFP(1, Pat)) * 0.9 * std::sin(x) / x, 1e-4);
  EXPECT_NEAR(im, SCATT_TABLES.DFPP(1, Pat) * 0.9 * std::sin(x) / x, 1e-5);
  // The harmonic shell with Y00 alone (coefficient 1) is the same shell.
  ATOM_ARRAYS.Typ(1) = "SASH";
  ATOM_ARRAYS.HARMONIC_SET(1).N_Terms = 1;
  const auto [hre, him] = Form_Factor(hp, s2);
  EXPECT_NEAR(hre, re, 1e-4 * std::fabs(re));
  EXPECT_NEAR(him, im, 1e-4 * std::fabs(im) + 1e-6);
  // A zero radius leaves the l = 0 term alone.
  ATOM_ARRAYS.HARMONIC_SET(1).N_Terms = 3;
  ATOM_ARRAYS.ATOM_PAR(1, 19) = 0.0f;
  const auto [zre, zim] = Form_Factor(hp, s2);
  EXPECT_NEAR(zre, (fx + SCATT_TABLES.DFP(1, Pat)) * 0.9, 1e-4);
  (void)zim;
  // Spheres: 1 at Q -> 0 for both profiles, Re = 1 for an unknown profile.
  ATOM_ARRAYS.Typ(1) = "SPHE";
  ATOM_ARRAYS.ATOM_PAR(1, 20) = 1.0f;
  for (float n : {1.0f, 2.0f}) {
    ATOM_ARRAYS.ATOM_PAR(1, 21) = n;
    EXPECT_NEAR(Form_Factor(hp, 1e-12f).first, 1.0, 1e-6) << n;
    EXPECT_NEAR(Form_Factor(hp, 0.0f).first, 1.0, 1e-6) << n;
  }
  ATOM_ARRAYS.ATOM_PAR(1, 21) = 3.0f;
  EXPECT_EQ(Form_Factor(hp, s2), std::make_pair(1.0f, 0.0f));
  // Refinable anomalous atom.
  ATOM_ARRAYS.Typ(1) = "ANOM";
  ATOM_ARRAYS.ATOM_PAR(1, 19) = 0.5f;
  ATOM_ARRAYS.ATOM_PAR(1, 20) = 2.0f;
  const auto [are, aim] = Form_Factor(hp, s2);
  EXPECT_NEAR(are, fx + 0.5, 1e-5);
  EXPECT_EQ(aim, 2.0f);
  // Magnetic keywords: a unit form factor and no derivatives.
  ATOM_ARRAYS.Typ(1) = "MPOL";
  RUN_ARRAYS.N_Refined = 1;
  ATOM_ARRAYS.ATOM_NUM(1, 19) = 1;
  Object_Derivs dre{}, dim{};
  dre.fill(5.0f);
  EXPECT_EQ(Form_Factor(hp, s2, &dre, &dim), std::make_pair(1.0f, 0.0f));
  for (float v : dre) EXPECT_EQ(v, 0.0f);
}

TEST_F(Object_Structure_Factor, ShapedObjects) {
  Zinc_Object("ELLI");
  auto& par = ATOM_ARRAYS.ATOM_PAR;
  const float shape[] = {0.4f, 0.5f, 0.6f, 1.3f, 0, 0, 0, 0.3f, 1.1f, -0.4f, 0.5f, 0.3f, 0.2f};
  for (int32_t slot = 19; slot <= 31; ++slot) par(1, slot) = shape[slot - 19];
  const std::array<float, 3> hp = {1, 0, 1};
  const float s2 = Q_Of(Metric_Of(Ph), 1, 0, 1) / 4.0f;
  RUN_ARRAYS.Current_Cycle = 1;
  // Forward limits: the weighted volumes.
  const double ell = 4 * M_PI / 3 * 1.3 * (0.5 * 0.064 + 0.3 * 0.125 + 0.2 * 0.216);
  EXPECT_NEAR(Form_Factor(hp, 0.0f).first, ell, 1e-4 * ell);
  // Parameters are read once per cycle.
  const float first = Form_Factor(hp, s2).first;
  par(1, 19) = 0.9f;
  EXPECT_EQ(Form_Factor(hp, s2).first, first);
  RUN_ARRAYS.Current_Cycle = 2;
  EXPECT_NE(Form_Factor(hp, s2).first, first);
  // The boxes: the finite limit where the scattering vector lies in a box plane.
  ATOM_ARRAYS.Typ(1) = "PARA";
  RUN_ARRAYS.Current_Cycle = 3;
  for (int32_t slot = 26; slot <= 28; ++slot) par(1, slot) = 0.0f;
  const double boxes = 8 * (0.5 * 0.9 * 0.5 * 0.6 + 0.3 * 1.3 * 0.0f * 0.3);
  EXPECT_NEAR(Form_Factor(hp, 0.0f).first, boxes, 1e-5);
  EXPECT_TRUE(std::isfinite(Form_Factor({0, 0, 1}, s2).first));
  ATOM_ARRAYS.Typ(1) = "CYLI";
  RUN_ARRAYS.Current_Cycle = 4;
  EXPECT_NEAR(Form_Factor(hp, 0.0f).first, M_PI * 0.6 * (0.5 * 0.81 + 0.3 * 0.25), 1e-5);
  EXPECT_TRUE(std::isfinite(Form_Factor({0, 0, 1}, s2).first));
  // A shaped object beyond atom 100 stops the run.
  rt::ConsoleCapture console;
  ATOM_ARRAYS.Typ(101) = "ELLI";
  ATOM_ARRAYS.ATOM_SPECIES(101, 1, Pat) = -1;
  float re = 0, im = 0;
  EXPECT_EQ(Stop_Status([&] { OBJECT_FORM_FACTOR(Pat, Ph, -1, 101, s2, hp, re, im); }), 1);
  EXPECT_EQ(console.out(), " => Number of objects greater than the maximum:100\n =>  Too many form factors\n");
}

TEST_F(Object_Structure_Factor, FormFactorDerivativesAgreeWithFiniteDifferences) {
  const std::array<float, 3> hp = {2, -1, 1};
  for (const char* keyword : {"SPHS", "SPHE", "SASH", "ANOM", "ELLI", "CYLI", "PARA"}) {
    SCOPED_TRACE(keyword);
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Zinc_Object(keyword);
    const std::string kw = keyword;
    if (kw == "SPHE") ATOM_ARRAYS.ATOM_PAR(1, 21) = 2.0f;
    const bool shaped = kw == "ELLI" || kw == "CYLI" || kw == "PARA";
    const float shape[] = {0.4f, 0.5f, 0.6f, 1.3f, 0.7f, 0.45f, 0, 0.3f, 1.1f, -0.4f, 0.5f, 0.3f, 0.2f};
    if (shaped)
      for (int32_t slot = 19; slot <= 31; ++slot) ATOM_ARRAYS.ATOM_PAR(1, slot) = shape[slot - 19];
    const int32_t last = kw == "SASH" ? 23 : shaped ? 31 : 20;
    std::vector<float*> params;
    for (int32_t slot = 19; slot <= last; ++slot) {
      if (slot == 25) continue;
      ATOM_ARRAYS.ATOM_NUM(1, slot) = slot;
      params.push_back(&ATOM_ARRAYS.ATOM_PAR(1, slot));
    }
    RUN_ARRAYS.N_Refined = 30;
    const float s2 = Q_Of(Metric_Of(Ph), 2, -1, 1) / 4.0f;
    Object_Derivs dre{}, dim{};
    Form_Factor(hp, s2, &dre, &dim);
    std::vector<double> a_re, a_im;
    for (int32_t slot = 19; slot <= last; ++slot) {
      if (slot == 25) continue;
      a_re.push_back(dre[static_cast<size_t>(slot)]);
      a_im.push_back(dim[static_cast<size_t>(slot)]);
    }
    const FD_Options o{.rel_step = 1e-3, .abs_step = 1e-3, .rtol = 3e-3, .atol = 1e-5};
    // Each evaluation a new cycle, so that the shaped objects read their parameters again.
    auto fresh = [&](bool real) {
      ++RUN_ARRAYS.Current_Cycle;
      const auto v = Form_Factor(hp, s2);
      return real ? v.first : v.second;
    };
    Expect_Derivatives_Agree("Re", Store_Derivative_Mismatches([&] { return fresh(true); }, params, a_re, o));
    Expect_Derivatives_Agree("Im", Store_Derivative_Mismatches([&] { return fresh(false); }, params, a_im, o));
  }
}

// With an object whose form factor has an imaginary part the Friedel mean
// has varying cross terms: the derivatives include them.
TEST_F(Object_Structure_Factor, StructureFactorDerivativesWithObjects) {
  for (const char* keyword : {"SPHS", "SASH"}) {
    SCOPED_TRACE(keyword);
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Zinc_Object(keyword);
    ATOM_ARRAYS.ATOM_PAR(2, 1) += 0.02f;
    std::vector<float*> params;
    int32_t n = 0;
    for (int32_t a = 1; a <= 2; ++a)
      for (int32_t slot : {1, 2, 3, 4, 5, 19, 20, 21, 22, 23}) {
        if (a == 2 && slot > 5) continue;
        ATOM_ARRAYS.ATOM_NUM(a, slot) = ++n;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, slot) = 1.0f;
        params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, slot));
      }
    RUN_ARRAYS.N_Refined = n;
    for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 1}, {2, 1, 3}}) {
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      Intensity(h);
      std::vector<double> ana;
      for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      Expect_Derivatives_Agree("NUC_SF with objects",
                               Store_Derivative_Mismatches([&] { return Without_Derivatives([&] { return Intensity(h); }); },
                                                           params, ana, {.rel_step = 1e-3, .abs_step = 1e-3, .rtol = 3e-3, .atol = 1e-3}));
    }
  }
}

}  // namespace
}  // namespace brovenix::testing
