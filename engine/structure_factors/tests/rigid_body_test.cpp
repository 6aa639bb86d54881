// Rigid-body phases: the group set-up against positions and TLS betas
// computed independently with numpy (scripts/references/make-rigid-body-reference), the
// rigid-body structure factor against the ordinary one of the same atoms
// placed explicitly, its derivatives against central differences, the
// reduced structure factor of the annealing search, and the set-up's errors.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

constexpr int32_t Pat = 1, Ph = 1, Refl = 1;

struct Rigid_Atom {
  std::string label, typ;
  int32_t kind;
  std::array<float, 16> p;  // P1..P16
};

struct Reference_Row {
  std::string label;
  std::array<double, 3> x;
  std::array<double, 6> beta;
};

std::vector<Reference_Row> Read_Reference() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/rigid_body_reference.csv");
  std::vector<Reference_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream s(line);
    Reference_Row r;
    std::getline(s, r.label, ',');
    std::string field;
    std::vector<double> v;
    while (std::getline(s, field, ',')) v.push_back(std::stod(field));
    if (v.size() != 9) continue;
    for (size_t i = 0; i < 3; ++i) r.x[i] = v[i];
    for (size_t i = 0; i < 6; ++i) r.beta[i] = v[3 + i];
    rows.push_back(r);
  }
  return rows;
}

class Rigid_Body : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    RIGID_GROUP_ARRAYS.reset();
    Reset_Object_Cache();
    problem.arrays(10, 5, 120, 3).pattern(Pat, 0, 1.5406f);
    RUN_ARRAYS.Current_Cycle = 1;
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    RIGID_GROUP_ARRAYS.reset();
    Profile_Test::TearDown();
  }

  static void Phase(const std::vector<Rigid_Atom>& atoms, const std::string& group = "P 21 21 21") {
    Small_Problem().phase(Ph, {7.1f, 8.3f, 9.2f, 90, 90, 90}, 3);
    PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
    ps.Jbt(Ph) = 4;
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
      ATOM_ARRAYS.Mag(a) = atoms[i].kind;
      for (int32_t s = 1; s <= 16; ++s) ATOM_ARRAYS.ATOM_PAR(a, s) = atoms[i].p[static_cast<size_t>(s - 1)];
    }
    PHASE_PATTERN_PARAMETERS.Jtyp(Ph, Pat) = 0;
    SET_SCATT_SPECIES(Pat, Ph, ps.Nat(Ph), 0, 3, 0);
  }

  // The phase of the reference script: a free atom with betas, a standard
  // group with spherical, Cartesian and cylindrical internal coordinates, a
  // TLS group, a Z-matrix molecule and a satellite of the standard group.
  static void Reference_Phase(const std::string& group = "P 21 21 21") {
    const float t = 0.4f, ph = 1.1f;
    Phase({
        {"Na", "Na", 0, {0.11f, 0.23f, 0.37f, 0.8f, 1.0f, 2, 0, 0, 0, 0, 0, 0, 0.004f, 0.003f, 0.002f, 0.0005f}},
        {"C1", "C", 0, {0, 0, 0, 0.5f, 1.0f, 1.0f, t, ph, 0, 0, 0, 0.31f, 0.42f, 0.18f, 0.7f, 0}},
        {"C2", "O", 0, {0, 0, 0, 0.6f, 1.0f, 0, 0, 0, 1.28f, 0.3f, 0.2f, 0, 0, 0, 0, 0}},
        {"C3", "O", 1, {0, 0, 0, 0.7f, 0.9f, 0, 0, 0, 0.9f, -0.6f, -0.5f, 0, 0, 0, 0, 0}},
        {"C4", "O", 2, {0, 0, 0, 0.6f, 1.0f, 0, 0, 0, 1.1f, 2.5f, -0.45f, 0, 0, 0, 0, 0}},
        {"T1", "S", 0, {0, 0, 0, 0.0f, 1.0f, 5.0f, 1.2f, -0.5f, 0, 0, 0, 0.65f, 0.12f, 0.71f, 0.3f, 0}},
        {"T2", "O", 0, {0, 0, 0, 0.0f, 1.0f, 0, 0, 0, 1.5f, 1.0f, 0.5f, 0, 0, 0, 0, 0}},
        {"T3", "O", 0, {0, 0, 0, 0.0f, 1.0f, 0, 0, 0, 1.5f, 2.0f, 2.5f, 0, 0, 0, 0, 0}},
        {"M1", "C", 0, {0, 0, 0, 1.0f, 1.0f, 4.0f, 0.7f, 0.2f, 0, 0, 0, 0.8f, 0.6f, 0.4f, -0.4f, 0}},
        {"M2", "C", 0, {0, 0, 0, 1.0f, 1.0f, 1, 0, 0, 1.4f, 0, 0, 0, 0, 0, 0, 0}},
        {"M3", "N", 0, {0, 0, 0, 1.0f, 1.0f, 2, 1, 0, 1.39f, 2.0943951f, 0, 0, 0, 0, 0, 0}},
        {"M4", "C", 0, {0, 0, 0, 1.0f, 1.0f, 3, 2, 1, 1.41f, 2.0769418f, 0.17453293f, 0, 0, 0, 0, 0}},
        {"M5", "O", 0, {0, 0, 0, 1.0f, 1.0f, 1, 2, 3, 1.1f, 1.9198622f, -1.0471976f, 0, 0, 0, 0, 0}},
        {"S1", "Cl", 0, {0, 0, 0, 0.9f, 1.0f, 2.01f, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 4.0f}},
        {"S2", "O", 0, {0, 0, 0, 0.9f, 1.0f, 0, 0, 0, 1.0f, 0.8f, 0.3f, 0, 0, 0, 0, 0}},
    }, group);
    ATOM_ARRAYS.N_t(1) = 2;
    ATOM_ARRAYS.ATOM_PAR(1, 17) = -0.0003f;
    ATOM_ARRAYS.ATOM_PAR(1, 18) = 0.0002f;
    const float tls[21] = {0.01f,   0.012f,  0.015f,   0.001f, -0.002f,  0.0015f, 0.002f,
                           0.003f,  0.0025f, 0.0004f,  0.0002f, -0.0003f, 0.001f,  0.123f,
                           -0.0005f, 0.0003f, -0.0002f, 0.0004f, 0.0001f,  -0.0003f, 0.0002f};
    for (int32_t m = 0; m < 21; ++m) PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, First_TLS_Slot + m, Pat) = tls[m];
  }

  static float Intensity(const std::array<float, 3>& h, bool nod = false) {
    const float s2 = Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f;
    float i = 0;
    RIGID_BODY_STRFAC(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, PHASE_SETTINGS.Cen(Ph), h, s2, i, nod);
    return i;
  }
  static float Intensity_SA(const std::array<float, 3>& h) {
    const float s2 = Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f;
    float i = 0;
    RIGID_BODY_STRFAC_SA(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, PHASE_SETTINGS.Cen(Ph), h, s2, i);
    return i;
  }
  static float Explicit_Intensity(const std::array<float, 3>& h) {
    const float s2 = Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f;
    float i = 0;
    NUC_SF(Pat, Refl, Ph, PHASE_SETTINGS.Nsym(Ph), PHASE_SETTINGS.Nat(Ph), 0, PHASE_SETTINGS.Cen(Ph), h, s2, i, true);
    return i;
  }
};

