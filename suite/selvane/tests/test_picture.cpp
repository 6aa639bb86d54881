// The structure picture without its window: the item list of the model, the
// rotation matrix against python3-scipy (fixtures/rotation_reference.txt,
// written by scripts/references/make-selvane-rotation-reference) and its angles back,
// view coordinates, the atom looks and the label modes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/pascal_format.h"
#include "suite/selvane/picture_looks.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/picture_rotation.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/structure/cell_metric.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

// Checks the drawing data of a structure picture with no window open. Most tests put a structure
// into vzdp[0], let Build fill the shared PictModel, and then compare its numbered items, which
// start at 1 and run in blocks: lattice axes, Cartesian axes, cell edges, transformed cell edges,
// atoms. Rotation, centring and label calls then work on that filled model, so Build has to come
// first. Settings such as the cell range, the octahedron atom and the angles sit in the globals
// PictState and PictRotation, which are reset around each test.
class Picture : public ListingTest {
protected:
  void SetUp() override {
    ListingTest::SetUp();
    PictState.reset();
    PictRotation.reset();
    PictModel.reset();
  }
  void TearDown() override {
    PictState.reset();
    PictRotation.reset();
    PictModel.reset();
    ListingTest::TearDown();
  }
  // Returns a reference to the global PictModel, not a copy, so a reference taken from one Build
  // also shows the result of the next.
  static TPictModel& Build() {
    BuildPictModel(vzdp[0], vzdgen(), PictModel);
    return PictModel;
  }
  // The three unequal cell edges 4, 5 and 6 make a mix-up of axes visible in the coordinates. The
  // neighbour list is generated here because the tests build the model straight afterwards.
  tvzd& OneAtomP1(const Vec3& at) {
    tvzd& v = Structure("P1", 4, 5, 6);
    Atom(v, "Fe1", at);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
};

TEST_F(Picture, ModelOfTheDefaultRange) {
  OneAtomP1({0, 0, 0});
  TPictModel& m = Build();
  // Each line takes two items, one per end: three lattice arrows fill 1 to 6, three Cartesian
  // arrows 7 to 12, and twelve cell edges 13 to 36. With no transformed cell its block is empty,
  // so Cell2Start equals AtomStart. The atom at the origin appears on all eight corners, 37 to 44,
  // and ItemCount is the last used index.
  EXPECT_EQ(m.AxesCartStart, 7);
  EXPECT_EQ(m.CellStart, 13);
  EXPECT_EQ(m.Cell2Start, 37);
  EXPECT_EQ(m.AtomStart, 37);
  EXPECT_EQ(m.ItemCount, 44);
  for (int i = m.AtomStart; i <= m.ItemCount; ++i) {
    EXPECT_EQ(m.ItemKind[i], 1);
    EXPECT_EQ(m.ItemEq[i], 1);
  }
  // Axis arrows: start at the tip, end at the origin with the letter.
  EXPECT_EQ(m.Frac[1], (Vec3{0.3, 0, 0}));
  EXPECT_EQ(m.ItemLabel[2], "a");
  EXPECT_EQ(m.ItemKind[7], KindCartesianAxis);
  EXPECT_EQ(m.Cart[11], (Vec3{0, 0, 2}));  // Cartesian axes keep their coordinates
  // For Cartesian axes the centre (0.5, 0.5, 0.5) is subtracted as plain numbers, 2 - 0.5 = 1.5,
  // whereas an atom's offset is scaled by the cell, as the last check shows.
  EXPECT_EQ(m.CartCentred[11], (Vec3{-0.5, -0.5, 1.5}));
  // The first cell edge runs along a from (1, 0, 0) to the origin.
  EXPECT_EQ(m.Frac[13], (Vec3{1, 0, 0}));
  EXPECT_EQ(m.Frac[14], (Vec3{0, 0, 0}));
  EXPECT_EQ(m.ItemLabel[14], "         [100]");
  EXPECT_EQ(PictState.PictCentre, (Vec3{0.5, 0.5, 0.5}));
  EXPECT_NEAR(m.CartCentred[37][0], -2, 1e-12);  // (0 - 0.5) x a
}

TEST_F(Picture, ModelRangesSitesAndRounding) {
  // Halves go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, but 1.5 gives 2.
  EXPECT_EQ(RoundPict(0.5), 0);
  EXPECT_EQ(RoundPict(1.5), 2);
  EXPECT_EQ(RoundPict(2.5), 2);
  EXPECT_EQ(RoundPict(2.4), 2);
  OneAtomP1({0.5, 0.5, 0.5});
  EXPECT_EQ(Build().ItemCount - PictModel.AtomStart + 1, 1);
  // 2.4 on every axis: cell edges to 2, atoms up to 2.4 (0, 1 and 2 per axis).
  OneAtomP1({0, 0, 0});
  PictState.CellRangeTo = {2.4, 2.4, 2.4};
  TPictModel& m = Build();
  // Three directions, nine parallel lines in each (3 x 3 grid points), two unit segments per line
  // and two items per segment give 108.
  EXPECT_EQ(m.AtomStart - m.CellStart, 3 * 9 * 2 * 2);
  EXPECT_EQ(m.ItemCount - m.AtomStart + 1, 27);
  PictState.reset();
  // Two atoms on one site: the second is not drawn.
  tvzd& v = Structure("P1", 4, 5, 6);
  Atom(v, "Fe1", {0.5, 0.5, 0.5});
  Atom(v, "Co1", {0.5, 0.5, 0.5});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // A non-zero link marks atom 2 as sharing the site of an earlier atom; without it the single
  // drawn item below would prove nothing.
  ASSERT_NE(v.SiteLink[2], 0);
  Build();
  ASSERT_EQ(PictModel.ItemCount - PictModel.AtomStart + 1, 1);
  EXPECT_EQ(PictModel.ItemKind[PictModel.AtomStart], 1);
  // The transformed cell: twelve more edges from the origin.
  PictState.CellMatPictureOn = true;
  // The rows are the new cell vectors: the first edge starts at the tip of row one, (1, 1, 0), and
  // its second item carries the label.
  PictState.CellMatrix = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
  Build();
  EXPECT_EQ(PictModel.AtomStart - PictModel.Cell2Start, 24);
  EXPECT_EQ(PictModel.ItemKind[PictModel.Cell2Start], KindCell2Edge);
  EXPECT_EQ(PictModel.Frac[PictModel.Cell2Start], (Vec3{1, 1, 0}));
  EXPECT_EQ(PictModel.ItemLabel[PictModel.Cell2Start + 1], "[100]        ");
  PictState.CellMatrix = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Refreshes the edge items in place, without another Build.
  ASSERT_TRUE(RefreshCell2Edges(vzdp[0], PictModel));
  EXPECT_EQ(PictModel.Frac[PictModel.Cell2Start], (Vec3{2, 0, 0}));
}

TEST_F(Picture, OctahedronModeAndSorting) {
  RockSalt();
  RecordingView view;
  int status = 0;
  CellWindow window{};
  // Octahedron mode takes its atoms from DistanceState, so the distance search has to run before
  // Build.
  CalcDistances(vzdp[0], vzdgen(), 1, 1, 3.0, false, 1, false, status, true, window, 0);
  ASSERT_EQ(DistanceState.DistCount, 6);
  PictState.PictOctahedronAtom = 1;
  TPictModel& m = Build();
  // The central atom comes first, then the six neighbours in the order of DistList, which is why
  // item AtomStart + d matches entry d.
  ASSERT_EQ(m.ItemCount - m.AtomStart + 1, 7);
  EXPECT_EQ(m.ItemKind[m.AtomStart], 1);
  for (int d = 1; d <= 6; ++d) {
    EXPECT_EQ(m.ItemKind[m.AtomStart + d], DistanceState.DistList[d].Neighbour);
    EXPECT_EQ(m.ItemEq[m.AtomStart + d], DistanceState.DistList[d].Oper);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Cart[m.AtomStart + d][k], DistanceState.DistList[d].NeighbourCart[k], 1e-9);
  }
  // Range mode: atom items sorted by atom, then operator.
  PictState.PictOctahedronAtom = 0;
  Build();
  for (int i = m.AtomStart; i < m.ItemCount; ++i) {
    const bool ordered = m.ItemKind[i] < m.ItemKind[i + 1] ||
                         (m.ItemKind[i] == m.ItemKind[i + 1] && m.ItemEq[i] <= m.ItemEq[i + 1]);
    EXPECT_TRUE(ordered) << i;
  }
}

