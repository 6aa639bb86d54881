// The atom editor (RMT in bohr, labels resetting the nuclear charge, cells
// that do not parse), the supercell and the empty cells around a P1 structure.
#include <gtest/gtest.h>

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