const std::vector<std::array<float, 3>> Reflections = {{1, 0, 1}, {2, 1, 3}, {1, 1, 1}, {3, 1, -2}, {0, 4, 1}, {2, 3, 4}};

TEST_F(Rigid_Body, GroupsPlaceTheAtomsAsComputedIndependently) {
  Reference_Phase();
  const std::vector<Reference_Row> ref = Read_Reference();
  ASSERT_EQ(ref.size(), 15u);
  // The structure factor of the groups (set-up included), then the same
  // atoms placed explicitly, with the TLS motion as anisotropic betas.
  std::vector<std::array<double, 3>> rigid;
  for (const auto& h : Reflections) {
    const float i = Intensity(h, true);
    rigid.push_back({i, REFLECTION_ARRAYS.ASFA(Refl, Pat), REFLECTION_ARRAYS.BSFA(Refl, Pat)});
  }
  for (int32_t a = 1; a <= 15; ++a) {
    const Reference_Row& r = ref[static_cast<size_t>(a - 1)];
    ASSERT_EQ(rt::trim(ATOM_ARRAYS.ATOM_LABEL(a)), r.label);
    for (int32_t c = 1; c <= 3; ++c)
      EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(a, c), r.x[static_cast<size_t>(c - 1)], 2e-6) << r.label << " " << c;
  }
  // The satellite's origin and angles come from its reference group.
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(14, 12), ref[3].x[0], 2e-6);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(14, 7), 0.4f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(14, 8), 1.1f);
  // S22 of the TLS block is held as -(S11 + S33).
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, First_TLS_Slot + 13, Pat), -(0.001f - 0.0005f));
  for (int32_t a = 1; a <= 15; ++a) {
    const Reference_Row& r = ref[static_cast<size_t>(a - 1)];
    for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = static_cast<float>(r.x[static_cast<size_t>(c - 1)]);
    for (int32_t m = 0; m < 6; ++m) ATOM_ARRAYS.ATOM_PAR(a, 13 + m) = static_cast<float>(r.beta[static_cast<size_t>(m)]);
  }
  for (size_t k = 0; k < Reflections.size(); ++k) {
    const auto& h = Reflections[k];
    SCOPED_TRACE(::testing::Message() << h[0] << " " << h[1] << " " << h[2]);
    const float i = Explicit_Intensity(h);
    EXPECT_NEAR(rigid[k][0], i, 2e-4 * i + 1e-3);
    EXPECT_NEAR(rigid[k][1], REFLECTION_ARRAYS.ASFA(Refl, Pat), 2e-4 * std::sqrt(i) + 1e-3);
    EXPECT_NEAR(rigid[k][2], REFLECTION_ARRAYS.BSFA(Refl, Pat), 2e-4 * std::sqrt(i) + 1e-3);
  }
}