TEST_F(Picture, RotationMatrixAgainstScipyAndBack) {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/rotation_reference.txt");
  int rows = 0;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Vec3 angles{};
    Mat3 ref{};
    in >> angles[0] >> angles[1] >> angles[2];
    for (auto& row : ref)
      for (double& x : row) in >> x;
    ++rows;
    const Mat3 R = RotationMatrix(angles);
    // The way back is compared as matrices, not angles, because different angle triples can
    // describe the same rotation.
    const Mat3 back = RotationMatrix(EulerFromMatrix(R));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(R[i][j], ref[i][j], 1e-12) << line;
        EXPECT_NEAR(back[i][j], R[i][j], 1e-5) << line;
      }
  }
  // A fixture that cannot be opened yields no rows and no failed comparison, so the count is what
  // catches it.
  EXPECT_GT(rows, 100);
  // At Y = 90 the X and Z turns share one axis and only their difference counts: X is set to 0 and
  // Z becomes 20 - 10 = 10.
  const Vec3 gimbal = EulerFromMatrix(RotationMatrix({10, 90, 20}));
  EXPECT_NEAR(gimbal[0], 0, 1e-9);
  EXPECT_NEAR(gimbal[1], 90, 1e-9);
  EXPECT_NEAR(gimbal[2], 10, 1e-6);
  const Vec3 start = EulerFromMatrix(RotationMatrix({-80, -10, 0}));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(start[k], (Vec3{-80, -10, 0})[k], 1e-6);
  EXPECT_EQ(TypedAngle(200), -160);
  EXPECT_EQ(TypedAngle(-180), -180);
  // 540.4 loses its fraction and whole turns, and ends at -180 rather than 180.
  EXPECT_EQ(TypedAngle(540.4), 180 - 360);
}

