// Atom-coordinate file: the positions of a centred, non-centrosymmetric phase
// against a golden file printed by gfortran (golden/atom_file.f90); the
// inversion pass of a centrosymmetric phase; the moments of a magnetic
// phase; the cone of a conical phase.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

using Atom_File = Output_Test;

std::string Golden(const char* name) {
  return Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / name);
}

void Atom(int32_t i, const char* label, float x, float y, float z) {
  auto& a = ATOM_ARRAYS;
  a.ATOM_LABEL(i) = rt::fit(label, 6);
  a.ATOM_PAR(i, 1) = x;
  a.ATOM_PAR(i, 2) = y;
  a.ATOM_PAR(i, 3) = z;
}

// Phase 2 after a phase of one atom: operators x,y,z and -x,y,-z.
void Second_Phase(const char* symbol, int32_t cen) {
  auto& ph = PHASE_SETTINGS;
  RUN_ARRAYS.Nph = 2;
  ph.Nat(1) = 1;
  Atom(1, "Xx", 0.3f, 0.3f, 0.3f);
  ph.SPG_SYMBOL(2) = rt::fit(symbol, 20);
  ph.Cen(2) = cen;
  ph.Jdi(2) = 1;
  auto& g = ph.PHASE_SPG(2);
  g.Ops.allocate(2);
  g.Ops(1) = zorl::SYM_OPER_TYPE{};
  g.Ops(2) = zorl::SYM_OPER_TYPE{};
  for (int i = 1; i <= 3; ++i) g.Ops(1).Rotation(i, i) = 1;
  g.Ops(2).Rotation(1, 1) = g.Ops(2).Rotation(3, 3) = -1;
  g.Ops(2).Rotation(2, 2) = 1;
  g.Num_Reduced_Ops = 2;
  const float cell[6] = {5.0f, 6.0f, 7.0f, 90.0f, 101.5f, 90.0f};
  for (int32_t c = 1; c <= 6; ++c) PHASE_PATTERN_PARAMETERS.CELL_PAR(2, c, 1) = cell[c - 1];
}

TEST_F(Atom_File, CentredPhaseMatchesTheGoldenFile) {
  Second_Phase("I 1 2 1", 1);
  PHASE_SETTINGS.Nat(2) = 3;
  Atom(2, "Ti", 0.1f, 0.2f, 1.25f);
  Atom(3, "Oxygen", 0.0f, 0.25f, 0.0f);
  Atom(4, "O2", 0.999996f, 0.5f, 0.5f);
  WRITE_ATOM_FILE(2, 1);
  EXPECT_FALSE(rt::is_open(22));
  EXPECT_EQ(Read_File("job2.atm"), Golden("atom_file.txt"));
}

// P 1 2/m 1 at the origin: a general atom gets its inversion images; an atom
// on the inversion centre and one on the two-fold axis one line each, as
// equal images of a primitive lattice are dropped.
TEST_F(Atom_File, CentrosymmetricPrimitivePhaseDropsEqualImages) {
  Second_Phase("P 1 2/m 1", 2);
  PHASE_SETTINGS.Nat(2) = 3;
  Atom(2, "A", 0.1f, 0.2f, 0.3f);
  Atom(3, "B", 0.5f, 0.5f, 0.0f);
  Atom(4, "C", 0.0f, 0.3f, 0.5f);
  WRITE_ATOM_FILE(2, 1);
  const std::string file = Read_File("job2.atm");
  const std::string body = file.substr(file.find("SPGR"));
  EXPECT_EQ(body.substr(body.find('\n') + 1),
            "A_1       0.10000 0.20000 0.30000\n"
            "A_2       0.90000 0.20000 0.70000\n"
            "A_3       0.90000 0.80000 0.70000\n"
            "A_4       0.10000 0.80000 0.30000\n"
            "B_1       0.50000 0.50000 0.00000\n"
            "C_1       0.00000 0.30000 0.50000\n"
            "C_2      -0.00000 0.70000 0.50000\n");  // the inverted zero keeps its sign
}