// Every kind of group (spherical, Cartesian and cylindrical internal
// coordinates, TLS, a Z-matrix molecule with its internal coordinates, a
// satellite) in an acentric group
// and in two centric ones: a centric group sums no sines, but its cosine sums
// still move with every position.
TEST_F(Rigid_Body, DerivativesAgreeWithCentralDifferences) {
  for (const char* group : {"P 21 21 21", "P 21/c", "P -1"})
  for (bool exact : {false, true}) {
    SCOPED_TRACE(::testing::Message() << group << (exact ? ", single reflections" : ", Friedel mean"));
    RIGID_GROUP_ARRAYS.reset();
    Reference_Phase(group);
    PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = exact ? 4 : 0;
    std::vector<float*> params;
    int32_t n = 0;
    auto atom = [&](int32_t a, std::initializer_list<int32_t> slots) {
      for (int32_t s : slots) {
        ATOM_ARRAYS.ATOM_NUM(a, s) = ++n;
        ATOM_ARRAYS.ATOM_PAR_MULT(a, s) = 1.0f;
        params.push_back(&ATOM_ARRAYS.ATOM_PAR(a, s));
      }
    };
    atom(1, {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18});
    atom(2, {4, 7, 8, 12, 13, 14, 15});
    atom(3, {5, 9, 10, 11});
    atom(4, {9, 10, 11});
    atom(5, {9, 10, 11});
    atom(6, {7, 8, 12, 13, 14, 15});
    atom(7, {9, 10, 11});
    atom(9, {7, 8, 12, 13, 14, 15});
    // The molecule's internal coordinates: M2's distance, M3's distance and
    // bond angle, M4's three (M5 is placed from M4), M5's torsion.
    atom(10, {9});
    atom(11, {9, 10});
    atom(12, {4, 9, 10, 11});
    atom(13, {11});
    atom(14, {15});
    atom(15, {9, 10, 11});
    for (int32_t m = 0; m < 21; ++m) {
      if (m == 13) continue;  // S22 follows S11 and S33
      PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(Ph, First_TLS_Slot + m, Pat) = ++n;
      PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(Ph, First_TLS_Slot + m, Pat) = 1.0f;
      params.push_back(&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, First_TLS_Slot + m, Pat));
    }
    // A negative multiplier adds the derivative with its sign.
    ATOM_ARRAYS.ATOM_PAR_MULT(2, 8) = -1.0f;
    const int32_t negative = ATOM_ARRAYS.ATOM_NUM(2, 8);
    RUN_ARRAYS.N_Refined = n;
    for (const auto& h : Reflections) {
      SCOPED_TRACE(::testing::Message() << "hkl " << h[0] << " " << h[1] << " " << h[2]);
      REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
      ++RUN_ARRAYS.Current_Cycle;
      Intensity(h);
      std::vector<double> ana;
      for (int32_t p = 1; p <= n; ++p) ana.push_back(REFINED_PARAMETER_ARRAYS.DERIV(p));
      ana[static_cast<size_t>(negative - 1)] = -ana[static_cast<size_t>(negative - 1)];
      auto value = [&] {
        return Without_Derivatives([&] {
          ++RUN_ARRAYS.Current_Cycle;  // the groups are placed again from the changed values
          return Intensity(h);
        });
      };
      Expect_Derivatives_Agree("RIGID_BODY_STRFAC",
                               Store_Derivative_Mismatches(value, params, ana,
                                                           {.rel_step = 1e-3, .abs_step = 1e-3, .rtol = 5e-3, .atol = 2e-3}));
    }
  }
}

// A torsion of exactly 180, where the placement has a kink, still moves its
// atom, by d sin(angle) per radian (central differences across the kink gave
// it no move, so a code on an anti torsion made the matrix singular); atoms
// placed off the line of collinear references (M3 at 180 degrees from M1 and
// M2) stand in a fixed frame at their distances, their moves as large.
TEST_F(Rigid_Body, MoleculesAtAnAntiTorsionAndOnCollinearReferences) {
  constexpr float pi = 3.14159265f;
  struct Case {
    std::string name;
    int32_t atom, slot;
    float value;
  };
  for (const Case& c : {Case{"M4 anti", 12, 11, pi}, Case{"M1, M2, M3 on a line", 11, 10, pi}}) {
    SCOPED_TRACE(c.name);
    RIGID_GROUP_ARRAYS.reset();
    Reference_Phase();
    ATOM_ARRAYS.ATOM_PAR(c.atom, c.slot) = c.value;
    ATOM_ARRAYS.ATOM_NUM(12, 11) = 1;  // M4's torsion refined
    ++RUN_ARRAYS.Current_Cycle;
    Intensity({1, 0, 1}, true);
    const auto& d = RIGID_GROUP_ARRAYS;
    // M4 (1.41 from M3) and M5 (1.1 from M1) at their distances.
    const auto distance = [&](int32_t a, int32_t b) {
      float s = 0;
      for (int r = 1; r <= 3; ++r) s += (d.Offset(r, a) - d.Offset(r, b)) * (d.Offset(r, a) - d.Offset(r, b));
      return std::sqrt(s);
    };
    EXPECT_NEAR(distance(12, 11), 1.41f, 1e-5f);
    EXPECT_NEAR(distance(13, 9), 1.1f, 1e-5f);
    for (int32_t a = 9; a <= 13; ++a)
      for (int r = 1; r <= 3; ++r) EXPECT_TRUE(std::isfinite(ATOM_ARRAYS.ATOM_PAR(a, r))) << a;
    ASSERT_EQ(d.Z_Moves.size(), 1u);
    const auto& m = d.Z_Moves[0];
    ASSERT_EQ(m.move.size(), 5u);
    const auto& own = m.move[3];
    const float size = std::sqrt(own[0] * own[0] + own[1] * own[1] + own[2] * own[2]);
    EXPECT_NEAR(size, 1.41f * std::sin(2.0769418f), 1e-5f);
  }
}

