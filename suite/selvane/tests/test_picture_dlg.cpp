// The picture window offscreen: series of a drawing, the "Atom" and "Type"
// check lists and their states across a redrawing, a mouse drag that
// rotates the picture, and a screenshot of rock salt.
#include <gtest/gtest.h>

#include <QListWidgetItem>
#include <QTest>

#include "suite/selvane/main_form.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/structure/cell_metric.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

class PictureWindow : public ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
    PictState.reset();
    PictRotation.reset();
    PictModel.reset();
    dlg = std::make_unique<TPictDlg>();
    dlg->resize(700, 700);
    dlg->show();
  }
  void TearDown() override {
    dlg.reset();
    PictState.reset();
    PictRotation.reset();
    PictModel.reset();
    SelvaneHooks.reset();
    ListingTest::TearDown();
  }
  std::vector<ui::TCheckBoxState> States() const {
    std::vector<ui::TCheckBoxState> s;
    for (int k = 0; k < dlg->CheckListBox1->Count(); ++k) s.push_back(dlg->CheckListBox1->State(k));
    return s;
  }
  std::unique_ptr<TPictDlg> dlg;
};

TEST_F(PictureWindow, DrawingSeriesAndListStatesAcrossARedrawing) {
  RockSalt();
  dlg->InicKres();
  EXPECT_TRUE(PictState.PictureDrawn);
  ASSERT_EQ(dlg->Chart1->SeriesCount(), 4 + 2 + 1);  // arrows, two atoms, highlight
  EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesAxesLatt)->Count(), 3);
  EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesCell)->Count(), 12);
  EXPECT_FALSE(dlg->Chart1->Series(dlg->SeriesAxesFract)->Active());
  // Na on the 14 corner and face sites of the cell, Cl on 13 edge and centre sites.
  EXPECT_EQ(dlg->Chart1->Series(4)->Count(), 14);
  EXPECT_EQ(dlg->Chart1->Series(5)->Count(), 13);
  EXPECT_EQ(dlg->Chart1->Series(4)->Title(), "Na1 ");
  ASSERT_EQ(dlg->CheckListBox1->Count(), 6);
  EXPECT_EQ(dlg->CheckListBox1->ItemText(4), "Na1 ");
  EXPECT_EQ(States(), (std::vector<ui::TCheckBoxState>{ui::cbChecked, ui::cbUnchecked, ui::cbGrayed, ui::cbChecked,
                                                       ui::cbChecked, ui::cbChecked}));
  EXPECT_EQ(dlg->StatusBar1->PanelText(0), "  Atoms:27 ");  // the panel wraps its text in blanks
  // A grayed atom entry: the series shows without marks.
  dlg->CheckListBox1->SetState(0, ui::cbUnchecked);
  dlg->CheckListBox1->SetState(2, ui::cbChecked);
  dlg->CheckListBox1->SetState(4, ui::cbGrayed);
  dlg->CheckListBox1Click();
  EXPECT_TRUE(dlg->Chart1->Series(4)->Active());
  EXPECT_FALSE(dlg->Chart1->Series(4)->Marks().Visible);
  EXPECT_FALSE(dlg->Chart1->Series(0)->Active());
  const std::vector<ui::TCheckBoxState> before = States();
  dlg->InicKres();  // the redrawing keeps the states by position
  EXPECT_EQ(States(), before);
  EXPECT_FALSE(dlg->Chart1->Series(0)->Active());
  EXPECT_FALSE(dlg->Chart1->Series(4)->Marks().Visible);
  // The main window's redraw hook is this window's full drawing.
  ASSERT_TRUE(static_cast<bool>(SelvaneHooks.RedrawPicture));
  EXPECT_EQ(PictDlgInstance, dlg.get());
  dlg->SetAtomLabels(1);
  dlg->Chart1->Redraw();
  const QImage shot = dlg->grab().toImage();
  EXPECT_GT(shot.width(), 400);
  EXPECT_TRUE(shot.save("selvane_rocksalt_picture.png"));  // in the build folder, where ctest runs
}

