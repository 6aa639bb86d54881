// The cell-matrix dialog offscreen: the new cell of the matrix, hkl and uvw
// transforms, the matrix files, the inversion and the slab search.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/cellmat_dlg.h"
#include "suite/ui/forms.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

namespace morvelan::selvane {
namespace {

class CellMat : public test::ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
    CellMatState.reset();
    CellVectorTable.reset();
    PictState.reset();
    dlg = std::make_unique<TCellMatDlg>();
    dlg->View = &view;
  }
  void TearDown() override {
    dlg.reset();
    CellMatState.reset();
    CellVectorTable.reset();
    PictState.reset();
    ListingTest::TearDown();
  }
  void SetMatrix(const std::vector<std::vector<std::string>>& rows) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) dlg->sGridMat->SetCell(j + 1, i + 1, rows[i][j]);
  }
  std::vector<std::string> HklRow(int r) const {
    std::vector<std::string> t;
    // The texts keep their width: trailing zeros become blanks.
    for (int c = 3; c < 6; ++c) t.push_back(TrimRightSpaces(dlg->sghkl1->Cell(c, r)));
    return t;
  }
  std::string Text(const QLabel* l) const { return l->text().toStdString(); }
  test::RecordingView view;
  ScriptedPrompter prompter;
  PrompterScope scope{prompter};
  std::unique_ptr<TCellMatDlg> dlg;
};

