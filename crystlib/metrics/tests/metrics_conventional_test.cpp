// Conventional cells from two-fold axes (lattices given in Niggli-reduced
// primitive bases), plane basis vectors, crystal families and symmetrised
// metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "crystlib/metrics/tests/metrics_test_support.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using namespace metrics_test;

struct Lattice_Case {
  const char* name;
  double p[6];          // conventional cell
  const char* centring;  // of the conventional cell
  int n_axes;
  const char* symbol;
  int det;
};

// Lengths in ascending order, for comparing cells whose axes may legitimately come out in a
// different order.
std::vector<float> sorted_lengths(const CELL_TYPE& c) {
  std::vector<float> v{c.Lengths(1), c.Lengths(2), c.Lengths(3)};
  std::sort(v.begin(), v.end());
  return v;
}

// The error state is shared by the whole program, so it is cleared before each test here;
// otherwise an error left by an earlier test could fail the check on it.
class Conventional : public ::testing::Test {
 protected:
  void SetUp() override { Metrics_Error_State.reset(); }
};

// Each conventional cell is turned into a primitive one and Niggli-reduced, which hides its
// centring and symmetry. The two-fold axes of the reduced cell must then be enough to recover the
// starting lattice. Cubic F, for example, has volume 64, its reduced cell has 16, and T must have
// determinant 4 to get back to 64.
TEST_F(Conventional, FromTheTwoFoldAxesOfNiggliReducedPrimitiveCells) {
  // The axis count does not settle the lattice by itself: orthorhombic and rhombohedral cells both
  // have three axes, so these rows also check that the geometry of the axes is used to tell them
  // apart.
  const Lattice_Case cases[] = {
      {"cubic P", {4, 4, 4, 90, 90, 90}, "P", 9, "cP", 1},
      {"cubic I", {4, 4, 4, 90, 90, 90}, "I", 9, "cI", 2},
      {"cubic F", {4, 4, 4, 90, 90, 90}, "F", 9, "cF", 4},
      {"tetragonal P", {3.9, 3.9, 12.7, 90, 90, 90}, "P", 5, "tP", 1},
      {"tetragonal I", {3.9, 3.9, 12.7, 90, 90, 90}, "I", 5, "tI", 2},
      {"orthorhombic P", {4.8, 7.35, 10.2, 90, 90, 90}, "P", 3, "oP", 1},
      {"orthorhombic C", {4.8, 7.35, 10.2, 90, 90, 90}, "C", 3, "oC", 2},
      {"orthorhombic I", {4.8, 7.35, 10.2, 90, 90, 90}, "I", 3, "oI", 2},
      {"orthorhombic F", {4.8, 7.35, 10.2, 90, 90, 90}, "F", 3, "oF", 4},
      {"monoclinic P", {9.2, 5.4, 7.1, 90, 103, 90}, "P", 1, "mP", 1},
      {"rhombohedral", {3.0, 3.0, 12.0, 90, 90, 120}, "R", 3, "hR", 3},
      {"hexagonal", {3.21, 3.21, 5.21, 90, 90, 120}, "P", 7, "hP", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const CELL_TYPE conv = make_cell(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5]);
    CELL_TYPE prim, reduced;
    RealMat3 centring_trans{};
    Primitive_From_Centred_Cell(k.centring, conv, prim, centring_trans);
    Niggli_Cell_Of_Cell(prim, nullptr, &reduced);
    // Covers the set-up, centring and reduction steps together, since the axis search means
    // nothing on a cell that was refused. A failure here ends the whole test, not just this case.
    ASSERT_FALSE(Metrics_Error_State.error);
    DIAD_AXES_TYPE axes;
    Find_Two_Fold_Axes(reduced, 3.0f, axes);
    ASSERT_EQ(axes.Num_Axes, k.n_axes);

    CELL_TYPE cell;
    IntMat3 T{};
    std::string message = "untouched", symbol;
    bool ok = false;
    Conventional_Cell_From_Axes(axes, cell, T, message, ok, &symbol);
    EXPECT_TRUE(ok) << message;
    EXPECT_EQ(symbol, k.symbol) << message;
    // The determinant is compared with its sign, so a left-handed choice of axes fails as well as
    // a wrong volume ratio.
    EXPECT_EQ(Determinant_Int3(T), k.det);
    EXPECT_NEAR(cell.Volume, conv.Volume, 1e-4 * conv.Volume);
    // The cell is the reduced cell transformed by the rows of T.
    RealMat3 Tr{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) Tr(i, j) = static_cast<float>(T(i, j));
    CELL_TYPE check;
    // Ties T to the returned cell: the two are separate outputs, and a correct cell with a T that
    // belongs to other axes would pass the remaining checks.
    Transform_Cell_By_Rows(reduced, Tr, check);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(check.Lengths(i), cell.Lengths(i), 1e-4 * cell.Lengths(i));
      EXPECT_NEAR(check.Angles(i), cell.Angles(i), 2e-2);
    }
    // Same lengths and angles as the conventional cell (orthorhombic axes by length).
    const auto got = sorted_lengths(cell), want = sorted_lengths(conv);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-4 * want[i]);
    // True when the name begins with "monoclinic". Axes a and c may be exchanged, but b must stay
    // the unique axis. The angle 103 can be demanded because 9.2 and 7.1 are the shortest
    // independent lengths in the a-c plane; a + c, for instance, is already about 10.28 long.
    if (std::string(k.name).rfind("monoclinic", 0) == 0) {
      EXPECT_NEAR(cell.Angles(1), 90, 2e-2);
      EXPECT_NEAR(cell.Angles(2), 103, 2e-2);  // obtuse beta
      EXPECT_NEAR(cell.Angles(3), 90, 2e-2);
    } else {
      // Order matters here only for the hexagonal cells, where the angle of 120 must be the third
      // one.
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(cell.Angles(i), conv.Angles(i), 2e-2) << i;
    }
  }
}