TEST_F(PictureWindow, TypeListAndUndrawnAtoms) {
  tvzd& v = Structure("P1", 6, 6, 6);
  Atom(v, "Mg1", {0.2, 0.2, 0.2});
  Atom(v, "O1", {0.3, 0.2, 0.2});
  Atom(v, "O2", {0.2, 0.3, 0.2});
  Atom(v, "Na1", {0.8, 0.8, 0.8});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  PictState.CellRangeTo = {0.5, 0.5, 0.5};  // Na1 lies outside
  dlg->InicKres();
  ASSERT_EQ(dlg->CheckListBox1->Count(), 8);
  EXPECT_EQ(dlg->CheckListBox1->State(7), ui::cbUnchecked);
  EXPECT_FALSE(dlg->CheckListBox1->item(7)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(dlg->CheckListBox1->item(3)->flags() & Qt::ItemIsEnabled);  // no transformed cell
  // The "Type" list: one entry per element with an atom entry; checking
  // oxygen checks both oxygens.
  dlg->SetListRange(ui::cbUnchecked, -1, -1);
  EXPECT_EQ(dlg->CheckListBox1->State(5), ui::cbUnchecked);
  dlg->RadioType->setChecked(true);
  ASSERT_EQ(dlg->CheckListBox2->Count(), 3);
  int oxygen = -1;
  for (int t = 0; t < 3; ++t)
    if (dlg->CheckListBox2->ItemText(t) == "O") oxygen = t;
  ASSERT_GE(oxygen, 0);
  dlg->CheckListBox2->SetState(oxygen, ui::cbChecked);
  dlg->CheckListBox2->OnClickCheck(oxygen);
  EXPECT_EQ(dlg->CheckListBox1->State(5), ui::cbChecked);
  EXPECT_EQ(dlg->CheckListBox1->State(6), ui::cbChecked);
  EXPECT_EQ(dlg->CheckListBox1->State(4), ui::cbUnchecked);
  EXPECT_TRUE(dlg->Chart1->Series(5)->Active());
  EXPECT_FALSE(dlg->Chart1->Series(4)->Active());
  // The same element through the atom list.
  dlg->CheckListBox1->SetState(5, ui::cbGrayed);
  dlg->SetListSameElement(5);
  EXPECT_EQ(dlg->CheckListBox1->State(6), ui::cbGrayed);
}

TEST_F(PictureWindow, DragRotatesAboutTheScreenAxes) {
  RockSalt();
  dlg->InicKres();
  const Vec3 start = PictRotation.RotAngles;
  QTest::mousePress(dlg->Chart1, Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseMove(dlg->Chart1, QPoint(210, 205));
  QTest::mouseRelease(dlg->Chart1, Qt::LeftButton, {}, QPoint(210, 205));
  const Mat3 expected = MatMul3(RotationMatrix({5, 10, 0}), RotationMatrix(start));
  const Mat3 got = RotationMatrix(PictRotation.RotAngles);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], expected[i][j], 1e-6);
  EXPECT_EQ(dlg->SpinEditRota->Value(), static_cast<int>(std::lround(PictRotation.RotAngles[0])));
  // A typed 200 becomes -160.
  dlg->SpinEditRota->SetValue(200);
  dlg->SpinEditRotChange(0);
  EXPECT_EQ(PictRotation.RotAngles[0], -160);
  EXPECT_EQ(dlg->SpinEditRota->Value(), -160);
  // Centred on an atom: it stands at (0, 0) of the view.
  const int item = PictModel.ItemCount;
  dlg->StredDoAtomu(item);
  EXPECT_NEAR(PictModel.ViewX[item], 0, 1e-12);
  EXPECT_EQ(dlg->Chart1->Series(dlg->AtomSeriesBase + PictModel.ItemKind[item])->Label(PictModel.ItemPoint[item]).substr(0, 2), ">>");
  dlg->ResetCenter();
  EXPECT_EQ(PictState.CentreItem, -1);
  EXPECT_EQ(dlg->Chart1->Series(dlg->AtomSeriesBase + PictModel.ItemKind[item])->Label(PictModel.ItemPoint[item]),
            PictModel.ItemLabel[item]);
  // The transformed cell: drawn by a full redrawing the first time, then in place.
  PictState.CellMatPictureOn = true;
  dlg->PrepocetBunky1();
  EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesCell2)->Count(), 12);
  PictState.CellMatrix = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  dlg->PrepocetBunky1();
  EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesCell2)->Count(), 12);
  EXPECT_EQ(PictModel.Frac[PictModel.Cell2Start], (Vec3{2, 0, 0}));
}

}  // namespace
