// Cell metric against python3-gemmi (fixtures/cell_metric_reference.txt,
// written by scripts/references/make-cell-metric-reference), the frame of the
// orthogonalisation matrix, lattice kinds, centring and primitive vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/vzd_record.h"

using namespace morvelan;

namespace {

struct RefCell {
  std::vector<double> v;  // a b c al be ga  V  a* b* c* al* be* ga*  G11 G22 G33 G12 G13 G23
  std::vector<std::pair<Vec3, double>> d;
};

std::map<std::string, RefCell> ReadReference() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/cell_metric_reference.txt");
  EXPECT_TRUE(f.good());
  std::map<std::string, RefCell> cells;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string kind, name;
    s >> kind >> name;
    if (kind == "cell") {
      double x;
      while (s >> x) cells[name].v.push_back(x);
    } else if (kind == "d") {
      Vec3 hkl;
      double d;
      s >> hkl[0] >> hkl[1] >> hkl[2] >> d;
      cells[name].d.emplace_back(hkl, d);
    }
  }
  return cells;
}

class Cell : public ::testing::Test {
protected:
  void SetUp() override {
    ResetVzdp();
    ClearMessages();
  }
  void TearDown() override { ResetVzdp(); }
  static tvzd& Make(const std::string& group, Vec3 len, Vec3 ang) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.SpaceGroup = group;
    v.CellLen = len;
    v.CellAng = ang;
    CalcCell(v);
    return v;
  }
};

}  // namespace

TEST_F(Cell, MetricAgainstGemmi) {
  auto ref = ReadReference();
  ASSERT_EQ(ref.size(), 5u);
  for (const auto& [name, r] : ref) {
    SCOPED_TRACE(name);
    ASSERT_EQ(r.v.size(), 19u);
    Vec3 ang = {r.v[3], r.v[4], r.v[5]};
    if (name == "cubic") ang = {0, 0, 0};  // angles of 0 stand for 90
    tvzd& v = Make("P1", {r.v[0], r.v[1], r.v[2]}, ang);
    EXPECT_NEAR(v.Volume, r.v[6], 1e-8);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(v.RecipLen[i], r.v[7 + i], 1e-10);
      EXPECT_NEAR(v.RecipAngDeg[i], r.v[10 + i], 1e-8);
    }
    // OrthoMatrix^T OrthoMatrix is the metric tensor
    const Mat3 g = MatMul3(TransposeMatrix3(v.OrthoMatrix), v.OrthoMatrix);
    const double want[3][3] = {{r.v[13], r.v[16], r.v[17]}, {r.v[16], r.v[14], r.v[18]}, {r.v[17], r.v[18], r.v[15]}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(g[i][j], want[i][j], 1e-9) << i << j;
    for (const auto& [hkl, d] : r.d) EXPECT_NEAR(DSpacing(v, hkl), d, 1e-8) << hkl[0] << hkl[1] << hkl[2];
    // c along z, b in the y-z plane; FracMatrix^T OrthoMatrix = 1
    EXPECT_EQ(v.OrthoMatrix[0][2], 0);
    EXPECT_EQ(v.OrthoMatrix[1][2], 0);
    EXPECT_EQ(v.OrthoMatrix[0][1], 0);
    const Mat3 one = MatMul3(TransposeMatrix3(v.FracMatrix), v.OrthoMatrix);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(one[i][j], i == j ? 1 : 0, 1e-12);
    EXPECT_EQ(v.LatticeRowsCopy, v.LatticeRows);
  }
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(Cell, KnownValuesAndLatticeKinds) {
  tvzd& v = Make("Fm-3m", {5.43, 5.43, 5.43}, {0, 0, 0});
  EXPECT_EQ(v.CellAng, (Vec3{90, 90, 90}));
  EXPECT_EQ(v.CellLattice, 'C');
  EXPECT_NEAR(v.Volume, 160.103007, 1e-6);
  // 3.1350119617 exactly; the 10-decimal rounding of the reciprocal metric
  // moves the tenth decimal (3.1350119620)
  EXPECT_NEAR(DSpacing(v, {1, 1, 1}), 3.1350119617, 5e-10);
  EXPECT_EQ(DSpacing(v, {0, 0, 0}), 0);
  struct Row {
    Vec3 len, ang;
    char lattice, axis;
  };
  for (const Row& r : std::vector<Row>{{{3, 3, 5}, {90, 90, 120}, 'H', ' '},
                                       {{4, 4, 4}, {60, 60, 60}, 'R', ' '},
                                       {{4, 4, 7}, {90, 90, 90}, 'T', ' '},
                                       {{4, 5, 7}, {90, 90, 90}, 'O', ' '},
                                       {{4, 4, 7}, {90, 90, 91}, 'M', 'z'},
                                       {{4, 5, 7}, {95, 90, 90}, 'M', 'x'},
                                       {{4, 5, 7}, {90, 100, 90.0005}, 'M', 'y'},
                                       {{4, 5, 7}, {80, 85, 95}, '1', ' '},
                                       {{4, 4.000005, 4}, {90, 90, 90}, 'C', ' '}}) {
    char axis = '?';
    EXPECT_EQ(LatticeFromCell(axis, r.len[0], r.len[1], r.len[2], r.ang[0], r.ang[1], r.ang[2]), r.lattice)
        << r.len[0] << " " << r.ang[0] << " " << r.ang[2];
    EXPECT_EQ(axis, r.axis);
  }
  EXPECT_EQ(CrystalSystemName('M'), "Monoclinic");
  EXPECT_EQ(CrystalSystemName('3'), "Trigonal");
  EXPECT_EQ(CrystalSystemName('x'), "");
  // a cell without volume is reported and computed with q = 1
  tvzd& flat = Make("P1", {2, 3, 4}, {120, 120, 130});
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"volcel -0.234569716009804"});
  EXPECT_NEAR(flat.Volume, 24, 1e-12);
  EXPECT_EQ(VzdpState.UsedCount, 0);
}

