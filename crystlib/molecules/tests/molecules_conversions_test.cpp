// Conversions of molecules between Cartesian, fractional, spherical and
// Z-matrix coordinates, and the connectivity they build on: the worked
// numbers, every refusal, and round trips on random molecules against numpy
// (scripts/references/make-molecule-conversion-reference).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// One input row for molecule(). x, y, z mean whatever the molecule's kind says: positions for "C"
// and "F", radius and two angles for "S", distance, angle and torsion for "Z". n1 to n3 are
// 1-based atom numbers, and 0, the value when a row leaves them out, means no reference.
struct Atom {
  std::string name, species;
  float x, y, z;
  int n1 = 0, n2 = 0, n3 = 0;
};

// Builds an unplaced test molecule and stores kind exactly as given, so a wrong letter or case
// such as "c" can reach the conversions. An empty list gives a molecule of zero atoms.
// Connectivity_Ok is not touched here; tests that want their own n1 to n3 used must set it.
MOLECULE_TYPE molecule(const std::string& kind, const std::vector<Atom>& atoms) {
  MOLECULE_TYPE m;
  Init_Molecule(m, static_cast<int32_t>(atoms.size()));
  m.Molecule_Name = rt::fit("TEST", Molecule_Name_Length);
  m.Coordinates_Type = kind;
  for (int32_t i = 1; i <= m.N_Atoms; ++i) {
    // The molecule's arrays count from 1 and the vector from 0, so atom 1 comes from atoms[0].
    const Atom& a = atoms[i - 1];
    // Names are fitted to the fixed field length, which is why the tests pass them through
    // rt::trim before comparing.
    m.Atom_Name(i) = rt::fit(a.name, Molecule_Atom_Name_Length);
    m.Atom_Species(i) = rt::fit(a.species, Molecule_Atom_Species_Length);
    m.Coor(1, i) = a.x;
    m.Coor(2, i) = a.y;
    m.Coor(3, i) = a.z;
    m.Ref_Atoms(1, i) = a.n1;
    m.Ref_Atoms(2, i) = a.n2;
    m.Ref_Atoms(3, i) = a.n3;
    // A different value per atom (1.5 for the first, 5.5 for the fifth), so a test can tell
    // whether this value travelled with its atom when the order changes.
    m.Biso(i) = 0.5f + i;
    m.Occ(i) = 1.0f;
  }
  return m;
}

// Sets only the raw placement: the centre in fractions of the cell, three angles in degrees and
// the convention they follow ("P" or "E"). The rotation matrix is left to the conversions, so
// Euler_Set in a result shows that they derived it.
void place(MOLECULE_TYPE& m, RealVec3 centre, RealVec3 angles, const std::string& kind) {
  m.In_Crystal = true;
  m.Centre = centre;
  m.Orientation = angles;
  m.Orientation_Type = kind;
}

// Lengths first, then the three angles in degrees, in the order Cell_Metrics_Setup takes them.
CELL_TYPE cell(float a, float b, float c, float al, float be, float ga) {
  CELL_TYPE cl;
  Cell_Metrics_Setup(RealVec3{{a, b, c}}, RealVec3{{al, be, ga}}, cl);
  return cl;
}

// Copies one atom's column out of Coor, where the first index is the component and the second the
// atom, both from 1.
RealVec3 coor(const MOLECULE_TYPE& m, int32_t i) { return RealVec3{{m.Coor(1, i), m.Coor(2, i), m.Coor(3, i)}}; }

// Compares component by component. A tolerance of 0 asks for exact equality, and a NaN fails at
// any tolerance.
void expect_near3(const RealVec3& got, float x, float y, float z, float tol) {
  EXPECT_NEAR(got(1), x, tol);
  EXPECT_NEAR(got(2), y, tol);
  EXPECT_NEAR(got(3), z, tol);
}

// Cartesian distance of two atoms, only meaningful while m is in "C" coordinates. The floats are
// widened before subtracting so that the check adds no single-precision rounding of its own.
double distance(const MOLECULE_TYPE& m, int32_t i, int32_t j) {
  double s = 0;
  for (int d = 1; d <= 3; ++d) s += std::pow(double(m.Coor(d, i)) - m.Coor(d, j), 2);
  return std::sqrt(s);
}

// Distance of two fractional points in the cell's own metric (independent of
// the Cartesian frame the library chooses).
double cell_distance(const CELL_TYPE& c, const RealVec3& p, const RealVec3& q) {
  const double a[3] = {c.Lengths(1), c.Lengths(2), c.Lengths(3)};
  const double rad = 3.14159265358979323846 / 180.0;
  // Angles(1) lies between axes 2 and 3, Angles(2) between 1 and 3, and Angles(3) between 1 and 2,
  // so ca[0] belongs in the 2-3 element of the matrix below.
  const double ca[3] = {std::cos(c.Angles(1) * rad), std::cos(c.Angles(2) * rad), std::cos(c.Angles(3) * rad)};
  // Metric tensor: element i,j is the dot product of axes i and j, and the squared length of a
  // fractional difference d is d*g*d. In the cell 5, 6, 7 a step of 0.1 along the first axis gives
  // 0.01 * 25 = 0.25, a distance of 0.5.
  const double g[3][3] = {{a[0] * a[0], a[0] * a[1] * ca[2], a[0] * a[2] * ca[1]},
                          {a[0] * a[1] * ca[2], a[1] * a[1], a[1] * a[2] * ca[0]},
                          {a[0] * a[2] * ca[1], a[1] * a[2] * ca[0], a[2] * a[2]}};
  const double d[3] = {double(p(1)) - q(1), double(p(2)) - q(2), double(p(3)) - q(3)};
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += d[i] * g[i][j] * d[j];
  return std::sqrt(s);
}

// The message field is padded to a fixed length, so it is trimmed here to compare with plain
// literals.
std::string message() { return rt::trim(Molecule_Error_State.Molecule_Error_Message); }
bool failed() { return Molecule_Error_State.Molecule_Error_Flag; }