TEST_F(Rigid_Body, ReducedStructureFactorOfTheSearch) {
  Reference_Phase();
  // Without TLS groups the two routines agree (f'' included in both).
  ATOM_ARRAYS.ATOM_PAR(6, 6) = 1.0f;
  for (const auto& h : Reflections) {
    ++RUN_ARRAYS.Current_Cycle;
    const float full = Intensity(h);
    const float fa = REFLECTION_ARRAYS.ASFA(Refl, Pat), fb = REFLECTION_ARRAYS.BSFA(Refl, Pat);
    ++RUN_ARRAYS.Current_Cycle;
    const float sa = Intensity_SA(h);
    EXPECT_NEAR(sa, full, 1e-4 * full + 1e-3);
    EXPECT_NEAR(REFLECTION_ARRAYS.ASFA(Refl, Pat), fa, 1e-4 * std::sqrt(full) + 1e-3);
    EXPECT_NEAR(REFLECTION_ARRAYS.BSFA(Refl, Pat), fb, 1e-4 * std::sqrt(full) + 1e-3);
  }
  // A centric group: no sine sums.
  RIGID_GROUP_ARRAYS.reset();
  Reference_Phase();
  PHASE_SETTINGS.Cen(Ph) = 2;
  ++RUN_ARRAYS.Current_Cycle;
  Intensity_SA({2, 1, 3});
  const float b_sa = REFLECTION_ARRAYS.BSFA(Refl, Pat);
  ++RUN_ARRAYS.Current_Cycle;
  Intensity({2, 1, 3}, true);
  EXPECT_EQ(REFLECTION_ARRAYS.BSFA(Refl, Pat), 0.0f);  // f'' dropped, no sine sums
  EXPECT_NE(b_sa, 0.0f);                               // f'' C alone
}

TEST_F(Rigid_Body, LabelsMassesAndSetUpErrors) {
  struct Label_Case {
    std::string label, prefix;
    int32_t number;
  };
  for (const Label_Case& c : std::vector<Label_Case>{{"O1", "O ", 1}, {"O12", "O ", 12}, {"Fe", "Fe", 0}, {"OW7", "OW", 7},
                                                     {"C1A", "C ", 1}, {"ABC3", "AB", 3}}) {
    std::string prefix;
    int32_t number = -1;
    SPLIT_GROUP_LABEL(rt::fit(c.label, 6), prefix, number);
    EXPECT_EQ(prefix, c.prefix) << c.label;
    EXPECT_EQ(number, c.number) << c.label;
  }
  std::string s = "fe+3";
  float m = 0;
  int32_t e = -1;
  GET_ATOMIC_MASS(s, m, e);
  EXPECT_EQ(s, "FE");
  EXPECT_EQ(e, 0);
  EXPECT_FLOAT_EQ(m, 55.85f);
  s = "Xe";
  GET_ATOMIC_MASS(s, m, e);
  EXPECT_EQ(e, 1);
  EXPECT_FLOAT_EQ(m, 55.85f);  // left unchanged

  // Two groups and a free atom; a member with another prefix stops the run.
  Phase({{"O1", "O", 0, {0, 0, 0, 0, 1, 0.0f, 0, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0, 0}},
         {"O2", "O", 0, {0, 0, 0, 0, 1, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0}},
         {"C", "C", 0, {0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {"N1", "N", 0, {0, 0, 0, 0, 1, 1.0f, 0, 0, 0, 0, 0, 0.4f, 0.4f, 0.4f, 0, 0}}});
  SET_RIGID_GROUPS(Pat, Ph, 4, 0);
  EXPECT_EQ(RIGID_GROUP_ARRAYS.Last_Group(Ph), 2);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 6), 1.0f);  // option 0 written back as 1
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 3), 0.3f + 1.0f / 9.2f, 1e-6);
  EXPECT_EQ(RIGID_GROUP_ARRAYS.Label_Number(3), 0);

  rt::ConsoleCapture console;
  ATOM_ARRAYS.ATOM_LABEL(2) = rt::fit("C2", 6);
  EXPECT_EQ(Stop_Status([] { SET_RIGID_GROUPS(Pat, Ph, 4, 0); }), Fatal_Stop_Status);
  EXPECT_NE(console.out().find("Atoms in a group must have the same label  \"O \""), std::string::npos) << console.out();
  ATOM_ARRAYS.ATOM_LABEL(2) = rt::fit("O2", 6);
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 7.0f;
  EXPECT_EQ(Stop_Status([] { SET_RIGID_GROUPS(Pat, Ph, 4, 0); }), Fatal_Stop_Status);
  EXPECT_NE(console.out().find("abs(P6) must be equal to: 1, 2, 3, 4 OR 5"), std::string::npos);
  // A satellite placed before its reference group.
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 2.02f;
  ATOM_ARRAYS.ATOM_PAR(1, 16) = 4.0f;
  EXPECT_EQ(Stop_Status([] { SET_RIGID_GROUPS(Pat, Ph, 4, 0); }), Fatal_Stop_Status);
  EXPECT_NE(console.out().find("Put Main Group before its satellites"), std::string::npos);
}