TEST_F(Cell, RhombohedralAxesTest) {
  tvzd& v = Make("R-3mR", {5, 5, 5}, {70, 70, 70});
  EXPECT_TRUE(IsRhombohedralAxes(v));
  v.SpaceGroup = "R-3m";
  EXPECT_FALSE(IsRhombohedralAxes(v));
  v.SpaceGroup = "R-3mR";
  v.CellAng = {90, 90, 90};
  EXPECT_FALSE(IsRhombohedralAxes(v));
}

TEST_F(Cell, CentringBackAndForth) {
  tvzd& f = Make("Fm-3m", {4, 4, 4}, {90, 90, 90});
  CellCentredToPrimitive(f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.CellLen[i], 2.82842712);
    EXPECT_EQ(f.CellAng[i], 60);
  }
  CellPrimitiveToCentred(f, 'F');
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(f.CellLen[i], 4, 1e-8);
    EXPECT_NEAR(f.CellAng[i], 90, 1e-6);
  }
  tvzd& b = Make("Im-3m", {4, 4, 4}, {90, 90, 90});
  CellCentredToPrimitive(b);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.CellLen[i], 3.46410162);  // 4 sqrt(3) / 2
    EXPECT_NEAR(b.CellAng[i], std::acos(-1.0 / 3) * 180 / M_PI, 1e-8);
    EXPECT_NEAR(b.CellAng[i], 109.4712206, 1e-7);
  }
  // the transformed cell keeps the old frame's rows; the copy is the new standard one
  tvzd& c = Make("Fm-3m", {4, 4, 4}, {90, 90, 90});
  CellCentredToPrimitive(c);
  EXPECT_NEAR(c.LatticeRows[0][0], 0, 1e-12);  // (0, 1/2, 1/2) a in the cubic frame
  EXPECT_NEAR(c.LatticeRows[0][1], 2, 1e-12);
  EXPECT_NEAR(c.LatticeRowsCopy[2][2], 2.82842712, 1e-8);
  // letters without a centring leave the cell
  tvzd& p = Make("Pm-3m", {4, 4, 4}, {90, 90, 90});
  CellCentredToPrimitive(p);
  CellPrimitiveToCentred(p, 'Q');
  EXPECT_EQ(p.CellLen, (Vec3{4, 4, 4}));
  // every centring matrix times its inverse is the identity; the transposes are transposes
  const auto& t = CentringTables();
  for (int k = 0; k < 7; ++k) {
    const Mat3 one = MatMul3(t.Matrix[k], t.Inverse[k]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(one[i][j], i == j ? 1 : 0, 1e-12) << k;
        EXPECT_NEAR(t.Transpose[k][i][j], t.Matrix[k][j][i], 1e-12) << k;
      }
  }
  EXPECT_EQ(VzdpState.UsedCount, 0);
}