TEST_F(Picture, ScreenRotationsAndViewCoordinates) {
  // A drag of 10 px right and 5 px down: 10 degrees about the screen y axis
  // and 5 about x, after the current rotation.
  PictRotation.RotAngles = {-80, -10, 0};
  ApplyScreenRotation({5, 10, 0});
  // The screen turn stands on the left, so it acts after the current rotation; the other order
  // would turn about the model's own axes.
  const Mat3 expected = MatMul3(RotationMatrix({5, 10, 0}), RotationMatrix({-80, -10, 0}));
  const Mat3 got = RotationMatrix(PictRotation.RotAngles);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], expected[i][j], 1e-9);
  // Identity angles: the view is the centred Cartesian position; the axis
  // arrows go to 90 % across and 15 % up the chart.
  OneAtomP1({0, 0, 0});
  TPictModel& m = Build();
  RotatePicture({0, 0, 0}, m, {-10, 10, -5, 5});
  EXPECT_NEAR(m.ViewX[m.AtomStart], m.CartCentred[m.AtomStart][0], 1e-12);
  EXPECT_NEAR(m.ViewY[m.AtomStart], m.CartCentred[m.AtomStart][1], 1e-12);
  EXPECT_NEAR(m.ViewZ[m.AtomStart], m.CartCentred[m.AtomStart][2], 1e-12);
  // 90 % of the width from -10 to 10 is -10 + 18 = 8, and 15 % of the height from -5 to 5 is -5 +
  // 1.5 = -3.5. Item 2 is the origin end of the first arrow.
  EXPECT_NEAR(m.ViewX[2], 8, 1e-12);
  EXPECT_NEAR(m.ViewY[2], -3.5, 1e-12);
  EXPECT_EQ(PictRotation.MatrixLines[0], " 1.0000000  0.0000000  0.0000000");
  // Centred on an atom item: that item at (0, 0), the arrows not moved to the corner.
  const int item = m.ItemCount;
  CentreOnItem(vzdp[0], m, item);
  RotatePicture({30, 20, 10}, m, {-10, 10, -5, 5});
  EXPECT_NEAR(m.ViewX[item], 0, 1e-12);
  EXPECT_NEAR(m.ViewY[item], 0, 1e-12);
  // Rotation is linear, so the arrow's expected place is its rotated position minus that of the
  // centre item.
  const Vec3 arrow = MatVec3(RotationMatrix({30, 20, 10}), m.CartCentred[2]);
  const Vec3 centre = MatVec3(RotationMatrix({30, 20, 10}), m.CartCentred[item]);
  EXPECT_NEAR(m.ViewX[2], arrow[0] - centre[0], 1e-12);
  RecentreOnRange(vzdp[0], m);
  EXPECT_EQ(PictState.CentreItem, -1);
  EXPECT_EQ(PictState.PictCentre, (Vec3{0.5, 0.5, 0.5}));
}

