// The atom editor (RMT in bohr, labels resetting the nuclear charge, cells
// that do not parse, rows moved by dragging), the supercell and the empty
// cells around a P1 structure.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "suite/selvane/atom_dialogs.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

namespace morvelan::selvane {
namespace {

class AtomDialogs : public test::ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
  }
  test::RecordingView view;
};

TEST_F(AtomDialogs, AtomEditorRows) {
  tvzd& v = Structure("P1", 5, 5, 5);
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  Atom(v, "Fe2", {0.4, 0.5, 0.6});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  v.NuclearCharge[1] = v.NuclearCharge[2] = 26.5;
  TEditAtomDlg dlg;
  dlg.FormShow(2);
  ui::TStringGrid* g = dlg.EditGridVzd;
  ASSERT_EQ(g->RowCount(), 3);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->RowTexts(1), (std::vector<std::string>{"1", "Fe1 ", "0.100000", "0.200000", "0.300000", "1.0000",
                                                      " 0.000", ""}));
  EXPECT_EQ(g->Cell(7, 0), "RMT(a.u.)");
  g->SetCell(7, 1, "2.0");  // bohr
  g->SetCell(1, 1, "Co1");  // another element
  g->SetCell(1, 2, "Fe3");  // the same element
  g->SetCell(2, 1, "");     // a cleared x
  g->SetCell(3, 1, "abc");
  g->SetCell(5, 2, "0.5");
  dlg.PrectiEditGridVzd();
  EXPECT_NEAR(v.Rmt[1], 1.058354, 1e-12);
  EXPECT_EQ(v.Label[1].str().substr(0, 3), "Co1");
  EXPECT_EQ(v.NuclearCharge[1], 0);
  EXPECT_EQ(v.NuclearCharge[2], 26.5);
  EXPECT_EQ(v.Xyz[1], (Vec3{0.1, 0.2, 0.3}));
  EXPECT_EQ(v.Occupancy[2], 0.5);
  EXPECT_EQ(v.Rmt[2], 0);  // an empty RMT cell leaves it
  dlg.FormShow(1);
  EXPECT_EQ(g->Cell(7, 1), " 2.000");
  // Labels are cut to four characters.
  g->SetCell(1, 2, "Fe123");
  dlg.PrectiEditGridVzd();
  EXPECT_EQ(v.Label[2].str(), "Fe12");
  // No atoms: one empty row, and nothing is stored.
  tvzd& e = Structure("P1", 5, 5, 5);
  dlg.FormShow(1);
  ASSERT_EQ(g->RowCount(), 2);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(g->Cell(c, 1), "") << c;
  dlg.PrectiEditGridVzd();
  EXPECT_EQ(e.AtomCount, 0);
}

// A row dragged by its "Pos" cell takes its label, coordinates,
// occupancy, charge and radius to the atom of its new row number; what the
// grid does not show stays with the atom number.
TEST_F(AtomDialogs, AtomEditorRowsDragged) {
  tvzd& v = Structure("P1", 5, 5, 5);
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  Atom(v, "O1", {0.4, 0.5, 0.6});
  Atom(v, "O2", {0.7, 0.8, 0.9});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  for (int i = 1; i <= 3; ++i) {
    v.NuclearCharge[i] = 10.5 + i;
    v.Biso[i] = i;
    v.Rmt[i] = 0.5 + 0.1 * i;
    v.Occupancy[i] = 0.25 * i;
  }
  const auto kept = std::make_unique<tvzd>(v);  // a whole record: on the heap
  const tvzd& before = *kept;
  TEditAtomDlg dlg;
  dlg.resize(500, 300);
  dlg.show();
  dlg.FormShow(1);
  ui::TStringGrid* g = dlg.EditGridVzd;
  auto centre = [&](int r) { return g->visualRect(g->model()->index(r, 0)).center(); };
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, centre(1));
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, centre(3));
  ASSERT_EQ(g->Cell(0, 1) + g->Cell(0, 2) + g->Cell(0, 3), "231");
  dlg.PrectiEditGridVzd();
  const int from[4] = {0, 2, 3, 1};  // atom r receives the former atom from[r]
  for (int r = 1; r <= 3; ++r) {
    const int f = from[r];
    EXPECT_EQ(v.Label[r].str(), before.Label[f].str()) << r;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.Xyz[r][k], before.Xyz[f][k], 1e-6) << r;
    EXPECT_NEAR(v.Occupancy[r], before.Occupancy[f], 1e-4) << r;
    EXPECT_NEAR(v.Rmt[r], before.Rmt[f], 1e-3) << r;
    EXPECT_EQ(v.Biso[r], before.Biso[r]) << r;
  }
  // Atoms 1 and 3 changed element (Fe <-> O): their nuclear charge is reset;
  // atom 2 got O2's row and keeps its own.
  EXPECT_EQ(v.NuclearCharge[1], 0);
  EXPECT_EQ(v.NuclearCharge[2], before.NuclearCharge[2]);
  EXPECT_EQ(v.NuclearCharge[3], 0);
}