TEST_F(Cell, TransformTrace) {
  std::vector<std::string> memo2;
  VzdTrace.On = true;
  VzdTrace.Line = [&](int memo, const std::string& line) {
    if (memo == 2) memo2.push_back(line);
  };
  tvzd& v = Make("P1", {4, 5, 6}, {90, 90, 90});
  v.CellLenEsd = {0.001, 0.002, 0.003};
  CalcCell(v);
  memo2.clear();
  TransformCell(v, {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}});
  EXPECT_EQ(v.CellLen, (Vec3{5, 6, 4}));
  EXPECT_EQ(v.CellLenEsd, (Vec3{0.002, 0.003, 0.001}));
  ASSERT_EQ(memo2.size(), 6u);
  EXPECT_EQ(memo2[0], " 0.002000  0.000000  0.000000 ");  // the new cell's uncertainties
  EXPECT_EQ(memo2[3], " 0.000000  0.002000  0.000000 ");  // those of the new vectors
  VzdTrace.reset();
}

// |det| of the primitive vectors is V/n wherever the rows span the
// primitive cell; on oblique centred cells they are kept as they are.
TEST_F(Cell, PrimitiveMatrix) {
  struct Row {
    const char* group;
    Vec3 len, ang;
    double n;  // volume divisor
  };
  const std::vector<Row> rows = {
      {"P1", {4, 5, 6}, {90, 90, 90}, 1},          {"P2/m", {4, 5, 6}, {90, 100, 90}, 1},
      {"P6/mmm", {3, 3, 5}, {90, 90, 120}, 1},     {"Pm-3m", {4, 4, 4}, {90, 90, 90}, 1},
      {"Fmmm", {4, 5, 6}, {90, 90, 90}, 4},        {"Immm", {4, 5, 6}, {90, 90, 90}, 2},
      {"Cmmm", {4, 5, 6}, {90, 90, 90}, 2},        {"Ammm", {4, 5, 6}, {90, 90, 90}, 2},
      {"Bmmm", {4, 5, 6}, {90, 90, 90}, 2},        {"Fm-3m", {4, 4, 4}, {90, 90, 90}, 4},
      {"R-3m", {3, 3, 5}, {90, 90, 120}, 3},
  };
  for (const Row& r : rows) {
    tvzd& v = Make(r.group, r.len, r.ang);
    EXPECT_NEAR(std::fabs(Determinant3(v.PrimitiveMatrix)), v.Volume / r.n, 1e-9) << r.group;
  }
  // rhombohedral axes: the vectors of the rhombohedral cell itself, V/3 of the hexagonal one
  tvzd& rh = Make("R-3mR", {5, 5, 5}, {70, 70, 70});
  EXPECT_EQ(rh.CellLattice, 'R');
  EXPECT_NEAR(std::fabs(Determinant3(rh.PrimitiveMatrix)), rh.Volume, 1e-6);  // through 8-decimal cells
  for (int j = 0; j < 3; ++j) {
    Vec3 col = {rh.PrimitiveMatrix[0][j], rh.PrimitiveMatrix[1][j], rh.PrimitiveMatrix[2][j]};
    EXPECT_NEAR(VectorLength(col), 5, 1e-7);
  }
  EXPECT_EQ(VzdpState.UsedCount, 0);
  // The metric needs no work record: with every work slot held (a caller deep
  // in a transformation) the rhombohedral cell still gets the same vectors.
  const Mat3 rh_vectors = rh.PrimitiveMatrix;
  std::vector<int> held;
  for (int k = 0; k < 8; ++k) held.push_back(AllocVzdp());
  EXPECT_EQ(Make("R-3mR", {5, 5, 5}, {70, 70, 70}).PrimitiveMatrix, rh_vectors);
  EXPECT_EQ(VzdpState.UsedCount, 8);
  for (int k : held) FreeVzdp(k);
  // oblique centred cells: the rows as they stand, columns after the transpose
  tvzd& c = Make("C2/m", {4, 5, 6}, {90, 100, 90});
  EXPECT_EQ(c.PrimitiveMatrix, TransposeMatrix3(Mat3{{{2, -2.5, 0}, {2, 2.5, 0}, {0, 0, 6}}}));
  EXPECT_NEAR(std::fabs(Determinant3(c.PrimitiveMatrix)), 4 * 5 * 6 / 2.0, 1e-9);
  tvzd& a = Make("A2/m", {4, 5, 6}, {90, 90, 100});
  EXPECT_EQ(a.CellAxis, 'z');
  EXPECT_EQ(a.PrimitiveMatrix, TransposeMatrix3(Mat3{{{4, 0, 0}, {0, -2.5, 3}, {0, 2.5, 3}}}));
  // triclinic, and monoclinic with the x axis unique: no primitive vectors
  EXPECT_EQ(Make("P-1", {4, 5, 6}, {80, 85, 95}).PrimitiveMatrix, Mat3{});
  EXPECT_EQ(Make("P2/m", {4, 5, 6}, {100, 90, 90}).PrimitiveMatrix, Mat3{});
  EXPECT_EQ(Make("X", {4, 5, 6}, {90, 90, 90}).PrimitiveMatrix, Mat3{});
}