TEST_F(Rigid_Body, FrameGroupAndUToBetaConversion) {
  // Option 3: the atoms' positions are kept, their spherical coordinates
  // derived; in the next set-up the group is a standard one.
  Phase({{"F1", "F", 1, {0.30f, 0.30f, 0.30f, 0, 1, 3.0f, 0, 0, 0.40f, 0.35f, 0.25f, 0.25f, 0.25f, 0.25f, 0, 0}},
         {"F2", "F", 1, {0.33f, 0.21f, 0.27f, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         {"U", "U", 0, {0.5f, 0.5f, 0.5f, 0, 1, 2, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0}}});
  ATOM_ARRAYS.ATOM_PAR(3, 13) = ATOM_ARRAYS.ATOM_PAR(3, 14) = ATOM_ARRAYS.ATOM_PAR(3, 15) = 0.01f;
  ATOM_ARRAYS.ATOM_PAR(3, 16) = 0.0f;
  SET_RIGID_GROUPS(Pat, Ph, 3, 0);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 1), 0.33f, 2e-6);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 2), 0.21f, 2e-6);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 3), 0.27f, 2e-6);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 6), 1.0f);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(1, 10), 0.0f, 1e-6);  // first atom on the frame's third axis
  EXPECT_EQ(ATOM_ARRAYS.Mag(2), 0);                       // its values are spherical now
  SET_RIGID_GROUPS(Pat, Ph, 3, 0);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 1), 0.33f, 2e-6);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 2), 0.21f, 2e-6);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(2, 3), 0.27f, 2e-6);
  // The free atom's U values became betas once (P7 reset).
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(3, 13), 19.7392088f * 0.01f / (7.1f * 7.1f), 1e-8);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(3, 15), 19.7392088f * 0.01f / (9.2f * 9.2f), 1e-8);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_PAR(3, 7), 0.0f);
}

TEST_F(Rigid_Body, ReportsOfGroupsWithANegativeOption) {
  // P6 = -1.01: option -1 with the centre of mass; a satellite with option -2.
  Phase({{"O1", "O", 0, {0, 0, 0, 0.5f, 1, -1.01f, 0, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0, 0}},
         {"O2", "C", 0, {0, 0, 0, 0.5f, 1, 0, 0, 0, 1.2f, 1.5707964f, 0, 0, 0, 0, 0, 0}},
         {"N1", "N", 0, {0, 0, 0, 0.5f, 1, -2.01f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.0f}},
         {"N2", "N", 0, {0, 0, 0, 0.5f, 1, 0, 0, 0, 1.1f, 0.5f, 0, 0, 0, 0, 0, 0}}});
  rt::ConsoleCapture console;
  SET_RIGID_GROUPS(Pat, Ph, 4, 0);
  const std::string out = console.out();
  EXPECT_EQ(RIGID_GROUP_ARRAYS.Option(1), -1);
  EXPECT_EQ(RIGID_GROUP_ARRAYS.Second(1), 1);
  // Centre of mass of O (16.00) at 0, C (12.01) at 1.2 angstrom along x and
  // the satellite's two N (14.01) on C and at 1.1 angstrom from it (theta 0.5).
  EXPECT_NEAR(RIGID_GROUP_ARRAYS.Mass(1), 56.03f, 1e-4);
  EXPECT_NEAR(RIGID_GROUP_ARRAYS.Centre_Of_Mass(1, 1), (1.2 * 12.01 + 1.2 * 14.01 + (1.2 + 1.1 * std::sin(0.5)) * 14.01) / 56.03,
              1e-5);
  EXPECT_NEAR(RIGID_GROUP_ARRAYS.Centre_Of_Mass(3, 1), 1.1 * std::cos(0.5) * 14.01 / 56.03, 1e-5);
  EXPECT_NE(out.find("==========> Phase  1"), std::string::npos) << out;
  EXPECT_NE(out.find(" ==> Standard option : rigid-body group O  Nr  1"), std::string::npos) << out;
  EXPECT_NE(out.find(" ==> Satellite group N  Nr  2  -> reference atoms : (O2    ,O2    ) of group Nr  1"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" Nr   X     Y     Z     Biso      D     Alpha     Rz"), std::string::npos);
  EXPECT_NE(out.find(" D( 2- 2) : 1.100"), std::string::npos) << out;
}