// A magnetic phase: its propagation vector, then per image of the atom the
// four lines of position, codes, imaginary part with betas and phase, and
// codes; the moment turned by the operator's magnetic matrix (the second is
// minus the identity) and the phase moved by k times the whole-number shift
// that brought the image into the cell, plus the operator's phase shift.
// Jdi -1 gives the ATOM and MK_P records instead.
TEST_F(Atom_File, MagneticPhaseImagesCarryTheirMoments) {
  ASSERT_EQ(zorl::Holohedry_Rotations(1)(1, 1), 1);
  ASSERT_EQ(zorl::Holohedry_Rotations(1)(1, 2), 0);
  Second_Phase("P 1 2 1", 1);
  auto& ph = PHASE_SETTINGS;
  auto& at = ATOM_ARRAYS;
  ph.Jbt(2) = 1;
  ph.Nvk(2) = 1;
  ph.PVK(1, 1, 2) = 0.5f;
  ph.Nat(2) = 1;
  Atom(2, "Mn", 1.1f, 0.2f, 1.3f);
  at.Typ(2) = rt::fit("MN3", 4);
  at.N_t(2) = 1;
  at.Mag(2) = 1;
  at.Vek(2) = 1;
  at.ATOM_PAR(2, 4) = 0.4f;
  const float moment[7] = {1.5f, 0.25f, 0.5f, 0.125f, 0.3f, 0.2f, 0.1f};
  for (int32_t c = 0; c < 7; ++c) at.ATOM_PAR(2, 6 + c) = moment[c];
  at.ATOM_CODE(2, 6) = 21.0f;
  at.ATOM_CODE(2, 13) = 31.0f;
  ph.MagMatIndex(1, 1, 2) = 1;
  ph.MagMatIndex(1, 2, 2) = -1;
  ph.MagMatPhase(1, 2, 2) = 0.25f;
  WRITE_ATOM_FILE(2, 1);
  const std::string zeros8 = "    0.00";
  const std::vector<std::string> expected = {
      "TITLE  Atom coordinates of phase no:  2",
      "CELL    5.000000   6.000000   7.000000  90.000000 101.500000  90.000000",
      "SPGR P 1 2 1             ",
      "JBTV   1",
      "VECK   1",
      "Vk_1   0.50000  0.00000  0.00000     MAG           ",
      // (1.1, 0.2, 1.3) -> (0.1, 0.2, 0.3): shift (-1, 0, -1), phase 0.1 - 0.5
      "Mn     MN3   1  1  0.10000 0.20000 0.30000 0.40000 1.00000   1.500   0.250   0.500",
      "                " + zeros8 + zeros8 + zeros8 + zeros8 + zeros8 + "   21.00" + zeros8 + zeros8,
      "   0.125   0.300   0.200   0.000   0.000   0.000-0.40000",
      zeros8 + zeros8 + zeros8 + zeros8 + "   31.00" + zeros8 + zeros8,
      // (-1.1, 0.2, -1.3) -> (0.9, 0.2, 0.7): shift (2, 0, 2), phase 0.1 + 1 + 0.25; the moment reversed
      "Mn     MN3   1  1  0.90000 0.20000 0.70000 0.40000 1.00000  -1.500  -0.250  -0.500",
      "                " + zeros8 + zeros8 + zeros8 + zeros8 + zeros8 + "   21.00" + zeros8 + zeros8,
      "  -0.125  -0.300  -0.200   0.000   0.000   0.000 1.35000",
      zeros8 + zeros8 + zeros8 + zeros8 + "   31.00" + zeros8 + zeros8};
  std::string text;
  for (const auto& l : expected) text += l + "\n";
  EXPECT_EQ(Read_File("job2.atm"), text);

  ph.Jdi(2) = -1;
  WRITE_ATOM_FILE(2, 1);
  const auto lines = Lines("job2.atm");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[6], "ATOM Mn       0.10000  0.20000  0.30000  0.40000  1.00000     MN3 ");
  EXPECT_EQ(lines[7], "MK_P   1     1.500    0.250    0.500    0.125    0.300    0.200 -0.40000");
  EXPECT_EQ(lines[9], "MK_P   1    -1.500   -0.250   -0.500   -0.125   -0.300   -0.200  1.35000");
}

