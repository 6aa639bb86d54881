// The picture window offscreen: series of a drawing, the "Atom" and "Type"
// check lists and their states across a redrawing, a mouse drag that
// rotates the picture, and a screenshot of rock salt.
#include <gtest/gtest.h>

#include <QWheelEvent>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidgetItem>
#include <QTest>

#include "suite/selvane/main_form.h"
#include "suite/selvane/output_commands.h"
#include "suite/selvane/picture_bonds.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/ui/qchartu.h"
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
    PictBonds.reset();
    dlg = std::make_unique<TPictDlg>();
    dlg->resize(700, 700);
    dlg->show();
  }
  void TearDown() override {
    dlg.reset();
    PictState.reset();
    PictRotation.reset();
    PictModel.reset();
    PictBonds.reset();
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
  for (QLineEdit* e : {dlg->Edita, dlg->Editb, dlg->Editc}) e->setText("0.5");  // Na1 lies outside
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
  // The wheel over the chart turns about the screen's z axis by the rotation
  // step, its sign only counting; a following move without a button turns nothing.
  dlg->SpinEditRotStep->SetValue(15);
  emit dlg->SpinEditRotStep->editingFinished();
  ASSERT_EQ(PictRotation.RotStep, 15);
  for (const int delta : {-240, 120}) {
    const Vec3 before = PictRotation.RotAngles;
    const QPoint at(220, 220);
    QWheelEvent wheel(at, dlg->Chart1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(dlg->Chart1, &wheel);
    const Mat3 turned = MatMul3(RotationMatrix({0, 0, delta > 0 ? 15.0 : -15.0}), RotationMatrix(before));
    const Mat3 now = RotationMatrix(PictRotation.RotAngles);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(now[i][j], turned[i][j], 1e-6) << delta;
  }
  const Vec3 still = PictRotation.RotAngles;
  QTest::mouseMove(dlg->Chart1, QPoint(240, 260));
  EXPECT_EQ(PictRotation.RotAngles, still);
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

// The bond series of the picture, in series order from BondSeriesFirst.
std::vector<std::string> BondEntries(const TPictDlg& d) {
  std::vector<std::string> r;
  for (int k = d.BondSeriesFirst; k < d.BondSeriesEnd; ++k) r.push_back(d.CheckListBox1->ItemText(k));
  return r;
}

void SetBondWindow(TPictDlg& d, const char* from, const char* to) {
  d.EditBondsM->setText(from);
  d.EditBondsX->setText(to);
}

TEST_F(PictureWindow, BondsOfRockSaltOnePairSeriesWithItsShortestLength) {
  RockSalt();
  dlg->InicKres();
  EXPECT_EQ(dlg->EditBondsM->text().toStdString(), "0.01");  // MinDistance and LimitDistances
  EXPECT_EQ(dlg->EditBondsX->text().toStdString(), "3.00");
  for (int decimals : {3, 2}) {
    SCOPED_TRACE(decimals);
    Options.DecimalsDistances = decimals;
    dlg->CalcBond();
    // Only cation-anion pairs: Na-Na and Cl-Cl at 3.99 A are beyond 3 anyway.
    ASSERT_EQ(BondEntries(*dlg), (std::vector<std::string>{"Na1-Cl1 2.820"}));
    ui::TChartSeries* s = dlg->Chart1->Series(dlg->BondSeriesFirst);
    EXPECT_EQ(s->Title(), "Na1-Cl1");
    EXPECT_EQ(s->Tag, 1 * 38401 + 2);
    EXPECT_EQ(s->Count(), 2 * PictBonds.BondCount);
    EXPECT_EQ(s->Label(0), " ");
    EXPECT_EQ(s->Label(1), decimals == 3 ? "2.820" : "2.82");
    EXPECT_EQ(dlg->CheckListBox1->State(dlg->BondSeriesFirst), ui::cbGrayed);
    EXPECT_EQ(dlg->SeriesHighlight, dlg->Chart1->SeriesCount() - 1);
    EXPECT_EQ(dlg->StatusBar1->PanelText(1), FormatText("  Bonds:%d ", PictBonds.BondCount));
    // The first half-arrow runs from the midpoint to Item1, the second to Item2.
    const TPictBond& b = PictBonds.BondList[1];
    EXPECT_EQ(b.Point, 1);
    EXPECT_NEAR(s->EndXValue(0), PictModel.ViewX[b.Item1], 1e-12);
    EXPECT_NEAR(s->EndXValue(1), PictModel.ViewX[b.Item2], 1e-12);
    EXPECT_NEAR(s->XValue(1), (PictModel.ViewX[b.Item1] + PictModel.ViewX[b.Item2]) / 2, 1e-12);
  }
  // 27 atoms of one cell: 12 edges x 1 + 6 faces x 4 + centre x 6 bonds... counted by brute force.
  int expected = 0;
  for (int a = PictModel.AtomStart; a < PictModel.ItemCount; ++a)
    for (int i = a + 1; i <= PictModel.ItemCount; ++i)
      if (PictModel.ItemKind[a] != PictModel.ItemKind[i] &&
          Distance3(PictModel.CartCentred[a], PictModel.CartCentred[i]) <= 3)
        ++expected;
  EXPECT_EQ(PictBonds.BondCount, expected);
  EXPECT_GT(expected, 0);
  // A rotation moves the half-arrows with their atoms.
  dlg->SpinRot(0, 30);
  const TPictBond& b = PictBonds.BondList[PictBonds.BondCount];
  ui::TChartSeries* s = dlg->Chart1->Series(b.Series);
  EXPECT_NEAR(s->EndXValue(b.Point), PictModel.ViewX[b.Item2], 1e-12);
  EXPECT_NEAR(s->EndYValue(b.Point - 1), PictModel.ViewY[b.Item1], 1e-12);
  // A redrawing empties the bonds; a "To" below MinDistance or no number does nothing.
  dlg->InicKres();
  EXPECT_EQ(PictBonds.BondCount, 0);
  EXPECT_EQ(dlg->BondSeriesEnd, dlg->BondSeriesFirst);
  for (const char* to : {"0.005", "x"}) {
    SetBondWindow(*dlg, "0.01", to);
    dlg->CalcBond();
    EXPECT_EQ(dlg->BondSeriesEnd, dlg->BondSeriesFirst) << to;
  }
}

TEST_F(PictureWindow, BondsBetweenAnionsOnlyAmongAllAtoms) {
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "Cl1", {0.1, 0.5, 0.5}, -1);
  Atom(v, "Cl2", {0.35, 0.5, 0.5}, -1);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  dlg->InicKres();
  const struct {
    int among;
    const char* to;
    std::vector<std::string> entries;
  } cases[] = {{1, "3", {}}, {0, "2.6", {"Cl1-Cl2 2.500"}}, {0, "2.4", {}}};
  for (const auto& c : cases) {
    Options.AmongAtoms = c.among;
    SetBondWindow(*dlg, "0.01", c.to);
    dlg->CalcBond();
    EXPECT_EQ(BondEntries(*dlg), c.entries) << c.among << " " << c.to;
  }
  // The item counts bonds to first-on-site atoms; MinDistance is restored.
  EXPECT_EQ(Options.MinDistance, 0.01);
  SetBondWindow(*dlg, "2.55", "2.6");  // From above the length
  dlg->CalcBond();
  EXPECT_TRUE(BondEntries(*dlg).empty());
}

TEST_F(PictureWindow, OnePairSharesASeriesAndTheEntryShowsTheShorterBond) {
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "Fe1", {0.1, 0.1, 0.1});
  Atom(v, "O1", {0.3, 0.1, 0.1});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  dlg->Edita->setText("2");  // two images of each atom
  dlg->InicKres();
  std::vector<int> fe, o;
  for (int i = PictModel.AtomStart; i <= PictModel.ItemCount; ++i)
    (PictModel.ItemKind[i] == 1 ? fe : o).push_back(i);
  ASSERT_GE(fe.size(), 2u);
  ASSERT_GE(o.size(), 2u);
  // Two bonds of the pair, the longer first, and one of another order of the pair.
  PictBonds.BondCount = 2;
  PictBonds.BondList[1] = TPictBond{fe[0], o[0], 2.0001, 0, 0};
  PictBonds.BondList[2] = TPictBond{o[1], fe[1], 2.00009, 0, 0};
  Options.DecimalsDistances = 5;
  dlg->DrawBonds();
  // Named atom d first: the shorter bond's Item1 is an O1 item.
  ASSERT_EQ(BondEntries(*dlg), (std::vector<std::string>{"O1-Fe1 2.000"}));
  ui::TChartSeries* s = dlg->Chart1->Series(dlg->BondSeriesFirst);
  ASSERT_EQ(s->Count(), 4);
  EXPECT_EQ(s->Label(1), "2.00009");
  EXPECT_EQ(s->Label(3), "2.00010");
  EXPECT_EQ(PictBonds.BondList[1].Length, 2.00009);
  EXPECT_EQ(PictBonds.BondList[2].Point, 3);
  EXPECT_EQ(s->Color(), dlg->Chart1->Series(dlg->AtomSeriesBase + 2)->Color());  // colour of atom d (O1 here)
}