TEST_F(Rigid_Body, OrientationFileWrittenOncePerRun) {
  Reference_Phase();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("rigid_ort_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  JOB_NAMES.CODFIL = rt::fit("job", static_cast<int>(JOB_NAMES.CODFIL.size()));
  Intensity({1, 0, 1});
  Intensity({2, 1, 3});
  std::ifstream in("job1.ort");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  JOB_NAMES.reset();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  // The free atom and the three TLS atoms, two records each, from the first call only.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "ATOM      Na 1 0.11000 0.23000 0.37000");
  EXPECT_EQ(lines[1], "BETA      Na 1  0.00400 0.00300 0.00200 0.00050-0.00030 0.00020");
  EXPECT_EQ(lines[2].substr(0, 14), "ATOM      S  6");
  const std::vector<Reference_Row> ref = Read_Reference();
  for (size_t m = 0; m < 6; ++m) {
    // Fixed fields of 8 characters.
    const double v = std::stod(lines[3].substr(15 + 8 * m, 8));
    EXPECT_NEAR(v, ref[5].beta[m], 1e-5) << m;
  }
}

TEST_F(Rigid_Body, AtomsFollowChangedGroupValuesWithinACycle) {
  Reference_Phase();
  Intensity({1, 0, 1});
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 1), 0.31f);
  // A shift applied after the cycle's structure factors (the final
  // calculations run in the same cycle): the group is placed again.
  ATOM_ARRAYS.ATOM_PAR(2, 12) = 0.35f;
  Intensity({1, 0, 1});
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 1), 0.35f);
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(3, 1) - ATOM_ARRAYS.ATOM_PAR(2, 1), 0.3170655943 - 0.31, 2e-6);
}