// A conical spiral: one position per atom, x' = Q (x - p) with Q the
// transposed inverse of the cell transformation P (transposed first for Jdi
// -2); the moment Mom on a cone of half-angle psi about the axis (Phi, Theta)
// of the first atom: Mom cos psi along the axis at the zero vector (Irf 0),
// Mom sin psi as real and imaginary parts perpendicular to it, with MagPh.
TEST_F(Atom_File, ConicalPhaseWritesEachAtomOnceWithItsCone) {
  Second_Phase("P 1 2 1", 1);
  auto& ph = PHASE_SETTINGS;
  auto& at = ATOM_ARRAYS;
  for (int32_t c = 1; c <= 6; ++c) PHASE_PATTERN_PARAMETERS.CELL_PAR(2, c, 1) = c <= 3 ? 4.0f + c : 90.0f;
  zorl::Cell_Metrics_Setup({5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(2));
  ph.Jbt(2) = -5;
  ph.Nvk(2) = 1;
  ph.PVK(3, 1, 2) = 0.12f;
  ph.Nat(2) = 2;
  Atom(2, "Mn", 0.3f, 0.2f, 0.1f);
  Atom(3, "Mn2", 0.7f, 0.8f, 0.9f);
  for (int32_t a : {2, 3}) {
    at.Typ(a) = rt::fit("MN3", 4);
    at.ATOM_PAR(a, 4) = 0.4f;
    at.ATOM_PAR(a, 6) = 2.0f;                  // Mom
    at.ATOM_PAR(a, 7) = a == 2 ? 60.0f : 0.0f;  // cone half-angle
    at.ATOM_PAR(a, 8) = 0.25f;                 // MagPh
  }
  at.ATOM_PAR(2, 9) = 0.0f, at.ATOM_PAR(2, 10) = 90.0f;   // the axis along a
  at.ATOM_PAR(3, 9) = 45.0f, at.ATOM_PAR(3, 10) = 10.0f;  // not the first atom: no effect
  for (int32_t i = 1; i <= 3; ++i) ph.CELL_TRANSFORM(i, i, 2) = 1.0f;
  ph.CELL_TRANSFORM(1, 2, 2) = 1.0f;
  ph.CELL_ORIGIN(1, 2) = 0.5f;
  const auto numbers = [](const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line.substr(5));
    for (double x; in >> x;) v.push_back(x);
    return v;
  };
  struct Case {
    int32_t jdi, irf;
    const char* atom;  // the first atom's line
  };
  const Case cases[] = {{2, 0, "ATOM Mn      -0.20000  0.40000  0.10000  0.40000  1.00000     MN3 "},
                        {-2, 0, "ATOM Mn      -0.40000  0.20000  0.10000  0.40000  1.00000     MN3 "},
                        {2, 4, "ATOM Mn      -0.20000  0.40000  0.10000  0.40000  1.00000     MN3 "}};
  const double s = std::sqrt(3.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jdi * 10 + c.irf);
    ph.Jdi(2) = c.jdi;
    PHASE_PATTERN_PARAMETERS.Irf(2, 1) = c.irf;
    WRITE_ATOM_FILE(2, 1);
    const auto lines = Lines("job2.atm");
    const bool axis = c.irf == 0;
    ASSERT_EQ(lines.size(), axis ? 13u : 10u);
    EXPECT_EQ(lines[3], "JBTV   1");
    EXPECT_EQ(lines[4], axis ? "VECK   2" : "VECK   1");
    if (axis) {
      EXPECT_EQ(lines[5], "Vk_1   0.00000  0.00000  0.00000");
      EXPECT_EQ(lines[6], "Vk_2   0.00000  0.00000  0.12000");
    } else {
      EXPECT_EQ(lines[5], "Vk_1   0.00000  0.00000  0.12000     MAG           ");
    }
    const size_t at_line = axis ? 7 : 6;
    EXPECT_EQ(lines[at_line], c.atom);
    std::vector<std::vector<double>> expected;
    if (axis) expected.push_back({1, 1, 0, 0, 0, 0, 0, 0});
    expected.push_back({axis ? 2.0 : 1.0, 0, 0, s, 0, -s, 0, 0.25});
    for (size_t k = 0; k < expected.size(); ++k) {
      const std::string& line = lines[at_line + 1 + k];
      EXPECT_EQ(line.substr(0, 5), "MK_P ");
      const auto v = numbers(line);
      ASSERT_EQ(v.size(), 8u) << line;
      for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(v[i], expected[k][i], 1e-3) << line;
    }
    // the second atom (psi 0): the whole moment along the first atom's axis
    const auto last = numbers(lines.back());
    const auto uniform = numbers(lines[lines.size() - 2]);
    if (axis) { EXPECT_NEAR(uniform[1], 2.0, 1e-5); }
    for (size_t i = 1; i < 7; ++i) EXPECT_NEAR(last[i], 0.0, 1e-5) << lines.back();
  }
}

}  // namespace
}  // namespace brovenix::testing