class Conversions : public ::testing::Test {
 protected:
  // The error state is global and outlives a test, so it is cleared before each one. Tests that go
  // on after an expected failure must also call Reset_Molecule_Error themselves, or the old flag
  // spoils the next check.
  void SetUp() override { Reset_Molecule_Error(); }
};

TEST_F(Conversions, WorkedNumbers) {
  const CELL_TYPE cubic = cell(10, 10, 10, 90, 90, 90);
  MOLECULE_TYPE m = molecule("C", {{"A", "C", 1, 0, 0}});
  // All angles are zero, so the rotation is the identity and only the centre and the cell matter:
  // x = 1 becomes 1/10 + 0.5 = 0.6.
  place(m, RealVec3{{0.5f, 0.5f, 0.5f}}, RealVec3{}, "P");
  MOLECULE_TYPE f;
  // With an output pointer the result goes to f and m keeps its coordinates; the call without one
  // below converts f in place.
  Cartesian_to_Fractional(m, cubic, &f);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(m.Coordinates_Type, "C");  // the input stays
  EXPECT_EQ(f.Coordinates_Type, "F");
  EXPECT_TRUE(f.Euler_Set);
  expect_near3(coor(f, 1), 0.6f, 0.5f, 0.5f, 1e-6f);
  Fractional_to_Cartesian(f, cubic);
  EXPECT_TRUE(f.Euler_Set);
  expect_near3(coor(f, 1), 1, 0, 0, 1e-6f);

  // Spherical values are radius, angle from z, angle from x in the xy plane. The atom on y gives
  // 1, 90, 90. At the origin both angles are undefined, and on z the last one is; they are
  // expected as 0.
  MOLECULE_TYPE s = molecule("C", {{"O", "C", 0, 0, 0}, {"Y", "C", 0, 1, 0}, {"Z", "C", 0, 0, 1}});
  Cartesian_to_Spherical(s);
  EXPECT_EQ(s.Coordinates_Type, "S");
  expect_near3(coor(s, 1), 0, 0, 0, 0);
  expect_near3(coor(s, 2), 1, 90, 90, 1e-5f);
  expect_near3(coor(s, 3), 1, 0, 0, 1e-5f);

  // x = 2 * sin(90) * cos(0) = 2 for the first atom and z = 2 * cos(0) = 2 for the second. The
  // tolerance absorbs the rounding of degrees to radians.
  MOLECULE_TYPE sph = molecule("S", {{"A", "C", 2, 90, 0}, {"B", "C", 2, 0, 0}});
  MOLECULE_TYPE c;
  Spherical_to_Cartesian(sph, &c);
  ASSERT_FALSE(failed());
  EXPECT_EQ(sph.Coordinates_Type, "S");
  EXPECT_EQ(sph.Coor(1, 1), 2.0f);
  EXPECT_EQ(c.Coordinates_Type, "C");
  // The molecule name and the per-atom values have to reach the output molecule too, not just the
  // coordinates.
  EXPECT_EQ(c.Molecule_Name, sph.Molecule_Name);
  EXPECT_EQ(c.Biso(2), sph.Biso(2));
  expect_near3(coor(c, 1), 2, 0, 0, 1e-6f);
  expect_near3(coor(c, 2), 0, 0, 2, 1e-6f);

  // x is placed 1.5 from a, at 100 degrees to the direction a-b, with torsion 60 about it measured
  // from cc. Along a-b that is 1.5 * cos(100) = -0.2605; across it 1.5 * sin(100) = 1.4772, which
  // splits into 1.4772 * cos(60) = 0.7386 on y and 1.4772 * sin(60) = 1.2793 on z.
  const RealVec3 a{{0, 0, 0}}, b{{1, 0, 0}}, cc{{1, 1, 0}};
  RealVec3 x, values;
  Atom_Position_From_Zmatrix(RealVec3{{1.5f, 100.0f, 60.0f}}, x, a, b, cc);
  expect_near3(x, -0.2605f, 0.7386f, 1.2793f, 5e-5f);
  Zmatrix_Values_From_Positions(values, x, a, b, cc);
  expect_near3(values, 1.5f, 100.0f, 60.0f, 1e-4f);
  RealVec3 x90, x270;
  Atom_Position_From_Zmatrix(RealVec3{{1.5f, 100.0f, 90.0f}}, x90, a, b, cc);
  Atom_Position_From_Zmatrix(RealVec3{{1.5f, 100.0f, 270.0f}}, x270, a, b, cc);
  expect_near3(x270, x90(1), x90(2), x90(3), 1e-6f);
  RealVec3 anti;
  // Torsions of -180 and 180 are the same position, so the sign cannot be recovered; reading it
  // back must give exactly +180.
  Atom_Position_From_Zmatrix(RealVec3{{1.5f, 100.0f, -180.0f}}, anti, a, b, cc);
  Zmatrix_Values_From_Positions(values, anti, a, b, cc);
  EXPECT_EQ(values(3), 180.0f);
  // Degenerate points give finite values.
  Atom_Position_From_Zmatrix(RealVec3{{1.5f, 100.0f, 60.0f}}, x, a, a, cc);
  for (float v : x) EXPECT_TRUE(std::isfinite(v));
  // Here the atom lies on its first reference, so the distance is 0 and the angle has no direction
  // to be measured from.
  Zmatrix_Values_From_Positions(values, a, a, b, cc);
  for (float v : values) EXPECT_TRUE(std::isfinite(v));
}