// Until "Calc" of the Bonds box no bonds were collected: the count says so
// (whole in its panel) instead of a structure without bonds, and says so
// again after each full drawing, which empties the bond list.
TEST_F(PictureWindow, BondCountOnlyAfterCalc) {
  const auto fits = [this](const std::string& text) {
    EXPECT_EQ(dlg->StatusBar1->PanelText(1), text);
    const QFontMetrics metrics(dlg->StatusBar1->font());
    EXPECT_GE(dlg->StatusBar1->PanelWidth(1), metrics.horizontalAdvance(QString::fromStdString(text)));
  };
  fits("  Bonds: not calculated ");
  dlg->LayoutPictDlg();
  fits("  Bonds: not calculated ");
  RockSalt();
  dlg->InicKres();
  fits("  Bonds: not calculated ");
  dlg->CalcBond();
  ASSERT_GT(PictBonds.BondCount, 0);
  fits(FormatText("  Bonds:%d ", PictBonds.BondCount));
  SetBondWindow(*dlg, "0.01", "0.5");
  dlg->CalcBond();
  fits("  Bonds:0 ");  // calculated, none in the window
  dlg->InicKres();
  fits("  Bonds: not calculated ");
}

TEST_F(PictureWindow, CollectionStopsAtFiveThousandBonds) {
  tvzd& v = Structure("P1", 2, 2, 2);
  Atom(v, "C1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  for (QLineEdit* e : {dlg->Edita, dlg->Editb, dlg->Editc}) e->setText("4");
  dlg->InicKres();
  ASSERT_EQ(PictModel.ItemCount - PictModel.AtomStart + 1, 125);  // 125 atoms: 7750 pairs
  SetBondWindow(*dlg, "0.01", "100");
  dlg->CalcBond();
  EXPECT_EQ(PictBonds.BondCount, MaxPictBonds);
  EXPECT_EQ(dlg->StatusBar1->PanelText(1), "  Bonds:5000 !!! ");
}

TEST_F(PictureWindow, CellRangeRulesStepsAndAutomaticRecalculation) {
  RockSalt();
  dlg->InicKres();
  EXPECT_FALSE(dlg->ButtonCalcCell->isEnabled());
  // "expand" equal to "shift" becomes shift + 1; a range above 9 is cut to 9.
  dlg->LEdita->setText("0.5");
  dlg->Edita->setText("0.5");
  dlg->LEditb->setText("-1");
  dlg->Editb->setText("20");
  dlg->LEditc->setText("x");  // unreadable: 0
  EXPECT_TRUE(dlg->ButtonCalcCell->isEnabled());
  QTest::mouseClick(dlg->ButtonCalcCell, Qt::LeftButton);
  EXPECT_EQ(dlg->Edita->text().toStdString(), "1.5");
  EXPECT_EQ(dlg->Editb->text().toStdString(), "8");
  EXPECT_EQ(dlg->LEditc->text().toStdString(), "0");
  EXPECT_EQ(PictState.CellRangeTo, (Vec3{1.5, 8, 1}));
  EXPECT_FALSE(dlg->ButtonCalcCell->isEnabled());
  // Steps of 0.1 rounded to 4 decimals; the size buttons widen both ends.
  for (QLineEdit* e : {dlg->LEdita, dlg->LEditb, dlg->LEditc}) e->setText("0");
  for (QLineEdit* e : {dlg->Edita, dlg->Editb, dlg->Editc}) e->setText("1");
  QTest::mouseClick(dlg->SpinButton1->Up, Qt::LeftButton);
  EXPECT_EQ(dlg->Edita->text().toStdString(), "1.1");
  QTest::mouseClick(dlg->SpinButtonSize2->Up, Qt::LeftButton);
  EXPECT_EQ(dlg->LEditb->text().toStdString(), "-0.1");
  EXPECT_EQ(dlg->Editb->text().toStdString(), "1.1");
  QTest::mouseClick(dlg->SpinButtonSizeAll->Down, Qt::LeftButton);
  EXPECT_EQ(dlg->LEditc->text().toStdString(), "0.1");
  EXPECT_EQ(dlg->Editc->text().toStdString(), "0.9");
  EXPECT_EQ(dlg->Edita->text().toStdString(), "1");
  // Shift all with "A": every range moves by 0.1, the picture is redrawn and bonds drawn.
  for (QLineEdit* e : {dlg->LEdita, dlg->LEditb, dlg->LEditc}) e->setText("0");
  for (QLineEdit* e : {dlg->Edita, dlg->Editb, dlg->Editc}) e->setText("1");
  dlg->cbBondAuto->setChecked(true);
  QTest::mouseClick(dlg->SpinButtonShiftAll->Up, Qt::LeftButton);
  EXPECT_EQ(PictState.CellRangeFrom, (Vec3{0.1, 0.1, 0.1}));
  EXPECT_EQ(PictState.CellRangeTo, (Vec3{1.1, 1.1, 1.1}));
  for (QLineEdit* e : {dlg->LEdita, dlg->LEditb, dlg->LEditc}) EXPECT_EQ(e->text().toStdString(), "0.1");
  EXPECT_GT(PictBonds.BondCount, 0);
  EXPECT_EQ(dlg->BondSeriesEnd, dlg->BondSeriesFirst + 1);
  // One axis without "A" but with "C": redrawn, no bonds.
  dlg->cbBondAuto->setChecked(false);
  dlg->cbCalcAuto->setChecked(true);
  QTest::mouseClick(dlg->SpinButtonShift3->Down, Qt::LeftButton);
  EXPECT_EQ(PictState.CellRangeFrom, (Vec3{0.1, 0.1, 0}));
  EXPECT_EQ(PictBonds.BondCount, 0);
}

// The heads of the cell range stand over the edits they name: "shift" over
// the lower ends, "expand" over the upper ends.
TEST_F(PictureWindow, CellRangeHeadsStandOverTheirEdits) {
  QApplication::processEvents();
  const QLabel* shift = dlg->GroupBox3->findChild<QLabel*>("LabelShift");
  const QLabel* expand = dlg->GroupBox3->findChild<QLabel*>("LabelExpand");
  ASSERT_TRUE(shift && expand);
  for (const auto& [head, edits] : {std::pair{shift, std::vector<QWidget*>{dlg->LEdita, dlg->LEditb, dlg->LEditc}},
                                    std::pair{expand, std::vector<QWidget*>{dlg->Edita, dlg->Editb, dlg->Editc}}}) {
    SCOPED_TRACE(head->text().toStdString());
    const QRect h = head->geometry();
    for (QWidget* e : edits) {
      EXPECT_NEAR(h.left(), e->geometry().left(), 2);
      EXPECT_LT(h.bottom(), e->geometry().top());
    }
    EXPECT_GE(h.width(), head->sizeHint().width());
  }
  EXPECT_LT(shift->geometry().right(), expand->geometry().left());
}

TEST_F(PictureWindow, MenusPopupAndMousePosition) {
  RockSalt();
  dlg->InicKres();
  dlg->Chart1->Redraw();
  // "Atom,Charge" checks itself and unchecks "Atom".
  ASSERT_TRUE(dlg->Item("Atom1")->isChecked());
  dlg->Item("AtomCharge1")->trigger();
  EXPECT_TRUE(dlg->Item("AtomCharge1")->isChecked());
  EXPECT_FALSE(dlg->Item("Atom1")->isChecked());
  EXPECT_EQ(dlg->PictLabelMode, 6);
  dlg->Item("Point1")->trigger();
  EXPECT_EQ(dlg->PictStyleMode, 1);
  EXPECT_FALSE(dlg->Item("Color1")->isChecked());
  for (const char* menu : {"Picture1", "Rotation1", "Label1", "Style1", "List1", "Graph1"})
    EXPECT_NE(ui::FindSubMenu(dlg.get(), menu), nullptr) << menu;
  EXPECT_FALSE(dlg->Item("Checkasatomtype1")->isVisible());
  dlg->Item("Uncheckallatoms1")->trigger();
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->AtomSeriesBase + 1), ui::cbUnchecked);
  EXPECT_EQ(dlg->CheckListBox1->State(0), ui::cbChecked);  // the axes stay
  dlg->Item("Checkallatoms1")->trigger();
  dlg->Chart1->Redraw();
  // A right click on an atom point opens the popup with the atom.
  const int item = PictModel.ItemCount;
  ui::TChartSeries* atomSeries = dlg->Chart1->Series(dlg->AtomSeriesBase + PictModel.ItemKind[item]);
  const QPoint at = atomSeries->PointPos(PictModel.ItemPoint[item]).toPoint();
  QTest::mouseClick(dlg->Chart1, Qt::RightButton, {}, at);
  ASSERT_TRUE(dlg->PopupMenu1->isVisible());
  const std::string expected = FormatText("%s,%d", DelBlanks(vzdp[0].Label[PictModel.ItemKind[item]].str()),
                                          PictModel.ItemEq[item]);
  EXPECT_EQ(dlg->PopupMenu1->actions()[2]->text().toStdString(), expected);
  EXPECT_FALSE(dlg->PopupMenu1->actions()[2]->isEnabled());
  EXPECT_EQ(dlg->PopupItem, item);
  dlg->PopupMenu1->hide();
  // The mouse over the atom: its position text and the highlight.
  dlg->MousePosLabel(at.x(), at.y());
  EXPECT_NE(dlg->StatusBar1->PanelText(2).find(expected + ": "), std::string::npos);
  EXPECT_EQ(dlg->HighlightItem, item);
  EXPECT_EQ(dlg->StatusBar1->PanelText(3), FormatText(" %d %d 1 ", dlg->AtomSeriesBase + PictModel.ItemKind[item],
                                                      PictModel.ItemPoint[item]));
  // A click on empty chart area opens nothing and removes the highlight.
  const QRect r = dlg->Chart1->ChartRect();
  QPoint empty;
  bool found = false;
  for (int x = r.left() + 3; x < r.right() - 3 && !found; x += 7)
    for (int y = r.top() + 3; y < r.bottom() - 3 && !found; y += 7) {
      bool hit = false;
      for (int s = 0; s < dlg->Chart1->SeriesCount(); ++s) hit = hit || dlg->Chart1->Series(s)->Clicked(x, y) >= 0;
      if (!hit) empty = QPoint(x, y), found = true;
    }
  ASSERT_TRUE(found);
  QTest::mouseClick(dlg->Chart1, Qt::RightButton, {}, empty);
  EXPECT_FALSE(dlg->PopupMenu1->isVisible());
  dlg->MousePosLabel(empty.x(), empty.y());
  EXPECT_EQ(dlg->HighlightItem, -1);
  EXPECT_EQ(dlg->StatusBar1->PanelText(3), " -1 -1 -1 ");
}