TEST(CellHelpers, VectorsMatricesAndReduction) {
  EXPECT_EQ(ReduceToCell(0, -0.25), 0.75);
  EXPECT_EQ(ReduceToCell(0, 1.0), 0.0);
  EXPECT_EQ(ReduceToCell(-0.5, 0.75), -0.25);
  double x = 2.5;
  ReduceCoordInPlace(x, 0);
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(CrossProduct3({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(DotProduct3({1, 2, 3}, {4, 5, 6}), 32);
  // (0.1 * 3)^2 + (2 * 0.2)^2
  EXPECT_NEAR(DotProductEsd({1, 2, 0}, {0.1, 0, 0}, {3, 0, 0}, {0, 0.2, 0}), 0.5, 1e-15);
  const Mat3 m = {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}}};
  EXPECT_EQ(Determinant3(m), 25);
  const Mat3 one = MatMul3(m, InvertMatrix3(m));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(one[i][j], i == j ? 1 : 0, 1e-14);
  EXPECT_EQ(MatVec3(m, {1, 1, 1}), (Vec3{3, 4, 5}));
  const Mat3 it = InverseTranspose3(m), rc = ReciprocalCell(m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(it[i][j], rc[i][j], 1e-14);
  Mat4 a{}, b{};
  for (int i = 0; i < 4; ++i) a[i][i] = 2, b[i][3 - i] = 1;
  EXPECT_EQ(MatMul4(a, b)[0][3], 2);
  // the uncertainties of transformed vectors
  Mat3 N, S;
  const Mat3 E = {{{0.1, 0, 0}, {0, 0.2, 0}, {0, 0, 0.3}}}, L = {{{4, 0, 0}, {0, 5, 0}, {0, 0, 6}}};
  LatticeVectorEsd({{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}, L, E, Mat3{}, N, S);
  EXPECT_EQ(N[0], (Vec3{4, 5, 0}));
  EXPECT_NEAR(S[0][0], 0.1, 1e-15);
  EXPECT_NEAR(S[0][1], 0.2, 1e-15);
  ResetVzdp();
  tvzd& v = vzdp[0];
  v.AtomCount = 1;
  v.Xyz[1] = {0.9, 0.1, 0.5};
  ShiftAtoms(v, {0.2, -0.3, 0.5});
  EXPECT_NEAR(v.Xyz[1][0], 0.1, 1e-15);
  EXPECT_NEAR(v.Xyz[1][1], 0.8, 1e-15);
  EXPECT_EQ(v.Xyz[1][2], 0);
  ResetVzdp();
}