TEST_F(Picture, AtomLooks) {
  EXPECT_EQ(PictColours().size(), 19u);
  EXPECT_EQ(PictColours()[1], 0x0000FFu);  // red, blue-green-red
  tvzd& v = Structure("P1", 10, 10, 10);
  const char* elements[] = {"Fe1", "O1", "Na1", "O2"};
  for (int i = 0; i < 4; ++i) Atom(v, elements[i], {0.1 * i, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // Mode 1 varies the symbol and keeps black, mode 0 varies the colour and keeps circles, and mode
  // 2 varies both. The result is indexed by atom number from 1.
  std::vector<TAtomLook> point = AtomSeriesLooks(v, 1, true);
  EXPECT_EQ(point[1].Style, ui::psCircle);
  EXPECT_EQ(point[2].Style, ui::psTriangle);
  EXPECT_EQ(point[3].Style, ui::psDownTriangle);
  EXPECT_EQ(point[4].Style, ui::psTriangle);  // the second oxygen like the first
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(point[i].Color, ui::clBlack);
  std::vector<TAtomLook> colour = AtomSeriesLooks(v, 0, true);
  EXPECT_EQ(colour[1].Color, 0x000000u);
  EXPECT_EQ(colour[2].Color, 0x0000FFu);
  EXPECT_EQ(colour[3].Color, 0x008000u);
  EXPECT_EQ(colour[4].Color, 0x0000FFu);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(colour[i].Style, ui::psCircle);
  // "Same Atom types" off: every atom its own look.
  std::vector<TAtomLook> own = AtomSeriesLooks(v, 2, false);
  EXPECT_EQ(own[4].Style, ui::psDiamond);
  EXPECT_EQ(own[4].Color, PictColours()[3]);
  // The 11th symbol and the 20th colour start the tables again.
  tvzd& many = Structure("P1", 10, 10, 10);
  const char* symbols[] = {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si",
                           "P", "S", "Cl", "Ar", "K", "Ca"};
  // Steps of 0.04 keep the twenty atoms on separate sites within one cell.
  for (int i = 0; i < 20; ++i) Atom(many, std::string(symbols[i]) + "1", {0.04 * i, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(many, vzdgen()));
  const std::vector<TAtomLook> both = AtomSeriesLooks(many, 2, true);
  EXPECT_EQ(both[11].Style, ui::psCircle);
  EXPECT_EQ(both[20].Color, ui::clBlack);
}

TEST_F(Picture, LabelModes) {
  tvzd& v = Structure("P222", 4, 5, 6);
  Atom(v, "Fe1", {0.1, 0.2, 0.3}, 3);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // The expected moment text rests on operator 3 reversing y: it turns (1, 1, 0) into (1, -1, 0),
  // printed as 1-10.
  ASSERT_EQ(v.SymOp[3][1][1], -1);
  TPictModel& m = Build();
  int third = 0;
  for (int i = m.AtomStart; i <= m.ItemCount; ++i)
    if (m.ItemEq[i] == 3 && third == 0) third = i;
  ASSERT_GT(third, 0);
  SetAtomLabels(v, m, 2);
  EXPECT_EQ(m.ItemLabel[third], "Fe1,3");
  v.Magnetic = true;
  v.Moment[1] = {1, 1, 0};
  // Labels are stored in the model, so they have to be set again after the moment changes.
  SetAtomLabels(v, m, 2);
  EXPECT_EQ(m.ItemLabel[third], "Fe1,3 [mag1-10]");
  SetAtomLabels(v, m, 6);
  EXPECT_EQ(m.ItemLabel[third], "Fe1,3.00");
  SetAtomLabels(v, m, 3);
  EXPECT_EQ(m.ItemLabel[third], FormatText("Fe1,%4.3f", m.Frac[third][2]));
  SetAtomLabels(v, m, 0);
  // Mode 0 leaves a single blank, not an empty string.
  EXPECT_EQ(m.ItemLabel[third], " ");
  SetAtomLabels(v, m, 1);
  EXPECT_EQ(m.ItemLabel[third], "Fe1");
  EXPECT_EQ(PictAtomCountText(m), FormatText(" Atoms:%d", m.ItemCount - m.AtomStart + 1));
  const std::vector<std::string> title = PictTitleLines(v, {-80, -10, 0});
  ASSERT_EQ(title.size(), 4u);
  EXPECT_EQ(title[1], v.Formula.str() + " - P222");
  EXPECT_EQ(title[2], "Cell: X=(0.00,1.00) Y=(0.00,1.00) Z=(0.00,1.00) ");
  EXPECT_EQ(title[3], "Rotation: X=-80 Y=-10 Z=0 ");
}

}  // namespace