TEST_F(Conventional, MonoclinicCentredLatticeIsFoundCentred) {
  const CELL_TYPE conv = make_cell(9.2, 5.4, 7.1, 90, 103, 90);
  CELL_TYPE prim, reduced, cell;
  RealMat3 t{};
  Primitive_From_Centred_Cell("C", conv, prim, t);
  Niggli_Cell_Of_Cell(prim, nullptr, &reduced);
  DIAD_AXES_TYPE axes;
  Find_Two_Fold_Axes(reduced, 3.0f, axes);
  ASSERT_EQ(axes.Num_Axes, 1);
  IntMat3 T{};
  std::string message, symbol;
  bool ok = false;
  Conventional_Cell_From_Axes(axes, cell, T, message, ok, &symbol);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Determinant_Int3(T), 2);
  // The centring letter depends on which a and c are picked in the plane normal to b, so the same
  // lattice may be described as A, C or I. The determinant and the volume do not depend on that
  // choice.
  EXPECT_TRUE(symbol == "mA" || symbol == "mC" || symbol == "mI") << symbol;
  EXPECT_EQ(message, "Monoclinic, " + std::string(1, symbol[1]) + "-centred cell");
  // Only obtuseness is required, because the value of beta changes with the choice of a and c.
  EXPECT_GT(cell.Angles(2), 90.0f);
  EXPECT_NEAR(cell.Volume, conv.Volume, 1e-4 * conv.Volume);
}

TEST_F(Conventional, SingleAxisOfAPrimitiveMonoclinicCell) {
  DIAD_AXES_TYPE axes;
  Find_Two_Fold_Axes(make_cell(5, 6, 7, 90, 100, 90), 3.0f, axes);
  ASSERT_EQ(axes.Num_Axes, 1);
  // The axis may point either way along b, so the square accepts both 1 and -1.
  EXPECT_EQ(axes.Direct_Axes(2, 1) * axes.Direct_Axes(2, 1), 1);
  CELL_TYPE cell;
  IntMat3 T{};
  std::string message, symbol;
  bool ok = false;
  Conventional_Cell_From_Axes(axes, cell, T, message, ok, &symbol);
  EXPECT_TRUE(ok);
  EXPECT_EQ(message, "Monoclinic, primitive cell");
  EXPECT_EQ(symbol, "mP");
  EXPECT_EQ(Determinant_Int3(T), 1);
  EXPECT_NEAR(cell.Angles(2), 100, 1e-2);
  EXPECT_EQ(sorted_lengths(cell), (std::vector<float>{5, 6, 7}));
}