// A main window's view whose change redraws the picture.
class RedrawingView : public RecordingView {
public:
  void StructureChanged() override {
    RecordingView::StructureChanged();
    if (SelvaneHooks.RedrawPicture) SelvaneHooks.RedrawPicture();
  }
};

TEST_F(PictureWindow, AtomTypeRelabelsRecomputesAndKeepsTheZoomAndColour) {
  RockSalt();
  RedrawingView view;
  dlg->MainView = &view;
  dlg->InicKres();
  ui::ActiveChart = dlg->Chart1;
  ui::ZoomPercent(150);
  const double xmin = dlg->Chart1->BottomAxis().Minimum(), xmax = dlg->Chart1->BottomAxis().Maximum();
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.inputs.push_back({true, "Co1xx"});
  prompter.colors.push_back({true, 0x0000FF});
  vzdp[0].NuclearCharge[1] = 11;
  dlg->PopupItem = PictModel.AtomStart;  // a Na1 item
  ASSERT_EQ(PictModel.ItemKind[dlg->PopupItem], 1);
  dlg->EditAtomType();
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].kind, "InputQuery");
  EXPECT_EQ(vzdp[0].Label[1].str(), "Co1x");
  EXPECT_EQ(vzdp[0].NuclearCharge[1], 27);  // derived again from cobalt
  EXPECT_EQ(view.changes, 1);
  EXPECT_EQ(dlg->Chart1->Series(dlg->AtomSeriesBase + 1)->Title(), "Co1x");
  EXPECT_DOUBLE_EQ(dlg->Chart1->BottomAxis().Minimum(), xmin);
  EXPECT_DOUBLE_EQ(dlg->Chart1->BottomAxis().Maximum(), xmax);
  // Cancel changes nothing.
  dlg->EditAtomType();
  EXPECT_EQ(view.changes, 1);
  // "Color" paints the atom's series.
  dlg->PopupItem = PictModel.AtomStart;
  dlg->ChooseAtomColor();
  EXPECT_EQ(dlg->Chart1->Series(dlg->AtomSeriesBase + PictModel.ItemKind[dlg->PopupItem])->Color(), 0x0000FFu);
}