// Runs each conversion on input it must refuse and checks the message, the untouched input and the
// emptied output.
TEST_F(Conversions, RefusalsLeaveEverythingAsItWas) {
  const CELL_TYPE cubic = cell(10, 10, 10, 90, 90, 90);
  // kind, atoms and placed describe the input to build, with atoms counting how many entries of
  // three are used. expected is the whole message text, so a change of wording or capitals in the
  // library shows up here.
  struct Row {
    const char* what;
    std::string kind;
    int atoms;
    bool placed;
    std::function<void(MOLECULE_TYPE&, MOLECULE_TYPE*)> convert;
    std::string expected;
  };
  // Adapts the conversions that need a cell to the two-argument form of Row::convert. The returned
  // lambda holds cubic by reference, so the table must not outlive it.
  const auto with_cell = [&](void (*f)(MOLECULE_TYPE&, const CELL_TYPE&, MOLECULE_TYPE*)) {
    return [f, &cubic](MOLECULE_TYPE& m, MOLECULE_TYPE* n) { f(m, cubic, n); };
  };
  // Kinds are case-sensitive: "c" and "f" are refused. Two-step conversions replace the inner
  // message with their own and name the step: a spherical molecule without placement passes the
  // step to Cartesian and fails at the one to fractional, hence (II), while a Z-matrix of two
  // atoms already fails at the first, hence (I). Cartesian_to_Zmatrix is wrapped in a lambda
  // because its optional cell argument does not fit the signature.
  const std::vector<Row> table = {
      {"C->F kind", "c", 3, true, with_cell(Cartesian_to_Fractional),
       "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
      {"C->F atoms", "C", 0, true, with_cell(Cartesian_to_Fractional),
       "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"C->F unplaced", "C", 3, false, with_cell(Cartesian_to_Fractional),
       "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
      {"F->C kind", "C", 3, true, with_cell(Fractional_to_Cartesian),
       "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
      {"F->C atoms", "F", 0, true, with_cell(Fractional_to_Cartesian),
       "Error in Fractional_to_Cartesian: No atoms are defined"},
      {"C->S kind", "S", 3, false, Cartesian_to_Spherical,
       "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"},
      {"C->S atoms", "C", 0, false, Cartesian_to_Spherical, "Error in Cartesian_to_Spherical: No atoms are defined"},
      {"S->C kind", "C", 3, false, Spherical_to_Cartesian,
       "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
      {"S->C atoms", "S", 0, false, Spherical_to_Cartesian, "Error in Spherical_to_Cartesian: No atoms are defined"},
      {"F->S kind", "f", 3, false, with_cell(Fractional_to_Spherical),
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates"},
      {"F->S atoms", "F", 0, false, with_cell(Fractional_to_Spherical),
       "Error in Fractional_to_Spherical: No atoms are defined"},
      {"Z->C kind", "C", 3, false, Zmatrix_to_Cartesian,
       "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"},
      {"Z->C atoms", "Z", 0, false, Zmatrix_to_Cartesian, "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
      {"Z->C two atoms", "Z", 2, false, Zmatrix_to_Cartesian,
       "Error in Zmatrix_to_Cartesian: You need at least three atoms"},
      {"C->Z kind", "Z", 3, false, [](MOLECULE_TYPE& m, MOLECULE_TYPE* n) { Cartesian_to_Zmatrix(m, n); },
       "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates"},
      {"C->Z atoms", "C", 0, false, [](MOLECULE_TYPE& m, MOLECULE_TYPE* n) { Cartesian_to_Zmatrix(m, n); },
       "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
      {"C->Z two atoms", "C", 2, false, [](MOLECULE_TYPE& m, MOLECULE_TYPE* n) { Cartesian_to_Zmatrix(m, n); },
       "Error in Cartesian_to_Zmatrix: You need at least three atoms"},
      {"F->Z kind", "C", 3, false, with_cell(Fractional_to_Zmatrix),
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates"},
      {"F->Z atoms", "F", 0, false, with_cell(Fractional_to_Zmatrix),
       "Error in Fractional_to_Zmatrix: No atoms are defined"},
      {"F->Z two placed atoms", "F", 2, true, with_cell(Fractional_to_Zmatrix),
       "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"S->Z kind", "C", 3, false, [](MOLECULE_TYPE& m, MOLECULE_TYPE* n) { Spherical_to_Zmatrix(m, n); },
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates"},
      {"S->Z atoms", "S", 0, false, [](MOLECULE_TYPE& m, MOLECULE_TYPE* n) { Spherical_to_Zmatrix(m, n); },
       "Error in Spherical_to_ZMatrix: No atoms are defined"},
      {"S->F kind", "Z", 3, true, with_cell(Spherical_to_Fractional),
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates"},
      {"S->F atoms", "S", 0, true, with_cell(Spherical_to_Fractional),
       "Error in Spherical_to_Fractional: No atoms are defined"},
      {"S->F unplaced", "S", 3, false, with_cell(Spherical_to_Fractional),
       "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
      {"Z->F kind", "S", 3, true, with_cell(ZMatrix_to_Fractional),
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates"},
      {"Z->F atoms", "Z", 0, true, with_cell(ZMatrix_to_Fractional), "Error in Zmatrix_to_Fractional: No atoms found"},
      {"Z->S kind", "C", 3, false, Zmatrix_to_Spherical,
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates"},
      {"Z->S atoms", "Z", 0, false, Zmatrix_to_Spherical, "Error in Zmatrix_to_Spherical: No atoms are defined"},
      {"Z->S two atoms", "Z", 2, false, Zmatrix_to_Spherical,
       "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!"},
  };
  const std::vector<Atom> three = {{"A", "C", 0.1f, 0.2f, 0.3f}, {"B", "C", 0.2f, 0.1f, 0.3f},
                                   {"C", "C", 0.3f, 0.3f, 0.1f}};
  for (const Row& row : table) {
    SCOPED_TRACE(row.what);
    // First pass converts in place, second pass writes to a separate output; the refusal must
    // behave the same in both.
    for (int with_new = 0; with_new < 2; ++with_new) {
      // Without this a flag left by the row before would satisfy failed() even if this conversion
      // refused nothing.
      Reset_Molecule_Error();
      MOLECULE_TYPE m = molecule(row.kind, std::vector<Atom>(three.begin(), three.begin() + row.atoms));
      if (row.placed) place(m, RealVec3{{0.5f, 0.5f, 0.5f}}, RealVec3{{10, 20, 30}}, "E");
      const MOLECULE_TYPE before = m;
      // The output starts with three atoms, so a conversion that merely returns early without
      // emptying it is caught below.
      MOLECULE_TYPE result = molecule("C", three);
      row.convert(m, with_new ? &result : nullptr);
      EXPECT_TRUE(failed());
      EXPECT_EQ(message(), row.expected);
      EXPECT_EQ(m.Coordinates_Type, before.Coordinates_Type);
      for (int32_t i = 1; i <= m.N_Atoms; ++i)
        for (int d = 1; d <= 3; ++d) EXPECT_EQ(m.Coor(d, i), before.Coor(d, i));
      if (with_new) {
        EXPECT_EQ(result.N_Atoms, 0);
        EXPECT_FALSE(result.Coor.allocated());
      }
    }
  }
}

// Without a placement there is no orientation to undo, so the conversion sets its own frame: atom
// 1 at the origin, atom 2 on +x, atom 3 in the xy plane with positive y.
TEST_F(Conversions, UnplacedFractionalMoleculesTakeTheFrameOfTheirFirstAtoms) {
  const CELL_TYPE c = cell(5, 6, 7, 90, 100, 90);
  MOLECULE_TYPE m = molecule("F", {{"A", "C", 0.1f, 0.1f, 0.1f}, {"B", "C", 0.3f, 0.2f, 0.1f},
                                   {"C", "C", 0.2f, 0.4f, 0.3f}, {"D", "C", 0.0f, 0.3f, 0.5f}});
  // The conversion below works in place, so the fractional positions are kept here for the
  // distance check.
  MOLECULE_TYPE before = m;
  Fractional_to_Cartesian(m, c);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(m.Coordinates_Type, "C");
  expect_near3(coor(m, 1), 0, 0, 0, 0);
  EXPECT_GT(m.Coor(1, 2), 0.0f);
  EXPECT_NEAR(m.Coor(2, 2), 0.0f, 1e-6f);
  EXPECT_NEAR(m.Coor(3, 2), 0.0f, 1e-6f);
  EXPECT_GT(m.Coor(2, 3), 0.0f);
  EXPECT_NEAR(m.Coor(3, 3), 0.0f, 1e-6f);
  // Distances do not depend on the frame, so all six pairs can be compared with the cell's metric.
  // They cannot tell a molecule from its mirror image; the checks above fix only the axes.
  for (int32_t i = 1; i <= 4; ++i)
    for (int32_t j = i + 1; j <= 4; ++j)
      EXPECT_NEAR(distance(m, i, j), cell_distance(c, coor(before, i), coor(before, j)), 1e-5);

  // One atom goes to the origin; two atoms put the second on +x.
  MOLECULE_TYPE one = molecule("F", {{"A", "C", 0.1f, 0.2f, 0.3f}});
  Fractional_to_Cartesian(one, c);
  ASSERT_FALSE(failed());
  expect_near3(coor(one, 1), 0, 0, 0, 0);
  MOLECULE_TYPE two = molecule("F", {{"A", "C", 0.1f, 0.2f, 0.3f}, {"B", "C", 0.2f, 0.2f, 0.3f}});
  Fractional_to_Cartesian(two, c);
  ASSERT_FALSE(failed());
  // The two atoms differ by 0.1 along the first axis of length 5, so the second must land at x =
  // 0.5.
  const float d12 = static_cast<float>(cell_distance(c, RealVec3{{0.1f, 0.2f, 0.3f}}, RealVec3{{0.2f, 0.2f, 0.3f}}));
  expect_near3(coor(two, 2), d12, 0, 0, 1e-5f);

  // Collinear first atoms: reported, the atoms kept in the crystal frame.
  MOLECULE_TYPE line = molecule("F", {{"A", "C", 0.1f, 0.0f, 0.0f}, {"B", "C", 0.2f, 0.0f, 0.0f},
                                      {"C", "C", 0.3f, 0.0f, 0.0f}});
  Fractional_to_Cartesian(line, c);
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "Error in Fix_Orient_Cartesian: the reference atoms are collinear");
  EXPECT_EQ(line.Coordinates_Type, "C");
  for (int32_t i = 1; i <= 3; ++i) {
    // Only the first fraction is non-zero, so the expected position is the first column of
    // Cr_Orth_cel times 0.1, 0.2 or 0.3.
    const float f = 0.1f * i;
    expect_near3(coor(line, i), c.Cr_Orth_cel(1, 1) * f, c.Cr_Orth_cel(2, 1) * f, c.Cr_Orth_cel(3, 1) * f, 1e-5f);
  }
}

// Names the atoms X1, X2 and so on by input position, so that after Connectivity has reordered
// them the name still tells where an atom came from. species needs at least as many entries as at.
MOLECULE_TYPE typed(const std::vector<std::string>& species, const std::vector<RealVec3>& at) {
  std::vector<Atom> atoms;
  for (size_t k = 0; k < at.size(); ++k)
    atoms.push_back({"X" + std::to_string(k + 1), species[k], at[k](1), at[k](2), at[k](3)});
  return molecule("C", atoms);
}

// Flattens the references to three numbers per atom in the current order, so atom i starts at
// index 3 * (i - 1).
std::vector<int> references(const MOLECULE_TYPE& m) {
  std::vector<int> r;
  for (int32_t i = 1; i <= m.N_Atoms; ++i)
    for (int d = 1; d <= 3; ++d) r.push_back(m.Ref_Atoms(d, i));
  return r;
}

TEST_F(Conversions, ConnectivityExamples) {
  MOLECULE_TYPE six = typed({"C", "C", "O", "H", "H", "H"},
                            {RealVec3{{0, 0, 0}}, RealVec3{{1.52f, 0, 0}}, RealVec3{{2.0f, 1.35f, 0}},
                             RealVec3{{2.95f, 1.35f, 0.1f}}, RealVec3{{-0.36f, 1.03f, 0}},
                             RealVec3{{-0.36f, -0.5f, 0.9f}}});
  // Each atom already has a bond to an earlier one within 1.6, so the order stays. Atom 4 lies
  // 0.96 from atom 3 and follows the chain 3, 2, 1; atom 5 lies 1.09 from atom 1 and takes 1, 2,
  // 3.
  Connectivity(six, std::nullopt, 1.6f);
  ASSERT_FALSE(failed());
  EXPECT_EQ(references(six), (std::vector<int>{0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 2, 1, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(rt::trim(six.Atom_Name(4)), "X4");
  EXPECT_FALSE(six.Connectivity_Ok);  // left to the caller

  // Within 1.6 the bonds are X1-X5 (1.34), X5-X4 (1.08), X4-X3 (1.28) and X3-X2 (1.20). X5
  // therefore moves to second place, next to X1.
  MOLECULE_TYPE five = typed({"C", "C", "C", "C", "C"},
                             {RealVec3{{0, 0, 0}}, RealVec3{{3, 1.2f, 0}}, RealVec3{{3, 0, 0}},
                              RealVec3{{2.2f, -1, 0}}, RealVec3{{1.2f, -0.6f, 0}}});
  Connectivity(five, std::nullopt, 1.6f);
  std::string order;
  for (int32_t i = 1; i <= 5; ++i) order += rt::trim(five.Atom_Name(i)) + " ";
  EXPECT_EQ(order, "X1 X5 X3 X2 X4 ");
  EXPECT_EQ(five.Biso(2), 5.5f);  // every per-atom value moved with its atom
  // The references count in the new order. The third atom, X3, has no bond to X1 or X5 and gets 1,
  // 2. The last, X4, is bonded to both X5 and X3 and takes the nearer one, X5, now number 2, as
  // its first reference.
  EXPECT_EQ(references(five), (std::vector<int>{0, 0, 0, 1, 0, 0, 1, 2, 0, 3, 1, 2, 2, 1, 3}));
}

TEST_F(Conversions, ConnectivityBondRule) {
  // Reduces the bond rule to one yes or no. If atoms 1 and 2 are not bonded, atom 3 moves up and
  // the second name becomes "X3". This works only while the 1.5 between atoms 1 and 3 is itself
  // within the limits passed.
  const auto tree = [](const std::string& s1, const std::string& s2, float d, std::optional<float> dmin,
                       std::optional<float> dmax) {
    // Atoms 1 and 3 bonded, atom 2 at distance d from atom 1: atom 2 stays
    // second only when bonded to atom 1.
    MOLECULE_TYPE m = typed({s1, s2, "C"}, {RealVec3{{0, 0, 0}}, RealVec3{{d, 0, 0}}, RealVec3{{0, -1.5f, 0}}});
    Connectivity(m, dmin, dmax);
    return rt::trim(m.Atom_Name(2)) == "X2";
  };
  EXPECT_TRUE(tree("C", "C", 1.54f, std::nullopt, std::nullopt));
  EXPECT_TRUE(tree("C", "C", 3.0f, std::nullopt, std::nullopt));  // limits included
  EXPECT_TRUE(tree("C", "C", 0.6f, std::nullopt, std::nullopt));
  EXPECT_FALSE(tree("C", "C", 0.5f, std::nullopt, std::nullopt));
  EXPECT_FALSE(tree("C", "C", 3.2f, std::nullopt, std::nullopt));
  // 0.74 is inside the limits, so the species alone decides: two atoms both written "H" are not
  // bonded, while "h" or "D" beside "H" is. The comparison is by exact text.
  EXPECT_FALSE(tree("H", "H", 0.74f, 0.5f, std::nullopt));
  EXPECT_TRUE(tree("h", "H", 0.74f, 0.5f, std::nullopt));
  EXPECT_TRUE(tree("D", "H", 0.74f, 0.5f, std::nullopt));
  EXPECT_TRUE(tree("C", "C", 0.5f, 0.4f, std::nullopt));   // Dmin alone
  // Atom 3 lies exactly at 1.5 and must still count as bonded, or atom 2 would stay second and the
  // result would be true.
  EXPECT_FALSE(tree("C", "C", 1.54f, std::nullopt, 1.5f));  // Dmax alone
  // Coincident atoms are never bonded, even with Dmin 0.
  EXPECT_FALSE(tree("C", "C", 0.0f, 0.0f, std::nullopt));

  // An atom bonded to nothing follows the others in its old order.
  MOLECULE_TYPE lone = typed({"C", "C", "C", "C"}, {RealVec3{{0, 0, 0}}, RealVec3{{9, 9, 9}}, RealVec3{{1.5f, 0, 0}},
                                                    RealVec3{{1.5f, 1.5f, 0}}});
  Connectivity(lone);
  std::string order;
  for (int32_t i = 1; i <= 4; ++i) order += rt::trim(lone.Atom_Name(i));
  EXPECT_EQ(order, "X1X3X4X2");
  EXPECT_EQ(lone.Ref_Atoms(1, 4), 1);  // bonded to no earlier atom: refers to atom 1

  // Equal distances: the lower position wins.
  MOLECULE_TYPE tie = typed({"C", "C", "C"}, {RealVec3{{0, 0, 0}}, RealVec3{{2, 0, 0}}, RealVec3{{1, 1, 0}}});
  Connectivity(tie);
  EXPECT_EQ(tie.Ref_Atoms(1, 3), 1);

  MOLECULE_TYPE single = typed({"C"}, {RealVec3{{1, 2, 3}}});
  // A stale reference that Connectivity must clear: a lone atom has nothing to refer to.
  single.Ref_Atoms(1, 1) = 7;
  Connectivity(single);
  EXPECT_FALSE(failed());
  EXPECT_EQ(references(single), (std::vector<int>{0, 0, 0}));
  MOLECULE_TYPE empty;
  // Only the type is set, so the type check passes and the zero atoms are what is tested. Here an
  // empty molecule is accepted, whereas the conversions report it as an error.
  empty.Coordinates_Type = "C";
  Connectivity(empty);
  EXPECT_FALSE(failed());

  MOLECULE_TYPE frac = molecule("F", {{"A", "C", 0, 0, 0, 5, 6, 7}, {"B", "C", 0.1f, 0, 0}});
  Connectivity(frac);
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
  // The refusal comes before the references are rewritten, so the given 5 is still there.
  EXPECT_EQ(frac.Ref_Atoms(1, 1), 5);
}

TEST_F(Conversions, ZmatrixRules) {
  // Atom 3 not bonded to atom 1 is taken as bonded to atom 2; atom 4 with a
  // missing reference keeps its numbers.
  MOLECULE_TYPE z = molecule("Z", {{"A", "C", 0, 0, 0}, {"B", "C", 1.5f, 0, 0}, {"C", "C", 1.2f, 90.0f, 0},
                                   {"D", "C", 1.1f, 2.2f, 3.3f, 1, 0, 2}});
  MOLECULE_TYPE c;
  Zmatrix_to_Cartesian(z, &c);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(c.Ref_Atoms(1, 3), 2);
  EXPECT_EQ(c.Ref_Atoms(2, 3), 1);
  // Atom 3 lies 1.2 from atom 2 at (1.5, 0, 0), at 90 degrees to the line back to atom 1, hence
  // (1.5, 1.2, 0).
  expect_near3(coor(c, 3), 1.5f, 1.2f, 0, 1e-5f);
  expect_near3(coor(c, 4), 1.1f, 2.2f, 3.3f, 0);
  EXPECT_EQ(c.Ref_Atoms(2, 4), 0);
  // The same atom in a Cartesian molecule is refused, naming the atom.
  MOLECULE_TYPE cart = molecule("C", {{"A", "C", 0, 0, 0}, {"B", "C", 1.5f, 0, 0}, {"C", "C", 1.5f, 1.2f, 0, 2, 1},
                                      {"D", "C", 0, 1, 1, 1, 0, 2}});
  // Marks the given references as valid. Otherwise the conversion would work out its own and the
  // zero under test would be replaced.
  cart.Connectivity_Ok = true;
  Cartesian_to_Zmatrix(cart);
  EXPECT_TRUE(failed());
  EXPECT_EQ(Molecule_Error_State.Molecule_Error_Message,
            rt::fit("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: D", 150));
  EXPECT_EQ(cart.Coordinates_Type, "C");

  // References outside 1..i-1 and collinear references are refused.
  for (const Atom& bad : {Atom{"D", "C", 1, 90, 60, -1, 2, 3}, Atom{"D", "C", 1, 90, 60, 4, 2, 1},
                          Atom{"D", "C", 1, 90, 60, 5, 2, 1}}) {
    Reset_Molecule_Error();
    MOLECULE_TYPE m = molecule("Z", {{"A", "C", 0, 0, 0}, {"B", "C", 1.5f, 0, 0}, {"C", "C", 1.2f, 90, 0, 1}, bad,
                                     {"E", "C", 1, 90, 60, 1, 2, 3}});
    Zmatrix_to_Cartesian(m);
    EXPECT_EQ(message(), "Error in Zmatrix_to_Cartesian: the reference atoms must be earlier atoms for atom: D");
    EXPECT_EQ(m.Coordinates_Type, "Z");
  }
  Reset_Molecule_Error();
  // C sits 1.0 beyond B at 180 degrees, at (2.5, 0, 0), so A, B and C are on the x axis. D asks
  // for 90 degrees with a torsion, and a torsion needs a plane that these three do not give.
  MOLECULE_TYPE collinear = molecule("Z", {{"A", "C", 0, 0, 0}, {"B", "C", 1.5f, 0, 0}, {"C", "C", 1.0f, 180, 0, 2},
                                           {"D", "C", 1, 90, 60, 3, 2, 1}, {"E", "C", 1, 180, 0, 3, 2, 1}});
  Zmatrix_to_Cartesian(collinear);
  EXPECT_EQ(message(), "Error in Zmatrix_to_Cartesian: the reference atoms are collinear for atom: D");
  // On the line of its references an atom needs no plane.
  Reset_Molecule_Error();
  collinear.Coor(2, 4) = 180.0f;
  Zmatrix_to_Cartesian(collinear);
  ASSERT_FALSE(failed()) << message();
  expect_near3(coor(collinear, 5), 3.5f, 0, 0, 1e-5f);
}

TEST_F(Conversions, CartesianToZmatrixPlacement) {
  // The first atom is 0.01 off the origin, which is too far when no cell is given; 0.001, used
  // further down, is accepted.
  const std::vector<Atom> atoms = {{"A", "C", 0.01f, 0, 0}, {"B", "C", 1.5f, 0, 0}, {"C", "C", 1.5f, 1.4f, 0},
                                   {"D", "C", 2.5f, 1.9f, 0.8f}};
  // Placed, without a cell: the first atom must lie at the origin.
  MOLECULE_TYPE off = molecule("C", atoms);
  place(off, RealVec3{{0.1f, 0.2f, 0.3f}}, RealVec3{{10, 20, 30}}, "P");
  MOLECULE_TYPE result;
  Cartesian_to_Zmatrix(off, &result);
  EXPECT_EQ(Molecule_Error_State.Molecule_Error_Message,
            rt::fit("Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ", 150));
  EXPECT_EQ(result.N_Atoms, 0);
  // The connectivity stays with the molecule.
  EXPECT_TRUE(off.Connectivity_Ok);
  // D is 1.37 from C and 2.29 from B, so C is its first reference. The connectivity is worked out
  // and stored in the input before the origin check refuses the conversion, and it remains there.
  EXPECT_EQ(off.Ref_Atoms(1, 4), 3);

  // Both angle conventions are run, because the new orientation has to be returned in the
  // convention the molecule came with.
  for (const char* kind : {"P", "E"}) {
    SCOPED_TRACE(kind);
    Reset_Molecule_Error();
    MOLECULE_TYPE near = molecule("C", atoms);
    near.Coor(1, 1) = 0.001f;
    place(near, RealVec3{{0.1f, 0.2f, 0.3f}}, RealVec3{{10, 20, 30}}, kind);
    Cartesian_to_Zmatrix(near, &result);
    ASSERT_FALSE(failed()) << message();
    EXPECT_EQ(result.Coordinates_Type, "Z");
    EXPECT_EQ(result.Centre(2), 0.2f);
    EXPECT_TRUE(result.Euler_Set);
    EXPECT_EQ(result.Orientation_Type, kind);
    EXPECT_EQ(near.Coordinates_Type, "C");
    EXPECT_TRUE(near.Connectivity_Ok);  // the connectivity stays with the input
    EXPECT_EQ(near.Ref_Atoms(1, 4), 3);
    // The new angles, of the molecule's own kind, give the new matrix.
    rt::FArray<float, 3, 3> e{};
    // Different angle triples can describe the same rotation, so the matrix rebuilt from the
    // returned angles is compared, not the angles.
    Set_Euler_Matrix(result.Orientation_Type, result.Orientation(1), result.Orientation(2), result.Orientation(3), e);
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(e(r, k), result.Euler_Matrix(r, k), 1e-4f);
  }

  // Not placed: any first atom, orientation and centre kept.
  Reset_Molecule_Error();
  MOLECULE_TYPE free = molecule("C", atoms);
  free.Coor(1, 1) = 5.0f;
  // An arbitrary marker: with no placement the conversion has no reason to touch the orientation,
  // so it must come back unchanged.
  free.Orientation(1) = 33.0f;
  Cartesian_to_Zmatrix(free);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(free.Orientation(1), 33.0f);
  EXPECT_FALSE(free.Euler_Set);

  // A flag left set stops the two-step conversion after its first step.
  MOLECULE_TYPE s = molecule("S", {{"A", "C", 0, 0, 0}, {"B", "C", 1.5f, 90, 0}, {"C", "C", 1.5f, 90, 90}});
  // The molecule itself is valid. The two-step conversion judges its first step by the global
  // flag, so an old flag looks like a failure of that step; the same call succeeds after the
  // reset.
  Molecule_Error_State.Molecule_Error_Flag = true;
  Spherical_to_Zmatrix(s);
  EXPECT_EQ(message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!");
  EXPECT_EQ(s.Coordinates_Type, "S");
  Reset_Molecule_Error();
  Spherical_to_Zmatrix(s);
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(s.Coordinates_Type, "Z");
  // The third atom lies at (0, 1.5, 0), nearer to the first (1.5) than to the second (2.12), so it
  // refers to the first with distance 1.5 and angle 90.
  EXPECT_NEAR(s.Coor(1, 3), 1.5f, 1e-5f);
  EXPECT_NEAR(s.Coor(2, 3), 90.0f, 1e-3f);
}

// One random molecule of the numpy reference file.
struct Reference_Molecule {
  std::vector<Atom> atoms;
  // Indexed like atoms; the entries of the first three are read too but not compared.
  std::vector<RealVec3> zvalues;  // numpy's Z-matrix values of atoms 4..n
  std::vector<double> distances;  // pairs i < j in order
  // Three lengths, then three angles in degrees, passed on to cell() in this order.
  float cell[6];
  float centre[3], angles[3];
  std::string kind;
};

// Reads whitespace-separated records: the word "molecule" and the atom count, the cell, the
// placement, nine numbers per atom, then the pair distances. The labels between the sections are
// read and skipped without a check, so the order of reading here must match the writer of the
// file.
std::vector<Reference_Molecule> reference_molecules() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/random_molecules.txt");
  EXPECT_TRUE(in.good());
  std::vector<Reference_Molecule> all;
  std::string word;
  while (in >> word) {
    // Shows a record that was read out of step, for instance after a wrong atom count.
    EXPECT_EQ(word, "molecule");
    int n = 0;
    in >> n;
    Reference_Molecule r;
    in >> word;
    for (float& v : r.cell) in >> v;
    in >> word >> r.centre[0] >> r.centre[1] >> r.centre[2] >> r.angles[0] >> r.angles[1] >> r.angles[2] >> r.kind;
    for (int i = 0; i < n; ++i) {
      Atom a;
      a.name = "A" + std::to_string(i + 1);
      a.species = "C";
      float d, ang, tor;
      in >> a.x >> a.y >> a.z >> a.n1 >> a.n2 >> a.n3 >> d >> ang >> tor;
      r.atoms.push_back(a);
      r.zvalues.push_back(RealVec3{{d, ang, tor}});
    }
    in >> word;
    // n atoms have n * (n - 1) / 2 pairs, so 4 atoms bring 6 distances.
    r.distances.resize(static_cast<size_t>(n * (n - 1) / 2));
    for (double& d : r.distances) in >> d;
    all.push_back(r);
  }
  // A file that could not be opened gives an empty list, over which the random test would loop
  // zero times; the fixed count makes that fail.
  EXPECT_EQ(all.size(), 30u);
  return all;
}

// Checks the pair distances of a Cartesian molecule in whatever atom order it has. The original
// number is read from the name, "A7" giving 7, so names must keep the form that
// reference_molecules gives them.
void expect_distances(const MOLECULE_TYPE& m, const Reference_Molecule& r, double tol) {
  size_t k = 0;
  for (int32_t i = 1; i <= m.N_Atoms; ++i)
    for (int32_t j = i + 1; j <= m.N_Atoms; ++j) {
      // The molecule may have been reordered: compare by name.
      const int a = std::stoi(rt::trim(m.Atom_Name(i)).substr(1)), b = std::stoi(rt::trim(m.Atom_Name(j)).substr(1));
      const int lo = std::min(a, b), hi = std::max(a, b), n = m.N_Atoms;
      // Position of the pair lo < hi in the list 12, 13, ..., 23, 24, ... For n = 5 the pair 2, 4
      // gives 1 * 5 - 1 * 2 / 2 + 1 = 5, after the four pairs of atom 1 and the pair 2, 3.
      const size_t index = static_cast<size_t>((lo - 1) * n - (lo - 1) * lo / 2 + (hi - lo - 1));
      EXPECT_NEAR(distance(m, i, j), r.distances[index], tol) << "atoms " << a << " " << b;
      ++k;
    }
  // A molecule that lost atoms would pass the loop with fewer comparisons, so the number of pairs
  // is checked as well.
  EXPECT_EQ(k, r.distances.size());
}

TEST_F(Conversions, RandomMoleculesAgainstNumpy) {
  for (const Reference_Molecule& r : reference_molecules()) {
    SCOPED_TRACE("molecule of " + std::to_string(r.atoms.size()) + " atoms");
    Reset_Molecule_Error();
    // Z-matrix values against the references of the file, and back.
    MOLECULE_TYPE given = molecule("C", r.atoms);
    // Uses the file's references, which also keeps the atoms in the file's order, so z's atom i
    // can be compared with zvalues[i - 1].
    given.Connectivity_Ok = true;
    MOLECULE_TYPE z;
    Cartesian_to_Zmatrix(given, &z);
    ASSERT_FALSE(failed()) << message();
    // Only from the fourth atom on are there three earlier atoms, and so a full distance, angle
    // and torsion. The tolerance is wider for the angles because they are in degrees.
    for (int32_t i = 4; i <= z.N_Atoms; ++i) {
      EXPECT_NEAR(z.Coor(1, i), r.zvalues[i - 1](1), 2e-5f) << "atom " << i;
      EXPECT_NEAR(z.Coor(2, i), r.zvalues[i - 1](2), 2e-3f) << "atom " << i;
      EXPECT_NEAR(z.Coor(3, i), r.zvalues[i - 1](3), 2e-3f) << "atom " << i;
    }
    MOLECULE_TYPE back;
    Zmatrix_to_Cartesian(z, &back);
    ASSERT_FALSE(failed()) << message();
    expect_distances(back, r, 1e-4);
    // The rebuilt molecule stands in the Z-matrix frame, not where the file had it: first atom at
    // the origin, second on +x, third in the xy plane. The zeros are compared exactly.
    expect_near3(coor(back, 1), 0, 0, 0, 0);
    EXPECT_GT(back.Coor(1, 2), 0.0f);
    EXPECT_EQ(back.Coor(2, 2), 0.0f);
    EXPECT_GE(back.Coor(2, 3), 0.0f);
    EXPECT_EQ(back.Coor(3, 3), 0.0f);

    // The connectivity's own references.
    MOLECULE_TYPE own = molecule("C", r.atoms);
    // Without Connectivity_Ok the conversion chooses references itself and may reorder the atoms,
    // which is why the comparison goes by name.
    Cartesian_to_Zmatrix(own);
    ASSERT_FALSE(failed()) << message();
    Zmatrix_to_Cartesian(own);
    ASSERT_FALSE(failed()) << message();
    expect_distances(own, r, 1e-4);

    // Placed in a triclinic cell: fractional positions in the cell's metric
    // keep the distances, F -> C -> F is the identity, and the Z-matrix with
    // the cell keeps every fractional position.
    const CELL_TYPE c = cell(r.cell[0], r.cell[1], r.cell[2], r.cell[3], r.cell[4], r.cell[5]);
    MOLECULE_TYPE placed = molecule("C", r.atoms);
    place(placed, RealVec3{{r.centre[0], r.centre[1], r.centre[2]}}, RealVec3{{r.angles[0], r.angles[1], r.angles[2]}},
          r.kind);
    MOLECULE_TYPE f;
    Cartesian_to_Fractional(placed, c, &f);
    ASSERT_FALSE(failed()) << message();
    size_t k = 0;
    for (int32_t i = 1; i <= f.N_Atoms; ++i)
      for (int32_t j = i + 1; j <= f.N_Atoms; ++j)
        EXPECT_NEAR(cell_distance(c, coor(f, i), coor(f, j)), r.distances[k++], 1e-4);
    MOLECULE_TYPE cart;
    // f carries the placement, so this undoes centre and orientation and returns the file's own
    // coordinates, unlike the frame chosen for unplaced molecules.
    Fractional_to_Cartesian(f, c, &cart);
    MOLECULE_TYPE f2;
    Cartesian_to_Fractional(cart, c, &f2);
    ASSERT_FALSE(failed()) << message();
    for (int32_t i = 1; i <= f.N_Atoms; ++i) {
      expect_near3(coor(cart, i), r.atoms[i - 1].x, r.atoms[i - 1].y, r.atoms[i - 1].z, 1e-4f);
      expect_near3(coor(f2, i), f.Coor(1, i), f.Coor(2, i), f.Coor(3, i), 1e-5f);
    }
    MOLECULE_TYPE zc;
    // With the cell given, the first atom may lie anywhere. The Z-matrix puts it at the origin, so
    // the centre and orientation of zc must take up the shift and the rotation.
    Cartesian_to_Zmatrix(placed, &zc, &c);
    ASSERT_FALSE(failed()) << message();
    MOLECULE_TYPE f3;
    ZMatrix_to_Fractional(zc, c, &f3);
    ASSERT_FALSE(failed()) << message();
    EXPECT_EQ(f3.Coordinates_Type, "F");
    for (int32_t i = 1; i <= f3.N_Atoms; ++i) {
      // The Z-matrix step may have reordered the atoms, while f was made earlier and still has the
      // file's order; the number in the name links the two.
      const int a = std::stoi(rt::trim(f3.Atom_Name(i)).substr(1));
      expect_near3(coor(f3, i), f.Coor(1, a), f.Coor(2, a), f.Coor(3, a), 2e-5f);
    }
  }
}

}  // namespace