TEST_F(Conventional, Failures) {
  CELL_TYPE cell;
  IntMat3 T{};
  std::string message, symbol = "zz";
  bool ok = true;
  DIAD_AXES_TYPE two;
  two.Num_Axes = 2;
  Conventional_Cell_From_Axes(two, cell, T, message, ok, &symbol);
  EXPECT_FALSE(ok);
  // The comparison includes the spacing: three blanks stand before the count.
  EXPECT_EQ(message, "Wrong number of two-fold axes!   2");
  // On this failure the caller's symbol is left as it was.
  EXPECT_EQ(symbol, "zz");

  // A length tolerance of 0 leaves no pair of equal hexagonal axes: the
  // message stays as it was; no cubic triple either.
  DIAD_AXES_TYPE hex;
  Find_Two_Fold_Axes(make_cell(3.21, 3.21, 5.21, 90, 90, 120), 3.0f, hex);
  message = "before";
  Conventional_Cell_From_Axes(hex, cell, T, message, ok, nullptr, 0.0f);
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "before");
  DIAD_AXES_TYPE cub;
  Find_Two_Fold_Axes(make_cell(4, 4, 4, 90, 90, 90), 3.0f, cub);
  Conventional_Cell_From_Axes(cub, cell, T, message, ok, nullptr, 0.0f);
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "Pseudo-cubic but tolerance too small ... ");
  // Five axes none of which make 45 degrees.
  DIAD_AXES_TYPE five = cub;
  // Five axes select the tetragonal search. All five Cartesian directions are made parallel to z,
  // so each pair is at 0 degrees and the search for a and b must fail.
  five.Num_Axes = 5;
  for (int j = 1; j <= 5; ++j) {
    five.Cart_Axes(1, j) = five.Cart_Axes(2, j) = 0;
    five.Cart_Axes(3, j) = 1;
  }
  Conventional_Cell_From_Axes(five, cell, T, message, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "Basis vectors a-b not found!");
}

TEST(PlaneBasis, ShortestVectorsPerpendicularToH) {
  const CELL_TYPE cub = make_cell(4, 4, 4, 90, 90, 90);
  PLANE_BASIS_TYPE pb;
  bool ok = false;
  Get_Plane_Basis_Vectors(1.0f, IntVec3{{0, 0, -1}}, cub, pb, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(pb.Layer, 0);
  EXPECT_EQ(pb.Axis, (IntVec3{{0, 0, -1}}));
  const IntVec3 x{{1, 0, 0}}, y{{0, 1, 0}};
  // Both vectors have length 4, so neither order is preferred.
  EXPECT_TRUE((pb.Vector1 == x && pb.Vector2 == y) || (pb.Vector1 == y && pb.Vector2 == x));

  // Direct space: vectors of the hexagonal plane, both of length a.
  const CELL_TYPE hex = make_cell(3, 3, 5, 90, 90, 120);
  Get_Plane_Basis_Vectors(10.0f, IntVec3{{0, 0, 1}}, hex, pb, ok, true);
  EXPECT_TRUE(ok);
  for (const IntVec3& v : {pb.Vector1, pb.Vector2}) {
    EXPECT_EQ(v(3), 0);
    // The squared length from the metric tensor, which must be 3 squared. Several vectors qualify:
    // 1 1 0 gives 9 + 9 - 2 * 4.5 = 9, so lengths are tested instead of particular indices.
    float q = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) q += v(i) * hex.GD(i, j) * v(j);
    EXPECT_NEAR(q, 9, 1e-4);
  }
  // Needed because a vector and its negative would both pass the length test without spanning the
  // plane.
  EXPECT_FALSE(Int_Vectors_Collinear(pb.Vector1, pb.Vector2, 3));

  // h = 0: no candidate; the starting vectors come back (the sign rule leaves them).
  Get_Plane_Basis_Vectors(1.0f, IntVec3{{0, 0, 0}}, cub, pb, ok);
  EXPECT_FALSE(ok);
  // The vectors are filled even on failure, so a caller has to look at ok before using them.
  EXPECT_EQ(pb.Vector1, (IntVec3{{71, 121, 113}}));
  EXPECT_EQ(pb.Vector2, (IntVec3{{117, 91, -111}}));
}

