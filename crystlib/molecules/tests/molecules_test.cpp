// Molecule and molecular-crystal records, the orientation matrix (against
// scipy's z-y-z rotations) and the reference frame of a molecule.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using Matrix3 = rt::FArray<float, 3, 3>;

std::string blanks(int n) { return std::string(n, ' '); }

// A molecule of the given names with distinct per-atom values: atom i has
// Atom_Z i, coordinates (i, 10 i, 100 i), Biso i/10 and so on.
MOLECULE_TYPE named_molecule(const std::vector<std::string>& names) {
  MOLECULE_TYPE m;
  Init_Molecule(m, static_cast<int32_t>(names.size()));
  for (int32_t i = 1; i <= m.N_Atoms; ++i) {
    m.Atom_Name(i) = rt::fit(names[i - 1], Molecule_Atom_Name_Length);
    // Atom_Z doubles as a tag: after a reordering, Atom_Z(i) still gives the position the atom had
    // at the start, and the tests use it to look up the input.
    m.Atom_Z(i) = i;
    m.Atom_Aux_Pair(2, i) = -i;
    for (int d = 1; d <= 3; ++d) {
      // The values differ by atom and by component, so a mixed-up index shows. Atom 2 gets
      // coordinates (2, 20, 200), codes (21, 22, 23), Biso 0.2 and Occ 0.5.
      m.Coor(d, i) = static_cast<float>(i * std::pow(10, d - 1));
      m.Coor_Codes(d, i) = static_cast<float>(10 * i + d);
    }
    m.Biso(i) = 0.1f * i;
    m.Occ(i) = 1.0f / i;
  }
  return m;
}

// Joins the trimmed names into one string, so an order of one-letter atoms reads as "CAEBD".
std::string order_of(const MOLECULE_TYPE& m) {
  std::string s;
  for (int32_t i = 1; i <= m.N_Atoms; ++i) s += rt::trim(m.Atom_Name(i));
  return s;
}

// Every per-atom value of atom i of a equals that of atom j of b (the
// connectivity aside).
void expect_same_atom(const MOLECULE_TYPE& a, int32_t i, const MOLECULE_TYPE& b, int32_t j) {
  // The floats are compared exactly because a reordering copies values and does not recompute
  // them.
  EXPECT_EQ(a.Atom_Name(i), b.Atom_Name(j));
  EXPECT_EQ(a.Atom_Z(i), b.Atom_Z(j));
  EXPECT_EQ(a.Atom_Aux_Pair(2, i), b.Atom_Aux_Pair(2, j));
  for (int d = 1; d <= 3; ++d) {
    EXPECT_EQ(a.Coor(d, i), b.Coor(d, j));
    EXPECT_EQ(a.Coor_Codes(d, i), b.Coor_Codes(d, j));
  }
  EXPECT_EQ(a.Biso(i), b.Biso(j));
  EXPECT_EQ(a.Occ(i), b.Occ(j));
}

TEST(MoleculeRecords, InitMoleculeEmptiesAndSizes) {
  MOLECULE_TYPE m = named_molecule({"A", "B", "C", "D", "E"});
  m.Molecule_Name = rt::fit("benzene", Molecule_Name_Length);
  // Flags, name and matrix are set first, so the checks below show that Init_Molecule overwrites
  // old contents and does not merely leave a new record as it was.
  m.Euler_Set = m.In_Crystal = m.Connectivity_Ok = true;
  m.Euler_Matrix(2, 2) = 1.0f;
  Init_Molecule(m);
  EXPECT_EQ(m.N_Atoms, 0);
  EXPECT_EQ(m.Molecule_Name, blanks(80));
  EXPECT_FALSE(m.Atom_Name.allocated() || m.Coor.allocated() || m.Ref_Atoms.allocated() || m.Neighbours.allocated());
  EXPECT_FALSE(m.Euler_Set || m.In_Crystal || m.Connectivity_Ok);
  EXPECT_EQ(m.Euler_Matrix, Matrix3{});

  // Zero and a negative count both give an empty molecule without arrays.
  for (int32_t count : {0, -4}) {
    Init_Molecule(m, count);
    EXPECT_EQ(m.N_Atoms, 0);
    EXPECT_FALSE(m.Atom_Name.allocated());
  }
  Init_Molecule(m, 3);
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Orientation_Type, " ");
  EXPECT_EQ(m.Coordinates_Type, " ");
  EXPECT_EQ(m.TLS_Type, blanks(3));
  EXPECT_EQ(m.Euler_Matrix, Matrix3{});  // all zeros, not the identity
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(m.Atom_Name(i), blanks(20));
    EXPECT_EQ(m.Atom_Species(i), blanks(4));
    EXPECT_EQ(m.Biso(i), 0.0f);
    EXPECT_EQ(m.Occ(i), 0.0f);
    EXPECT_EQ(m.Atom_Z(i), 0);
  }
  // The first index runs over the values of one atom: three coordinates, two auxiliary numbers,
  // ten neighbours.
  EXPECT_EQ(m.Coor.size(1), 3);
  EXPECT_EQ(m.Atom_Aux_Pair.size(1), 2);
  EXPECT_EQ(m.Neighbours.size(1), 10);
  EXPECT_EQ(m.Neighbour_Data.size(2), 3);
  // The list holds pointers, so the arrays are not copied; all four must have the same array type
  // for the loop to compile.
  for (const auto* a : {&m.Ref_Atoms, &m.Neighbours, &m.Neighbour_Data, &m.Coor_Refs})
    for (int32_t v : *a) EXPECT_EQ(v, 0);
}