TEST_F(Rigid_Body, DerivativeHelpers) {
  Offset_Derivs d{};
  RIGID_OFFSET_DERIVATIVES(0, 0, 0, 1, 1.5707963f, 0, d);
  const std::array<std::array<float, 3>, 6> expected = {
      {{0, 0, -1}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
  for (size_t k = 0; k < 6; ++k)
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(d[k][i], expected[k][i], 1e-6) << k << " " << i;
  // Central differences of the TLS exponent -2 pi^2 s.U.s at a general position.
  zorl::RealMat3 n{};
  n(1, 1) = 0.14f, n(1, 2) = 0.02f, n(2, 2) = 0.12f, n(2, 3) = -0.01f, n(3, 3) = 0.11f, n(3, 1) = 0.015f;
  const std::array<float, 3> h = {2, -1, 3};
  const std::array<double, 3> rho = {0.7, -1.1, 0.4};
  std::array<double, 21> v = {0.01, 0.012, 0.015, 0.001, -0.002, 0.0015, 0.002, 0.003, 0.0025, 0.0004, 0.0002,
                              -0.0003, 0.001, 0, -0.0005, 0.0003, -0.0002, 0.0004, 0.0001, -0.0003, 0.0002};
  auto exponent = [&](const std::array<double, 21>& t) {
    std::array<double, 3> s{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s[static_cast<size_t>(i)] += n(i + 1, j + 1) * h[static_cast<size_t>(j)];
    const std::array<double, 3> w = {rho[1] * s[2] - rho[2] * s[1], rho[2] * s[0] - rho[0] * s[2], rho[0] * s[1] - rho[1] * s[0]};
    auto sym = [&](size_t o, const std::array<double, 3>& x) {
      return t[o] * x[0] * x[0] + t[o + 1] * x[1] * x[1] + t[o + 2] * x[2] * x[2] +
             2 * (t[o + 3] * x[0] * x[1] + t[o + 4] * x[0] * x[2] + t[o + 5] * x[1] * x[2]);
    };
    const double s22 = -(t[12] + t[14]);
    const double S[3][3] = {{t[12], t[15], t[16]}, {t[18], s22, t[17]}, {t[19], t[20], t[14]}};
    double ws = 0;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) ws += w[i] * S[i][j] * s[j];
    return -2 * 9.869604401089358 * (sym(0, s) + sym(6, w) + 2 * ws);
  };
  std::array<float, 21> e{};
  TLS_DW_DERIVATIVES(h, n, static_cast<float>(rho[0]), static_cast<float>(rho[1]), static_cast<float>(rho[2]), e);
  for (size_t m = 0; m < 21; ++m) {
    auto p = v, q = v;
    p[m] += 1e-4;
    q[m] -= 1e-4;
    const double num = m == 13 ? 0.0 : (exponent(p) - exponent(q)) / 2e-4;
    EXPECT_NEAR(e[m], num, 1e-4 * std::fabs(num) + 1e-5) << m;
  }
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

SIMPLE_MOLECULE Cartesian_Molecule(const std::vector<std::pair<std::string, std::array<float, 3>>>& atoms) {
  SIMPLE_MOLECULE m;
  INIT_SIMPLE_MOLECULE(m, static_cast<int32_t>(atoms.size()));
  m.Coor_Type = "C";
  for (size_t i = 0; i < atoms.size(); ++i) {
    m.AtName[i] = rt::fit(atoms[i].first, 6);
    m.I_Coor[i] = atoms[i].second;
  }
  return m;
}

double Distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

TEST(Rigid_Molecule, ConnectivityWindowAndHydrogens) {
  RIGID_BODY_ERROR.reset();
  struct Case {
    const char* what;
    std::string a, b;
    float d;
    bool bonded;
  };
  for (const Case& c : {Case{"H-H", "H", "H", 1.0f, false}, Case{"H-C", "H", "C", 1.0f, true},
                        Case{"at the lower limit", "C", "C", 0.6f, true}, Case{"at the upper limit", "C", "C", 3.0f, true},
                        Case{"beyond", "C", "C", 3.01f, false}}) {
    // Atom 3 lies at d from atom 2 and far from atom 1: bonded, atom 2 is its
    // N1; otherwise N1 falls back to atom 1.
    SIMPLE_MOLECULE m = Cartesian_Molecule({{"X", {0, 0, 0}}, {c.a, {0, 5, 0}}, {c.b, {c.d, 5, 0}}});
    Connectivity(m);
    EXPECT_EQ(m.Conn[2][0], c.bonded ? 2 : 1) << c.what;
  }
  // The optional window: only a maximum given keeps the minimum at 0.6.
  SIMPLE_MOLECULE m = Cartesian_Molecule({{"C", {0, 0, 0}}, {"C", {0.5f, 0, 0}}, {"C", {0.5f, 1.4f, 0}}, {"C", {1.9f, 1.4f, 0}}});
  Connectivity(m, 0.6f, 1.5f);
  EXPECT_EQ(m.Conn[2][0], 2);  // 1.4 to atom 2, 1.49 to atom 1
  EXPECT_EQ(m.Conn[3][0], 3);
  EXPECT_FALSE(RIGID_BODY_ERROR.Err_Rigid);
}

TEST(Rigid_Molecule, ZmatrixRoundTripKeepsTheCrystalPositions) {
  RIGID_BODY_ERROR.reset();
  zorl::CELL_TYPE cell;
  zorl::Cell_Metrics_Setup(zorl::RealVec3{6.1f, 7.3f, 8.2f}, zorl::RealVec3{90.0f, 104.5f, 90.0f}, cell);
  // A puckered five-atom chain with a branch, in a rotated frame.
  SIMPLE_MOLECULE m = Cartesian_Molecule({{"C1", {0.3f, 0.2f, -0.1f}},
                                          {"C2", {1.8f, 0.25f, 0.05f}},
                                          {"C3", {2.4f, 1.6f, 0.2f}},
                                          {"O4", {3.8f, 1.7f, -0.4f}},
                                          {"N5", {1.7f, 2.7f, 0.9f}},
                                          {"H6", {-0.2f, -0.8f, 0.3f}}});
  m.Xcentre = zorl::RealVec3{0.1f, 0.2f, 0.3f};
  m.Euler = zorl::Matrix_PhiTheChi(0.3f, 0.8f, -0.5f);
  SIMPLE_MOLECULE frac = m;
  Simple_Cartesian_to_Fractional(frac, cell);
  EXPECT_EQ(frac.Coor_Type, "F");
  SIMPLE_MOLECULE z = m;
  Cartesian_to_Zmatrix(z, cell);
  ASSERT_FALSE(RIGID_BODY_ERROR.Err_Rigid) << RIGID_BODY_ERROR.Err_Rigid_Mess;
  EXPECT_EQ(z.Coor_Type, "Z");
  EXPECT_EQ(z.I_Coor[2][2], 0.0f);  // atom 3 never has a torsion
  // Distances to N1 are the bond lengths of the Cartesian molecule.
  for (size_t i = 1; i < 6; ++i)
    EXPECT_NEAR(z.I_Coor[i][0], Distance(m.I_Coor[i], m.I_Coor[static_cast<size_t>(z.Conn[i][0] - 1)]), 1e-5) << i;
  SIMPLE_MOLECULE back = z;
  Simple_Zmatrix_to_Cartesian(back);
  EXPECT_EQ(back.Coor_Type, "C");
  EXPECT_NEAR(back.I_Coor[1][1], 0.0f, 1e-6);
  EXPECT_NEAR(back.I_Coor[2][2], 0.0f, 1e-6);
  // Internal distances survive, and so do the crystal positions.
  for (size_t i = 0; i < 6; ++i)
    for (size_t j = i + 1; j < 6; ++j)
      EXPECT_NEAR(Distance(back.I_Coor[i], back.I_Coor[j]), Distance(m.I_Coor[i], m.I_Coor[j]), 2e-4) << i << " " << j;
  Simple_Cartesian_to_Fractional(back, cell);
  for (size_t i = 0; i < 6; ++i)
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(back.I_Coor[i][c], frac.I_Coor[i][c], 3e-5) << i << " " << c;
}

TEST(Rigid_Molecule, SingleAtomsAndTorsionSigns) {
  const zorl::RealVec3 p1{0, 0, 0}, p2{1.5f, 0, 0}, p3{2.0f, 1.4f, 0};
  zorl::RealVec3 plus{}, minus{}, dat{};
  Zmatrix_Atom_to_Cartesian(zorl::RealVec3{1.2f, 110.0f, 60.0f}, plus, p1, p2, p3);
  Zmatrix_Atom_to_Cartesian(zorl::RealVec3{1.2f, 110.0f, -60.0f}, minus, p1, p2, p3);
  // Mirror images through the plane of the three reference atoms (z = 0).
  EXPECT_NEAR(plus(1), minus(1), 1e-6);
  EXPECT_NEAR(plus(2), minus(2), 1e-6);
  EXPECT_NEAR(plus(3), -minus(3), 1e-6);
  Cartesian_Atom_to_Zmatrix(dat, plus, p1, p2, p3);
  EXPECT_NEAR(dat(1), 1.2f, 1e-5);
  EXPECT_NEAR(dat(2), 110.0f, 1e-3);
  EXPECT_NEAR(dat(3), 60.0f, 1e-3);
  // An anti torsion is given as +180.
  Zmatrix_Atom_to_Cartesian(zorl::RealVec3{1.2f, 110.0f, 180.0f}, plus, p1, p2, p3);
  Cartesian_Atom_to_Zmatrix(dat, plus, p1, p2, p3);
  EXPECT_NEAR(std::fabs(dat(3)), 180.0f, 1e-3);
  EXPECT_GT(dat(3), 0.0f);
  // Too few atoms for a Z-matrix: nothing changes.
  zorl::CELL_TYPE cell;
  zorl::Cell_Metrics_Setup(zorl::RealVec3{5, 5, 5}, zorl::RealVec3{90, 90, 90}, cell);
  SIMPLE_MOLECULE two = Cartesian_Molecule({{"C", {0, 0, 0}}, {"O", {1.2f, 0, 0}}});
  Cartesian_to_Zmatrix(two, cell);
  EXPECT_EQ(two.Coor_Type, "C");
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Rigid_Listings, MoleculeDescription) {
  SIMPLE_MOLECULE m;
  INIT_SIMPLE_MOLECULE(m, 3);
  m.Name = rt::fit("RGB_OW", 80);
  m.Coor_Type = "z";
  m.Therm_Type = "ISO";
  m.AtName = {"O1    ", "H2    ", "H3    "};
  m.AtSymb = {"O   ", "H   ", "H   "};
  m.I_Coor = {{0, 0, 0}, {0.96f, 0, 0}, {0.96f, 104.5f, 0}};
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
  m.Biso = {1.0f, 2.0f, 2.0f};
  m.Occ = {1, 1, 1};
  {
    rt::ConsoleCapture console;
    WRITE_SIMPLE_MOLECULE(m);
    const auto lines = Split_Lines(console.out());
    EXPECT_TRUE(Has(lines, " =>  MOLECULE of name :  RGB_OW"));
    EXPECT_TRUE(Has(lines, "            Type of Molecular description: Z-MATRIX"));
    EXPECT_TRUE(Has(lines, " Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "));
    EXPECT_TRUE(Has(lines, " H3      H        0.96000   104.50000     0.00000   1   2   0     2.00000     1.00000"));
    for (const std::string& l : lines) EXPECT_EQ(l.find("-tensor"), std::string::npos);  // ISO: no tensors
    for (const std::string& l : lines) EXPECT_EQ(l.find("Geometrical centre"), std::string::npos);
  }
  // Fractional, a dummy atom left out of the sum but not of the count, all tensors.
  m.Coor_Type = "F";
  m.Therm_Type = "TLS";
  m.AtSymb[1] = "ZE  ";
  m.I_Coor = {{0.3f, 0.3f, 0.3f}, {0.9f, 0.9f, 0.9f}, {0.6f, 0.0f, 0.3f}};
  rt::ConsoleCapture console;
  WRITE_SIMPLE_MOLECULE(m);
  const auto lines = Split_Lines(console.out());
  EXPECT_TRUE(Has(lines, "  => Geometrical centre of molecule ( RGB_OW ):   0.30000   0.10000   0.20000"));
  int tensors = 0;
  for (const std::string& l : lines) tensors += l.find("-tensor") != std::string::npos || l.find("(S31,S32,S33)") != std::string::npos;
  EXPECT_EQ(tensors, 4);  // T, L, and the S lines that name S-tensor and S31..S33 (the middle one names the codes)
  EXPECT_TRUE(Has(lines, "     + Refinement codes     (S21,S22,S23):     0.00000    0.00000    0.00000"));
}

TEST(Rigid_Listings, TLEigenAnalysis) {
  rt::ConsoleCapture console;
  // The first unit is the console; the second receives the report only when a equals b.
  WRITE_TL_EIGEN("OW", {0.01f, 0.02f, 0.03f, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 7, 6, 6, 1, 2);
  auto lines = Split_Lines(console.out());
  EXPECT_TRUE(Has(lines, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 7(OW)"));
  EXPECT_TRUE(Has(lines, " => Diagonalization of L-tensor(degrees**2) of RBG no. 7(OW)"));
  EXPECT_TRUE(Has(lines, "       1.0000   ----    1.00000    0.00000    0.00000"));
  EXPECT_TRUE(Has(lines, "       3.0000   ----    0.00000    0.00000    1.00000"));
  EXPECT_FALSE(Has(lines, " => TL-tensors of RBG defined for the refined phase(s) below:"));
  const size_t once = lines.size();
  WRITE_TL_EIGEN("OW", {0.01f, 0.02f, 0.03f, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 7, 6, 6, 2, 2);
  lines = Split_Lines(console.out());
  EXPECT_TRUE(Has(lines, " => TL-tensors of RBG defined for the refined phase(s) below:"));
  EXPECT_EQ(lines.size() - once, 2 * once + 4);
}

}  // namespace
}  // namespace brovenix::testing