TEST_F(CellMat, IdentityHklAndUvw) {
  Structure("P1", 4, 5, 6, 90, 100, 90);
  Atom(vzdp[0], "Fe1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
  dlg->PripravTransCellMat();
  EXPECT_TRUE(CellMatState.CellMatHklMode);
  EXPECT_FALSE(dlg->sGridList->isEnabled());
  QWidget* kinds = dlg->findChild<QWidget*>("rgHklUvw");
  ASSERT_NE(kinds, nullptr);
  EXPECT_FALSE(kinds->isHidden());
  EXPECT_EQ(dlg->RadioUvw->parentWidget(), kinds);
  EXPECT_DOUBLE_EQ(dlg->Det1(), 1);
  EXPECT_EQ(Text(dlg->LabelDet), "Determinant:   1.0000");
  EXPECT_EQ(Text(dlg->Labelas), "a=  4.0000 A");
  EXPECT_EQ(Text(dlg->Labelcs), "c=  6.0000 A");
  EXPECT_EQ(Text(dlg->Labelbu), " beta=100.00\u00b0");
  EXPECT_EQ(HklRow(7), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_TRUE(PictState.CellMatPictureOn);
  // Rows (1 1 0) (-1 1 0) (0 0 1): hkl 100 -> 1 -1 0 (Q = M); uvw 100 -> the
  // first column of the inverse transpose, 0.5 -0.5 0.
  SetMatrix({{"1", "1", "0"}, {"-1", "1", "0"}, {"0", "0", "1"}});
  EXPECT_DOUBLE_EQ(dlg->Det1(), 2);
  EXPECT_EQ(HklRow(1), (std::vector<std::string>{"1", "-1", "0"}));
  EXPECT_NE(dlg->sghkl1->Cell(6, 1), "");
  dlg->RadioUvw->setChecked(true);
  EXPECT_EQ(dlg->sghkl1->Cell(0, 0), "u1");
  EXPECT_EQ(HklRow(1), (std::vector<std::string>{"0.5", "-0.5", "0"}));
  EXPECT_EQ(dlg->sghkl1->Cell(6, 1), "");
  // Every default row against numpy (fixtures/cellmat_reference.txt, from
  // scripts/references/make-selvane-cellmat-reference).
  std::ifstream ref(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/cellmat_reference.txt");
  int checked = 0;
  for (std::string line; std::getline(ref, line);) {
    std::istringstream in(line);
    std::string kind;
    Vec3 old{}, now{};
    in >> kind >> old[0] >> old[1] >> old[2] >> now[0] >> now[1] >> now[2];
    dlg->RadioUvw->setChecked(kind == "uvw");
    dlg->RadioHkl->setChecked(kind == "hkl");
    for (int r = 1; r <= 7; ++r) {
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::stod(dlg->sghkl1->Cell(c, r)) == old[static_cast<size_t>(c)];
      if (!same) continue;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(std::stod(dlg->sghkl1->Cell(3 + c, r)), now[static_cast<size_t>(c)], 1e-5) << line;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 14);
  // Back to the list layout.
  dlg->ZrusTransCellMat();
  EXPECT_FALSE(CellMatState.CellMatHklMode);
  EXPECT_TRUE(dlg->sGridList->isEnabled());
  EXPECT_TRUE(kinds->isHidden());
}

TEST_F(CellMat, CaptionNamesTheStructuresFile) {
  Structure("P1", 4, 5, 6, 90, 100, 90);
  Atom(vzdp[0], "Fe1", {0, 0, 0});
  vzdp[0].FileName = "/data/cells/FeP1.vze";
  dlg->FormShow();
  EXPECT_EQ(dlg->Caption(), "FeP1.vze - Cell Transformation Matrix");
}

TEST_F(CellMat, MatrixFilesAndInversion) {
  Structure("P1", 4, 4, 4);
  dlg->PripravTransCellMat();
  SetMatrix({{"1/2", "1/2", "0"}, {"0", "1", "0"}, {"0", "0", "1"}});
  dlg->Edit1->setText("half");
  const std::string mat = (root / "m.mat33").string();
  ASSERT_TRUE(dlg->SaveMat33(mat));
  std::ifstream in(mat, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // "%9.6f" and two blanks per element.
  EXPECT_EQ(s.str(), "half\r\n 0.500000   0.500000   0.000000  \r\n 0.000000   1.000000   0.000000  \r\n"
                     " 0.000000   0.000000   1.000000  \r\n");
  SetMatrix({{"9", "9", "9"}, {"9", "9", "9"}, {"9", "9", "9"}});
  ASSERT_TRUE(dlg->LoadMat33(mat));
  EXPECT_EQ(dlg->sGridMat->Cell(1, 1), "0.500000");
  EXPECT_EQ(dlg->sGridMat->Cell(3, 1), "0.000000");
  EXPECT_EQ(dlg->Edit1->text().toStdString(), "half");
  // The inverse of the half-diagonal row doubles it back.
  dlg->MatrixInversion();
  EXPECT_EQ(TrimRightSpaces(dlg->sGridMat->Cell(1, 1)), "2");
  EXPECT_EQ(TrimRightSpaces(dlg->sGridMat->Cell(2, 1)), "-1");
  // A singular matrix: the message and no change.
  SetMatrix({{"1", "1", "0"}, {"2", "2", "0"}, {"0", "0", "1"}});
  dlg->MatrixInversion();
  EXPECT_EQ(prompter.Messages().back(), "Determinant = 0");
  EXPECT_EQ(dlg->sGridMat->Cell(1, 2), "2");
  // .mat33hkl: an empty line ends the reading.
  const std::string hkl = (root / "x.mat33hkl").string();
  std::ofstream(hkl, std::ios::binary) << "title\n 2 0 0 9 9 9\n 0 3 0\n\n 4 4 4\n";
  ASSERT_TRUE(dlg->LoadMat33Hkl(hkl));
  EXPECT_EQ(dlg->sghkl1->Cell(0, 1), "2");
  EXPECT_EQ(dlg->sghkl1->Cell(1, 2), "3");
  EXPECT_EQ(dlg->sghkl1->Cell(0, 3), "0");  // the default 001 row stays
  ASSERT_TRUE(dlg->SaveMat33Hkl(hkl));
  std::ifstream back(hkl, std::ios::binary);
  std::string title, first;
  std::getline(back, title);
  std::getline(back, first);
  EXPECT_EQ(first.substr(0, 30), "         2         0         0");
  // Both saves through the chooser into a folder that is gone: the box
  // names the file at once and nothing is written.
  for (bool hklFile : {false, true}) {
    const std::string gone = (root / "gone" / (hklFile ? "y.mat33hkl" : "y.mat33")).string();
    FileDialogResult answer;
    answer.files = {gone};
    prompter.files.push_back({true, answer});
    const size_t shown = prompter.Messages().size();
    QAction* item = ui::FindMenuItem(dlg.get(), hklFile ? "miSavehkl1" : "miSaveMat");
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(prompter.Messages().size(), shown + 1) << gone;
    EXPECT_NE(prompter.Messages().back().find(gone), std::string::npos) << prompter.Messages().back();
    EXPECT_FALSE(std::filesystem::exists(root / "gone"));
  }
}

TEST_F(CellMat, SlabSearchAlongCOfACubicCell) {
  Structure("P1", 4, 4, 4);
  Atom(vzdp[0], "Fe1", {0, 0, 0});
  ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
  dlg->LattVekt(2);
  ASSERT_GT(dlg->sGridList->RowCount(), 2);
  const std::vector<std::string> first = dlg->sGridList->RowTexts(1);
  EXPECT_EQ(first[3], "-1.000");
  EXPECT_EQ(first[8], "C");
  EXPECT_EQ(first[9], " 0");
  // -b, -a, c: vector 1 is c, the in-plane vectors the shortest met from -3 on.
  const CellVectorTableType& t = CellVectorTable;
  const int v1 = std::stoi(first[0]), v2 = std::stoi(first[1]);
  EXPECT_EQ(t.CellVectorCoef[v1], (Vec3{0, -1, 0}));
  EXPECT_EQ(t.CellVectorCoef[v2], (Vec3{-1, 0, 0}));
  EXPECT_EQ(first[2], " 1");
  // Classes ascending, and no monoclinic or triclinic rows.
  std::string last = "";
  for (int r = 1; r < dlg->sGridList->RowCount(); ++r) {
    const std::string code = dlg->sGridList->Cell(9, r);
    EXPECT_LE(last, code);
    EXPECT_LT(code, " 4");
    last = code;
  }
  EXPECT_EQ(Text(dlg->LabelDet), "Determinant:  -1.0000");  // the first row is loaded
  EXPECT_FALSE(view.lines.empty());
  EXPECT_EQ(view.lines[0], "[ 1]   0   0   1");
}

}  // namespace
}  // namespace morvelan::selvane

namespace morvelan::selvane {
namespace {

TEST_F(CellMat, ReduceCellOfASupercellAndOkRestoresTheSmallCell) {
  // A 2x1x1 P1 supercell of a simple cubic cell with two atoms.
  tvzd& v = Structure("P1", 8, 4, 4);
  Atom(v, "Fe1", {0, 0, 0});
  Atom(v, "O1", {0.25, 0.5, 0.5});
  Atom(v, "Fe1", {0.5, 0, 0});
  Atom(v, "O1", {0.75, 0.5, 0.5});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  ReduceCell(view, 1);  // fills the list and shows the dialog
  ASSERT_TRUE(dlg->isVisible());
  ASSERT_GT(dlg->sGridList->RowCount(), 1);
  // The listed cell of half the volume.
  int row = -1;
  for (int r = 1; r < dlg->sGridList->RowCount() && row < 0; ++r)
    if (std::abs(std::stod(dlg->sGridList->Cell(4, r)) - 64) < 0.01) row = r;
  ASSERT_GT(row, 0);
  dlg->sGridList->SetRow(row);
  dlg->LoadCellFromList();
  EXPECT_NEAR(std::fabs(dlg->Det1()), 0.5, 1e-9);
  dlg->OKClick();
  EXPECT_NEAR(vzdp[0].CellLen[0] * vzdp[0].CellLen[1] * vzdp[0].CellLen[2], 64, 1e-6);
  EXPECT_EQ(vzdp[0].AtomCount, 2);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(PictState.CellMatPictureOn);
}

}  // namespace
}  // namespace morvelan::selvane