TEST(MoleculeRecords, CrystalRecordAndErrorState) {
  MOLECULAR_CRYSTAL_TYPE c;
  // The second argument is the number of free atoms and the third the number of molecules; an
  // omitted count gives zero and no array.
  Init_Molecular_Crystal(c, std::nullopt, 2);
  EXPECT_EQ(c.N_Molecules, 2);
  EXPECT_EQ(c.N_Free_Atoms, 0);
  EXPECT_FALSE(c.Free_Atoms.allocated());
  ASSERT_EQ(c.Molecules.size(), 2);
  // The molecules of a new crystal are themselves empty; each still needs its own Init_Molecule or
  // an assignment.
  for (const MOLECULE_TYPE& m : c.Molecules) {
    EXPECT_EQ(m.N_Atoms, 0);
    EXPECT_FALSE(m.Coor.allocated());
  }
  // Called on a crystal that already holds two molecules, so the omitted count must also release
  // the old array.
  Init_Molecular_Crystal(c, 0);
  EXPECT_EQ(c.N_Molecules, 0);
  EXPECT_FALSE(c.Molecules.allocated());
  EXPECT_FALSE(c.Free_Atoms.allocated());
  // A leftover value that the next call has to clear.
  c.N_Extra_1 = 7;
  Init_Molecular_Crystal(c, 3);
  EXPECT_EQ(c.N_Free_Atoms, 3);
  EXPECT_EQ(c.N_Extra_1, 0);
  ASSERT_EQ(c.Free_Atoms.size(), 3);
  EXPECT_EQ(c.Free_Atoms(3).Label, blanks(Atom_Label_Length));

  Molecule_Error_State.Molecule_Error_Flag = true;
  Molecule_Error_State.Molecule_Error_Message = "x";
  Reset_Molecule_Error();
  EXPECT_FALSE(Molecule_Error_State.Molecule_Error_Flag);
  // A cleared message is 150 blanks and not an empty string, so code that looks for a message has
  // to trim it or test the flag.
  EXPECT_EQ(Molecule_Error_State.Molecule_Error_Message, blanks(150));
}

TEST(MoleculeRecords, CopiesOwnTheirArrays) {
  const MOLECULE_TYPE original = named_molecule({"A", "B", "C"});
  MOLECULE_TYPE copy = original;
  copy.Coor(1, 2) = -99.0f;
  copy.Atom_Name(3) = rt::fit("Z", 20);
  // Resizing the copy replaces its arrays altogether; the original must keep its three atoms and
  // its own values.
  Init_Molecule(copy, 1);
  EXPECT_EQ(original.N_Atoms, 3);
  EXPECT_EQ(original.Coor(1, 2), 2.0f);
  EXPECT_EQ(rt::trim(original.Atom_Name(3)), "C");
  MOLECULAR_CRYSTAL_TYPE c;
  Init_Molecular_Crystal(c, std::nullopt, 1);
  c.Molecules(1) = original;
  MOLECULAR_CRYSTAL_TYPE d = c;
  // Two levels are checked here: copying the crystal must copy its molecules, and with them the
  // arrays inside each molecule.
  d.Molecules(1).Biso(1) = 5.0f;
  EXPECT_EQ(c.Molecules(1).Biso(1), original.Biso(1));
}