TEST_F(PictureWindow, MaplePictureOfTwoBondedAtoms) {
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "Fe 1", {0.1, 0.1, 0.1}, 2);
  Atom(v, "O1", {0.3, 0.1, 0.1}, -2);
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  for (QLineEdit* e : {dlg->Edita, dlg->Editb, dlg->Editc}) e->setText("0.5");
  dlg->InicKres();
  dlg->CalcBond();
  ASSERT_EQ(PictBonds.BondCount, 1);
  RecordingView view;
  auto shown = [this](int s) { return dlg->Chart1->Series(s)->Active(); };
  OutputMaplePicture(view, [&](int atom) { return shown(dlg->AtomSeriesBase + atom); }, shown);
  EXPECT_EQ(view.lines,
            (std::vector<std::string>{
                "# Cell: 0.00,0.50 0.00,0.50 0.00,0.50 ",
                "ra:=10.000: rb:=10.000: rc:=10.000:",
                "rat:=0.20:",
                "",
                "xFe1_0:= 1.000: yFe1_0:= 1.000: zFe1_0:= 1.000: "
                "Fe1_0:=sphere([xFe1_0,yFe1_0,zFe1_0],rat,style=PATCHNOGRID,color=blue): ",
                "xO1_0:= 3.000: yO1_0:= 1.000: zO1_0:= 1.000: "
                "O1_0:=sphere([xO1_0,yO1_0,zO1_0],rat,style=PATCHNOGRID,color=blue): ",
                "vaz01:=line([ 1.000, 1.000, 1.000],[ 3.000, 1.000, 1.000],style=line,thickness=2,color=blue):",
                "",
                "# ,Fe1_0,O1_0",
                "# ,vaz01",
            }));
  EXPECT_EQ(view.begins, 1);
  EXPECT_EQ(view.ends, 1);
  // A hidden series leaves its atom (and a hidden bond series its bonds) out.
  view.lines.clear();
  dlg->CheckListBox1->SetState(dlg->AtomSeriesBase + 2, ui::cbUnchecked);
  dlg->CheckListBox1->SetState(dlg->BondSeriesFirst, ui::cbUnchecked);
  dlg->CheckListBox1Click();
  OutputMaplePicture(view, [&](int atom) { return shown(dlg->AtomSeriesBase + atom); }, shown);
  ASSERT_EQ(view.lines.size(), 8u);
  EXPECT_EQ(view.lines[6], "# ,Fe1_0");
  EXPECT_EQ(view.lines[7], "# ");
}