TEST_F(AtomDialogs, SupercellKeepsOrRepeatsTheStructure) {
  tvzd& v = Structure("P1", 5, 6, 7);
  Atom(v, "O1", {0.5, 0.5, 0.5});
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  TSuperCellDlg dlg;
  dlg.OKClick(view);
  EXPECT_EQ(view.changes, 1);
  ASSERT_EQ(vzdp[0].AtomCount, 2);
  EXPECT_EQ(vzdp[0].CellLen, (Vec3{5, 6, 7}));
  EXPECT_EQ(vzdp[0].Xyz[1], (Vec3{0.5, 0.5, 0.5}));
  EXPECT_EQ(vzdp[0].Xyz[2], (Vec3{0.1, 0.2, 0.3}));
  dlg.SpinEdit1->SetValue(2);
  dlg.OKClick(view);
  ASSERT_EQ(vzdp[0].AtomCount, 4);
  EXPECT_EQ(vzdp[0].CellLen, (Vec3{10, 6, 7}));
  EXPECT_EQ(dlg.SpinEdit1->Value(), 1);  // back to 1 after OK
  // "Sort Atoms": the copies of one atom together.
  EXPECT_EQ(vzdp[0].Label[1].str(), vzdp[0].Label[2].str());
}

TEST_F(AtomDialogs, EmptyCellsAlongC) {
  TAddCellDlg dlg;
  const struct {
    const char* what;
    int plus, minus, fraction;
    const char* absolute;
    double c, z;
  } cases[] = {
      {"+1 and -1", 1, 1, 1, nullptr, 15, (0.3 + 1) / 3},
      {"+1 with fraction 2", 1, 0, 2, nullptr, 7.5, 0.3 / 1.5},
      {"10 A absolute", 0, 0, 1, "10", 15, 0.3 / 3},
      {"nothing", 0, 0, 1, nullptr, 5, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tvzd& v = Structure("P1", 4, 4, 5);
    Atom(v, "Fe1", {0.1, 0.2, 0.3});
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    dlg.RadioButton2->setChecked(c.absolute != nullptr);
    dlg.RadioButton1->setChecked(c.absolute == nullptr);
    EXPECT_EQ(dlg.GroupBox2->isEnabled(), c.absolute != nullptr);
    dlg.Editcp->setText(c.absolute ? c.absolute : "0");
    dlg.SpinEdit3->SetValue(c.plus);
    dlg.SpinEdit6->SetValue(c.minus);
    dlg.SpinEdit9->SetValue(c.fraction);
    dlg.OKClick(view);
    EXPECT_NEAR(vzdp[0].CellLen[2], c.c, 1e-12);
    EXPECT_NEAR(vzdp[0].Xyz[1][2], c.z, 1e-8);  // the regeneration keeps 8 decimals
    EXPECT_EQ(vzdp[0].CellLen[0], 4);
    EXPECT_EQ(dlg.SpinEdit3->Value(), 0);
  }
  // More than one operator: untouched.
  tvzd& v = Structure("P-1", 4, 4, 5);
  Atom(v, "Fe1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  AddEmptyCells(v, {0, 0, 1}, {0, 0, 0});
  EXPECT_EQ(v.CellLen[2], 5);
  EXPECT_EQ(v.Xyz[1][2], 0.3);
}

}  // namespace
}  // namespace morvelan::selvane