// ----------------------------------------------------------- orientation

void expect_rows(const Matrix3& m, const std::vector<std::vector<double>>& rows, double tolerance) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), rows[i - 1][j - 1], tolerance) << i << "," << j;
}

TEST(OrientationMatrix, KnownAngles) {
  struct Case {
    std::string code;
    float phi, theta, chi;
    std::vector<std::vector<double>> rows;
  };
  // The Euler matrix is the polar one seen from axes turned by 90 degrees about z. For 30, 40, 50
  // the second polar row (0.909616, 0.263258, 0.321394) becomes the first Euler row (0.263258,
  // -0.909616, -0.321394): the first two entries change places, then the last two change sign.
  const std::vector<Case> cases = {
      {"E", 0, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"P", 0, 0, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"P", 0, 90, 0, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {"E", 0, 90, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
      {"P", 30, 40, 50, {{0.043412, -0.829598, 0.55667}, {0.909616, 0.263258, 0.321394}, {-0.413176, 0.492404, 0.766044}}},
      {"E", 30, 40, 50, {{0.263258, -0.909616, -0.321394}, {0.829598, 0.043412, 0.55667}, {-0.492404, -0.413176, 0.766044}}},
      // Only an upper-case E means Euler angles.
      {"e", 30, 40, 50, {{0.043412, -0.829598, 0.55667}, {0.909616, 0.263258, 0.321394}, {-0.413176, 0.492404, 0.766044}}},
      {" ", 0, 90, 0, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " " + std::to_string(c.phi) + " " + std::to_string(c.theta) + " " + std::to_string(c.chi));
    Matrix3 m;
    Set_Euler_Matrix(c.code, c.phi, c.theta, c.chi, m);
    // The expected values are rounded to six decimals, so the tolerance has to cover that rounding
    // as well as float arithmetic.
    expect_rows(m, c.rows, 1.5e-6);
  }
}

TEST(OrientationMatrix, PolarMatrixIsTheZyzRotation) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/polar_rotations.txt");
  ASSERT_TRUE(in) << "reference written by scripts/references/make-molecules-reference";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    float phi = 0, theta = 0, chi = 0;
    std::vector<std::vector<double>> rows(3, std::vector<double>(3));
    // A line holds twelve numbers: the three angles, then the nine matrix elements row by row.
    fields >> phi >> theta >> chi;
    for (auto& row : rows)
      for (double& v : row) fields >> v;
    // The stream goes bad if any of the twelve numbers is missing or unreadable, so a damaged line
    // stops the test instead of being compared as zeros.
    ASSERT_TRUE(fields) << line;
    Matrix3 m;
    Set_Euler_Matrix("P", phi, theta, chi, m);
    SCOPED_TRACE(line);
    expect_rows(m, rows, 2e-6);
    // Orthogonal with determinant +1.
    double det = 0;
    for (int j = 1; j <= 3; ++j) {
      // j1 and j2 are the two columns that follow j in cyclic order: 2 and 3 for j = 1, 3 and 1
      // for j = 2, 1 and 2 for j = 3. The cyclic order carries the sign of each cofactor, so every
      // term of the expansion along row 1 is added.
      const int j1 = j % 3 + 1, j2 = (j + 1) % 3 + 1;
      det += m(1, j) * (double(m(2, j1)) * m(3, j2) - double(m(2, j2)) * m(3, j1));
      for (int k = 1; k <= 3; ++k) {
        // Product of columns j and k: 1 for a column with itself, 0 for two different ones. The
        // sums are in double so that they add little rounding of their own.
        double dot = 0;
        for (int i = 1; i <= 3; ++i) dot += double(m(i, j)) * m(i, k);
        EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-6);
      }
    }
    EXPECT_NEAR(det, 1.0, 1e-6);
    ++count;
  }
  // Without the count, an empty or shortened fixture file would pass unnoticed.
  EXPECT_EQ(count, 40);
}

// ---------------------------------------------------------- reference frame

