// Atom-coordinate file: the positions of a centred, non-centrosymmetric phase
// against a golden file printed by gfortran (golden/atom_file.f90); the
// inversion pass of a centrosymmetric phase; the stop of a magnetic
// phase.
#include <filesystem>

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

// The magnetic description is not written yet: a magnetic phase stops the
// run before its file is opened.
TEST_F(Atom_File, MagneticPhaseStopsBeforeWriting) {
  Second_Phase("P 1 2/m 1", 2);
  PHASE_SETTINGS.Jbt(2) = 1;
  EXPECT_THROW(WRITE_ATOM_FILE(2, 1), rt::Stop);
  EXPECT_FALSE(std::filesystem::exists("job2.atm"));
}

}  // namespace
}  // namespace brovenix::testing