// The position of the equal lengths counts, not just their number: 5, 5, 7 is tetragonal but 5, 7,
// 5 is refused. The rhombohedral row is the one where family and system differ. Rows with null
// pointers expect an error.
TEST(CrystalFamily, FromEqualitiesOfLengthsAndAngles) {
  const struct {
    double p[6];
    const char* family;
    const char* letter;
    const char* system;
  } cases[] = {
      {{5, 5, 7, 90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
      {{5, 5, 5, 80, 80, 80}, "Hexagonal", "h", "Trigonal"},
      {{5, 6, 7, 100, 90, 90}, "Triclinic", "a", "Triclinic"},
      {{5, 6, 7, 90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
      {{5, 6, 7, 90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
      {{5, 6, 7, 90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
      {{5, 5, 7, 90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{5, 5, 5, 90, 90, 90}, "Cubic", "c", "Cubic"},
      {{5, 7, 5, 90, 90, 90}, nullptr, nullptr, nullptr},
      {{5, 6, 7, 90, 90, 120}, nullptr, nullptr, nullptr},
      {{5, 6, 7, 80, 100, 80}, nullptr, nullptr, nullptr},
      {{5, 5, 7, 80, 80, 80}, nullptr, nullptr, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.p));
    // Non-blank starting values show that a refused cell blanks all three outputs instead of
    // leaving them alone.
    std::string f = "x", l = "x", s = "x";
    Crystal_Family_Of_Cell(make_cell(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5]), f, l, s);
    if (k.family) {
      EXPECT_FALSE(Metrics_Error_State.error);
      EXPECT_EQ(f, k.family);
      EXPECT_EQ(l, k.letter);
      EXPECT_EQ(s, k.system);
    } else {
      EXPECT_EQ(Metrics_Error_State.message, rt::fit(" Error obtaining Crystal Familiy", 150));
      EXPECT_EQ(rt::trim(f) + rt::trim(l) + rt::trim(s), "");
    }
  }
}

TEST(SymmetrizeMetric, ByCrystalSystem) {
  RealMat3 g{};
  // Each element spells its own indices, as 23 for row 2, column 3, so a result shows which
  // elements went into it. The matrix is deliberately not symmetric: 12 faces 21.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) g(i, j) = static_cast<float>(10 * i + j);
  // Works on a copy, so every system starts from the same matrix.
  auto sym = [&](const char* s) {
    RealMat3 m = g;
    Symmetrize_By_Crystal_System(m, s);
    return m;
  };
  // The leading blank and the lower case must not matter. The first two diagonal elements are
  // averaged, (11 + 22) / 2 = 16.5, and the third is kept.
  const RealMat3 hexa = sym(" hexagonal");
  EXPECT_EQ(hexa(1, 1), 16.5f);
  EXPECT_EQ(hexa(2, 2), 16.5f);
  EXPECT_EQ(hexa(3, 3), 33.0f);
  EXPECT_EQ(hexa(1, 2), 0.0f);
  EXPECT_EQ(hexa(3, 2), 0.0f);
  const RealMat3 tri = sym("TRI");  // three letters: only the lower triangle copied
  EXPECT_EQ(tri(1, 2), 12.0f);
  EXPECT_EQ(tri(2, 1), 12.0f);
  EXPECT_EQ(tri(1, 1), 11.0f);
  const RealMat3 mono = sym("Monoclinic");
  // Opposite elements are averaged here, (12 + 21) / 2 = 16.5, whereas the triclinic case above
  // copies one onto the other.
  EXPECT_EQ(mono(1, 2), 16.5f);
  EXPECT_EQ(mono(3, 1), 22.0f);
  const RealMat3 cubi = sym("cubic");
  // The mean of the whole diagonal, (11 + 22 + 33) / 3 = 22.
  EXPECT_EQ(cubi(1, 1), 22.0f);
  EXPECT_EQ(cubi(3, 3), 22.0f);
  EXPECT_EQ(cubi(1, 3), 0.0f);
  // A shortened upper-case name is accepted; the diagonal stays and the other elements become
  // zero.
  const RealMat3 orth = sym("ORTHO");
  EXPECT_EQ(orth(2, 2), 22.0f);
  EXPECT_EQ(orth(2, 3), 0.0f);
}

}  // namespace
