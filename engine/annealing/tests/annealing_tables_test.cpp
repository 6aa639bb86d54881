// The scattering-factor table of a reflection block and the fast squared
// structure factors: NaCl against the python3-cctbx reference, the stored
// real and imaginary parts, centrosymmetric sums, and the table's size check.
#include "engine/annealing/annealing_tables.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/integrated/tests/nacl_crystal_test_support.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

using Tables = Nacl_Crystal_Test;

float Term(int32_t j) {
  const auto H = SA_Scattering_Vector(1, j, 1);
  const float s = REFLECTION_ARRAYS.REFS(j, 4, 1);
  float v = 0.0f;
  ATOM_SF_TERM(1, Nacl_Crystal_Test::MaxR, j, 1, PHASE_SETTINGS.Nsym(1), 2, 0, PHASE_SETTINGS.Cen(1), H, s * s, v);
  return v;
}

TEST_F(Tables, SquaredStructureFactorsAgreeWithCctbx) {
  Reflections({{1, 1, 1, 1, 1}, {2, 0, 0, 1, 1}, {2, 2, 2, 1, 1}, {4, 0, 0, 1, 1}});
  SETUP_SF_TABLES(1, 1, 0, MaxR, First(), SA_Phase_Metric(1, 1));
  // column 1: the neutron scattering lengths (0.363 and 0.9577) of Na and Cl at every reflection
  const float na = SCATT_TABLES.DFP(1, 1), cl = SCATT_TABLES.DFP(2, 1);
  for (int32_t j = 0; j < 4; ++j) {
    EXPECT_NEAR(POINT_ARRAYS.SF_TERMS(2 * j + 1, 1), na, 1e-6f);
    EXPECT_NEAR(POINT_ARRAYS.SF_TERMS(2 * j + 2, 1), cl, 1e-6f);
  }
  const float ref[4] = {F2_111, F2_200, F2_222, F2_400};
  for (int32_t j = 0; j < 4; ++j) EXPECT_NEAR(Term(MaxR - j), ref[j], 2e-5f * ref[j]) << j;
  // centrosymmetric: the stored imaginary part is 0, the real part +-sqrt(F2)
  EXPECT_NEAR(REFLECTION_ARRAYS.BSFA(MaxR, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(REFLECTION_ARRAYS.ASFA(MaxR, 1)) * std::sqrt(PHASE_SETTINGS.SF_FACTOR_SQ(1)), std::sqrt(F2_111),
              1e-4f);
}

TEST_F(Tables, FixedContributionIsAddedUnderIrf3) {
  Reflections({{2, 0, 0, 1, 1}});
  SETUP_SF_TABLES(1, 1, 0, MaxR, First(), SA_Phase_Metric(1, 1));
  const float plain = Term(MaxR);
  const float a = REFLECTION_ARRAYS.ASFA(MaxR, 1);
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 3;
  // the stored part equals the atoms' own: A doubles, so the value is 4 times
  EXPECT_NEAR(Term(MaxR), 4.0f * plain, 1e-3f * plain);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.ASFA(MaxR, 1), a);  // never overwritten
}

TEST_F(Tables, MovedAtomChangesTheValue) {
  Reflections({{1, 1, 1, 1, 1}});
  SETUP_SF_TABLES(1, 1, 0, MaxR, First(), SA_Phase_Metric(1, 1));
  // Cl moved onto Na: F(111) becomes the sum of the two lengths
  for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(2, c) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 4) = ATOM_ARRAYS.ATOM_PAR(2, 4) = 0.0f;
  const float na = SCATT_TABLES.DFP(1, 1), cl = SCATT_TABLES.DFP(2, 1);
  // occupancy 4/192 over the 24 reduced operators, M = (2 x 4)^2
  const float f = 4.0f / 192 * 24 * (na + cl);
  EXPECT_NEAR(Term(MaxR), 64.0f * f * f, 1e-4f * 64.0f * f * f);
}

TEST_F(Tables, TooManyRowsStopTheRun) {
  // MaxPOINT = 60 rows: 2 atoms x 30 reflections fit, 2 x 31 do not
  std::vector<Sa_Reflection> list(30, {1, 1, 1, 1, 1});
  Reflections(list);
  EXPECT_NO_THROW(SETUP_SF_TABLES(1, 1, 0, MaxR, First(), SA_Phase_Metric(1, 1)));
  list.push_back({2, 0, 0, 1, 1});
  Reflections(list);
  rt::ConsoleCapture console;
  EXPECT_THROW(SETUP_SF_TABLES(1, 1, 0, MaxR, First(), SA_Phase_Metric(1, 1)), rt::Stop);
  const std::string log = console.out() + console.err();
  EXPECT_NE(log.find("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =      62"), std::string::npos) << log;
  EXPECT_NE(log.find("To overcome this problem increase MaxPOINT above NATM x NREF in brovenix.dim"), std::string::npos);
}

TEST_F(Tables, OrbitsAreLabelledOnTheFirstCallOnly) {
  ANNEALING_TABLES.reset();
  const std::string path = testing::Scratch_Path("orbits") + ".txt";
  rt::open(31, rt::Open{path, rt::Status::Replace});
  WRITE_ATOM_ORBITS(1, 0, 31);
  WRITE_ATOM_ORBITS(1, 0, 31);
  rt::close(31);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Na and Cl each have 4 positions in F m -3 m: two calls give 16 lines
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "    0.00000000    0.00000000    0.00000000          Na    Na        ");
  EXPECT_EQ(lines[8], "    0.00000000    0.00000000    0.00000000                          ");
}

}  // namespace
}  // namespace brovenix::testing