TEST(ReferenceFrame, FixReferenceOrders) {
  struct Case {
    std::vector<std::string> names;
    std::optional<int32_t> origin, xaxis, plane;
    std::string order;
  };
  // The origin atom goes first, the X-axis atom second and the plane atom third; the others follow
  // in their old order. With 3, 1, 5 that is C, A, E, then B and D. Omitted positions default to
  // 1, 2 and 3, so 5 and 4 with no plane atom give E, D, C, then A and B.
  const std::vector<Case> cases = {
      {{"A", "B", "C", "D", "E"}, 3, 1, 5, "CAEBD"},
      {{"A", "B", "C", "D"}, 2, 1, 3, "BACD"},
      {{"A", "B", "C", "D", "E"}, std::nullopt, std::nullopt, std::nullopt, "ABCDE"},
      {{"A", "B", "C", "D", "E"}, 5, 4, std::nullopt, "EDCAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const MOLECULE_TYPE input = named_molecule(c.names);
    MOLECULE_TYPE m = input;
    // A null result means the molecule is reordered in place.
    Fix_Reference(m, nullptr, c.origin, c.xaxis, c.plane);
    EXPECT_FALSE(Molecule_Error_State.Molecule_Error_Flag);
    EXPECT_EQ(order_of(m), c.order);
    // Every per-atom value travels with its atom.
    for (int32_t i = 1; i <= m.N_Atoms; ++i) expect_same_atom(m, i, input, m.Atom_Z(i));
    // With a result molecule the input never changes.
    MOLECULE_TYPE kept = input, result;
    Fix_Reference(kept, &result, c.origin, c.xaxis, c.plane);
    EXPECT_EQ(order_of(kept), order_of(input));
    EXPECT_EQ(order_of(result), c.order);
  }
}

TEST(ReferenceFrame, FixReferenceRenumbersTheConnectivity) {
  MOLECULE_TYPE m = named_molecule({"A", "B", "C", "D"});
  const int32_t refs[4][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  for (int32_t i = 1; i <= 4; ++i)
    for (int d = 1; d <= 3; ++d) m.Ref_Atoms(d, i) = refs[i - 1][d - 1];
  m.Ref_Atoms(3, 4) = 4;  // a 4 stays 4
  // The rows of Ref_Atoms move with their atoms in both cases, but the positions stored in them
  // are renumbered only when Connectivity_Ok is set.
  for (bool set : {true, false}) {
    SCOPED_TRACE(set);
    MOLECULE_TYPE w = m;
    w.Connectivity_Ok = set;
    Fix_Reference(w, nullptr, 2, 1, 3);
    ASSERT_EQ(order_of(w), "BACD");
    // Atoms B and A changed places; 1 and 2 swap when renumbered.
    const int32_t renumbered[4][3] = {{2, 0, 0}, {0, 0, 0}, {1, 2, 0}, {3, 1, 4}};
    const int32_t moved[4][3] = {{1, 0, 0}, {0, 0, 0}, {2, 1, 0}, {3, 2, 4}};
    for (int32_t i = 1; i <= 4; ++i)
      for (int d = 1; d <= 3; ++d) EXPECT_EQ(w.Ref_Atoms(d, i), (set ? renumbered : moved)[i - 1][d - 1]) << i << d;
  }
}

TEST(ReferenceFrame, RefusedPositionsChangeNothing) {
  struct Case {
    int32_t atoms, origin, xaxis, plane;
    bool with_result;
    std::string message;
  };
  const std::string outside = "Error in Fix_Reference: an atom position lies outside the molecule";
  // Valid positions run from 1 to the number of atoms, so 0 and 6 are refused for five atoms and 4
  // for two. The molecule without atoms gets its own message although its positions lie outside
  // too, so that check comes before the range check.
  const std::vector<Case> cases = {
      {5, 2, 2, 3, false, "The atom defining origin and X axis is the same"},
      {5, 1, 4, 1, true, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {5, 1, 4, 4, false, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {0, 1, 2, 3, true, "Error in Fix_Reference: The optional variable was not dimensioned!"},
      {5, 6, 2, 3, false, outside},
      {5, 1, 0, 3, true, outside},
      {2, 1, 2, 4, false, outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> names;
    for (int32_t i = 0; i < c.atoms; ++i) names.push_back(std::string(1, char('A' + i)));
    const MOLECULE_TYPE input = named_molecule(names);
    // The result starts with one atom, so finding it empty afterwards shows that a refusal clears
    // it, while the input keeps its order.
    MOLECULE_TYPE m = input, result = named_molecule({"X"});
    Fix_Reference(m, c.with_result ? &result : nullptr, c.origin, c.xaxis, c.plane);
    EXPECT_TRUE(Molecule_Error_State.Molecule_Error_Flag);
    // The message is held at a fixed length of 150, so the expected text is padded before the
    // comparison.
    EXPECT_EQ(Molecule_Error_State.Molecule_Error_Message, rt::fit(c.message, 150));
    EXPECT_EQ(order_of(m), order_of(input));
    if (c.with_result) {
      EXPECT_EQ(result.N_Atoms, 0);
      EXPECT_FALSE(result.Coor.allocated());
    }
  }
  // An empty molecule without a result comes back unchanged, with no error.
  MOLECULE_TYPE empty;
  // The last case above left the error flag set, so this call also shows that Fix_Reference clears
  // an old error when it finds none.
  Fix_Reference(empty);
  EXPECT_FALSE(Molecule_Error_State.Molecule_Error_Flag);
  EXPECT_EQ(empty.N_Atoms, 0);
}

MOLECULE_TYPE cartesian(const std::vector<std::array<float, 3>>& atoms) {
  std::vector<std::string> names;
  for (size_t i = 0; i < atoms.size(); ++i) names.push_back("A" + std::to_string(i + 1));
  // Only the coordinates are replaced below; the other values of named_molecule stay, in
  // particular Atom_Z as the tag of the original position.
  MOLECULE_TYPE m = named_molecule(names);
  m.Coordinates_Type = "C";
  for (int32_t i = 1; i <= m.N_Atoms; ++i)
    for (int d = 1; d <= 3; ++d) m.Coor(d, i) = atoms[i - 1][d - 1];
  return m;
}

TEST(ReferenceFrame, FixOrientCartesianExample) {
  MOLECULE_TYPE m = cartesian({{0, 0, 0}, {0, 2, 0}, {1, 2, 0}});
  const MOLECULE_TYPE input = m;
  MOLECULE_TYPE result;
  Matrix3 rot;
  Fix_Orient_Cartesian(m, &result, std::nullopt, std::nullopt, std::nullopt, &rot);
  ASSERT_FALSE(Molecule_Error_State.Molecule_Error_Flag);
  // Atom 2 lies at distance 2 from the origin atom, which puts it at (2, 0, 0). Atom 3, at (1, 2,
  // 0), reaches 2 along that direction and 1 across it, hence (2, 1, 0).
  const float expected[3][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}};
  for (int32_t i = 1; i <= 3; ++i)
    for (int d = 1; d <= 3; ++d) EXPECT_NEAR(result.Coor(d, i), expected[i - 1][d - 1], 1e-6);
  // The columns are the new axes in the old coordinates: x along (0, 1, 0), y along (1, 0, 0), and
  // z as their cross product (0, 0, -1), which keeps the frame right-handed.
  expect_rows(rot, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, 1e-6);
  EXPECT_EQ(m.Coor, input.Coor);  // the input is not changed
}

TEST(ReferenceFrame, FixOrientCartesianKeepsTheShape) {
  // The fixed seed makes the trials repeat from run to run.
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  for (int trial = 0; trial < 20; ++trial) {
    // The molecules have 3 to 8 atoms; three is the least that can define a plane.
    std::vector<std::array<float, 3>> atoms(3 + trial % 6);
    for (auto& a : atoms) a = {u(gen), u(gen), u(gen)};
    const int32_t n = static_cast<int32_t>(atoms.size());
    // Three successive positions, wrapping round at n, which are distinct because n is at least 3.
    // Trial 7 has four atoms and takes 4, 1 and 2.
    const int32_t origin = 1 + trial % n, xaxis = 1 + (trial + 1) % n, plane = 1 + (trial + 2) % n;
    MOLECULE_TYPE m = cartesian(atoms);
    Matrix3 rot;
    Fix_Orient_Cartesian(m, nullptr, origin, xaxis, plane, &rot);
    ASSERT_FALSE(Molecule_Error_State.Molecule_Error_Flag);
    SCOPED_TRACE(trial);
    EXPECT_EQ(rt::trim(m.Atom_Name(1)), "A" + std::to_string(origin));
    // This zero is exact, since the origin atom is subtracted from itself; the other zeros come
    // out of a rotation and need a tolerance.
    EXPECT_EQ(m.Coor(1, 1), 0.0f);
    EXPECT_NEAR(m.Coor(2, 2), 0.0f, 1e-5);
    EXPECT_NEAR(m.Coor(3, 2), 0.0f, 1e-5);
    // The second atom lies on the positive X axis and the third in the XY plane with y not
    // negative. These signs fix the frame; without them a half turn about an axis would also pass.
    EXPECT_GT(m.Coor(1, 2), 0.0f);
    EXPECT_NEAR(m.Coor(3, 3), 0.0f, 1e-5);
    EXPECT_GE(m.Coor(2, 3), 0.0f);
    for (int32_t i = 1; i <= n; ++i) {
      // input - origin = Rot_Matrix * new position, atom by atom.
      const auto& in = atoms[m.Atom_Z(i) - 1];
      for (int d = 1; d <= 3; ++d) {
        double back = 0;
        for (int e = 1; e <= 3; ++e) back += double(rot(d, e)) * m.Coor(e, i);
        EXPECT_NEAR(back, in[d - 1] - atoms[origin - 1][d - 1], 5e-5);
      }
      // Every interatomic distance is kept.
      for (int32_t j = 1; j < i; ++j) {
        const auto& jn = atoms[m.Atom_Z(j) - 1];
        double before = 0, after = 0;
        for (int d = 1; d <= 3; ++d) {
          before += std::pow(double(in[d - 1]) - jn[d - 1], 2);
          after += std::pow(double(m.Coor(d, i)) - m.Coor(d, j), 2);
        }
        EXPECT_NEAR(std::sqrt(after), std::sqrt(before), 5e-5);
      }
    }
  }
}

TEST(ReferenceFrame, FixOrientCartesianRefusesFramesWithoutAPlane) {
  struct Case {
    std::vector<std::array<float, 3>> atoms;
    std::string message;
  };
  // No positions are given, so atoms 1, 2 and 3 define the frame. In the fourth case the atom off
  // the line is the fourth, which does not help. In the last one the plane atom sits on the origin
  // atom, which counts as collinear.
  const std::vector<Case> cases = {
      {{}, "Error in Fix_Reference: The optional variable was not dimensioned!"},
      {{{0, 0, 0}, {1, 0, 0}}, "Error in Fix_Orient_Cartesian: the molecule needs at least three atoms"},
      {{{1, 1, 1}, {1, 1, 1}, {0, 2, 0}}, "Error in Fix_Orient_Cartesian: the X-axis atom lies on the origin atom"},
      {{{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {0, 1, 0}}, "Error in Fix_Orient_Cartesian: the reference atoms are collinear"},
      {{{0, 0, 0}, {1, 2, 0}, {0, 0, 0}}, "Error in Fix_Orient_Cartesian: the reference atoms are collinear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The empty molecule is an error in both rounds here, whereas Fix_Reference called directly
    // without a result accepts it.
    for (bool with_result : {false, true}) {
      MOLECULE_TYPE m = cartesian(c.atoms);
      const MOLECULE_TYPE input = m;
      MOLECULE_TYPE result = cartesian({{1, 2, 3}});
      Matrix3 rot{};
      // A marker value: if it is still there afterwards, the matrix was not written on a refusal.
      rot(1, 1) = 7.0f;
      Fix_Orient_Cartesian(m, with_result ? &result : nullptr, std::nullopt, std::nullopt, std::nullopt, &rot);
      EXPECT_TRUE(Molecule_Error_State.Molecule_Error_Flag);
      EXPECT_EQ(Molecule_Error_State.Molecule_Error_Message, rt::fit(c.message, 150));
      EXPECT_EQ(m.Coor, input.Coor);
      EXPECT_EQ(rot(1, 1), 7.0f);  // not set
      if (with_result) {
        EXPECT_EQ(result.N_Atoms, 0);
      }
    }
  }
  // The error state is shared by all tests in the program, so it is left clear after these
  // deliberate errors.
  Reset_Molecule_Error();
}

}  // namespace