TEST_F(PictureWindow, OctahedronViewAndBack) {
  RockSalt();
  dlg->InicKres();
  // Na1 and its six neighbours from the distance search.
  int status = 0;
  CellWindow window{};
  CalcDistances(vzdp[0], vzdgen(), 1, 1, 3.0, false, 1, false, status, true, window, 0);
  ASSERT_EQ(DistanceState.DistCount, 6);
  PictState.PictOctahedronAtom = 1;
  dlg->OctahedronMark = [](int row) { return row == 1 ? std::string("+x") : std::string(); };
  dlg->RotOktPictStart();
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->SeriesAxesLatt), ui::cbUnchecked);
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->SeriesCell), ui::cbUnchecked);
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->SeriesAxesFract), ui::cbChecked);
  EXPECT_EQ(dlg->PictLabelMode, 2);
  EXPECT_TRUE(dlg->Item("AtomEq1")->isChecked());
  EXPECT_EQ(PictState.CentreItem, PictModel.AtomStart);
  EXPECT_EQ(BondEntries(*dlg), (std::vector<std::string>{"Na1-Cl1 2.820"}));  // six bonds to the centre
  const int first = PictModel.AtomStart + 1;
  ASSERT_GT(PictModel.ItemKind[first], 0);
  ui::TChartSeries* s = dlg->Chart1->Series(dlg->AtomSeriesBase + PictModel.ItemKind[first]);
  EXPECT_EQ(s->Label(PictModel.ItemPoint[first]), PictModel.ItemLabel[first] + " => +x");
  dlg->RotOktPictFini();
  EXPECT_EQ(PictState.PictOctahedronAtom, 0);
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->SeriesAxesLatt), ui::cbChecked);
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->SeriesAxesFract), ui::cbUnchecked);
  EXPECT_EQ(dlg->CheckListBox1->State(dlg->SeriesCell), ui::cbGrayed);
  EXPECT_EQ(dlg->PictLabelMode, 1);
  EXPECT_EQ(PictModel.ItemCount - PictModel.AtomStart + 1, 27);
  EXPECT_EQ(PictBonds.BondCount, 0);
}

}  // namespace
