// The fit window: closing restores or keeps the structure, block and tie
// edits in the parameter grid, the data grid's weighted count, About.
#include <gtest/gtest.h>

#include <memory>

#include "suite/common/messages.h"
#include "suite/selvane/fit_dlg.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;
using namespace morvelan::selvane;

namespace {

class FitDlg : public selvane::test::ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
    FitModel.reset();
    FitDialogState = FitDialogStateType();
    dlg = std::make_unique<TFitDlg1>();
    dlg->View = &view;
    dlg->SetMainFitMode = [this](bool on) { modes.push_back(on); };
    // A 10 A P1 cube: A1 at the origin, A2 at 2.4 A on x and A3 at 3 A on y;
    // the two x parameters are tied (A3,y follows A2,x).
    tvzd& v = Structure("P1", 10, 10, 10);
    Atom(v, "A1", {0, 0, 0}, 2);
    Atom(v, "A2", {0.24, 0, 0}, -2);
    Atom(v, "A3", {0, 0.3, 0}, -2);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    AddFitParam(2, 0, 1, 0.2, "A2,x", 1);
    AddFitParam(3, 1, 1, 0.4, "A3,y", 1);
    AddFitParam(1, 2, 3, 0.2, "A1,z", 0);
  }
  void TearDown() override {
    dlg.reset();
    FitFinish(false);
    FitModel.reset();
    ListingTest::TearDown();
  }
  // Opens the window with one distance target A1-A2 of 2.5 A.
  void Open() {
    dlg->Proved("test");
    TFitData d;
    d.Central = 1;
    d.Atom1 = 2;
    d.Oper1 = 1;
    d.Obs = 2.5;
    d.Weight = 1;
    FitModel.FitData[++FitModel.FitDataCount] = d;
    dlg->FillDataGrid();
  }
  // Only the distance and A2,x take part.
  void DistanceOnly() {
    for (int r = 1; r <= 3; ++r) dlg->StringGrid2->SetCell(4, r, "0");
    for (int r = 2; r <= 3; ++r) dlg->StringGrid1->SetCell(7, r, "0");
  }
  // Types a text into a cell of the parameter grid with rows selected.
  void Type(int first, int last, int c, const std::string& text) {
    ui::TStringGrid* g = dlg->StringGrid1;
    g->clearSelection();
    g->SetRow(first);
    g->SetCol(c);
    for (int r = first; r <= last; ++r)
      g->selectionModel()->select(g->model()->index(r, c), QItemSelectionModel::Select);
    g->SetCell(c, first, text);
    g->OnSetEditText(c, first);
  }
  selvane::test::RecordingView view;
  std::unique_ptr<TFitDlg1> dlg;
  std::vector<bool> modes;
};

TEST_F(FitDlg, CloseBoxRestoresAndAcceptKeeps) {
  Open();
  EXPECT_EQ(modes, (std::vector<bool>{true}));
  DistanceOnly();
  dlg->Fit(99);
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-6);
  dlg->close();  // the stored choice: Discard until Accept was used
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.24, 1e-12);
  EXPECT_EQ(FitModel.BackupSlot, 0);
  EXPECT_EQ(modes, (std::vector<bool>{true, false}));
  EXPECT_GE(view.begins, 1);  // the bond-valence sums listed

  Open();
  DistanceOnly();
  dlg->Fit(99);
  dlg->Accept();
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.25, 1e-6);
  EXPECT_FALSE(FitDialogState.FitDiscard);
  // Accept is kept as the choice of the next close box.
  Open();
  vzdp[0].Xyz[2][0] = 0.26;
  FitState.FitParams[1].Value = 0.26;
  dlg->close();
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0.26, 1e-12);
}

TEST_F(FitDlg, BlockEditAndTieGroups) {
  Open();
  ASSERT_EQ(dlg->StringGrid1->Cell(0, 1), "A2,x");
  EXPECT_EQ(dlg->StringGrid1->Cell(6, 1), "0.24000");
  // 0 typed into "Param" of rows 1..3 fixes them all.
  Type(1, 3, 7, "0");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(dlg->StringGrid1->Cell(7, r), "0") << r;
  dlg->PrectiGrid1();
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(FitState.FitParams[j].Code, 0) << j;
  EXPECT_EQ(FitModel.FitVarCount, 0);

  // The master's Mult doubled: the member's Mult doubles too; its value then
  // follows the master's change in the ratio of their Mults.
  Type(1, 1, 7, "1");
  EXPECT_EQ(FitState.FitParams[2].Code, 1);
  Type(1, 1, 8, "0.4");
  EXPECT_NEAR(FitState.FitParams[2].Mult, 0.8, 1e-12);
  EXPECT_EQ(dlg->StringGrid1->Cell(8, 2), "0.800");
  Type(1, 1, 6, "0.25");
  EXPECT_NEAR(FitState.FitParams[2].Value, 0.3 + 0.01 * 2, 1e-12);
  EXPECT_EQ(FitState.FitParams[3].Code, 0);  // not in the group
}

TEST_F(FitDlg, DataGridCountsWeightedItemsAndAboutText) {
  Open();
  // Three bond-valence items and the distance.
  ASSERT_EQ(FitModel.FitDataCount, 4);
  EXPECT_EQ(dlg->StringGrid2->Cell(4, 0), "4");
  EXPECT_EQ(dlg->StringGrid2->Cell(0, 4), "A1-A2");
  dlg->StringGrid2->SetCell(4, 1, "0");
  dlg->StringGrid2->SetCell(4, 2, "-");  // unreadable: the weight stays
  dlg->ReadDataGrid();
  dlg->FillDataGrid();
  EXPECT_EQ(dlg->StringGrid2->Cell(4, 0), "3");
  EXPECT_EQ(FitModel.WeightedDataCount, 3);

  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  dlg->About();
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text,
            "SelvaneFit V2.32\r\n===============\r\nMaximum: \r\nData: 500\r\nParameters: 500");
  // Save data: the dialog's filter, then the file and the status text.
  FileDialogResult chosen;
  chosen.files = {(root / "x.selvanefit2").string()};
  prompter.files.push_back({true, chosen});
  dlg->SaveData();
  EXPECT_EQ(prompter.calls.back().request.filter, "Selvane Fit data (*.selvanefit2)|*.selvanefit2|All files|*.*|");
  EXPECT_EQ(dlg->StatusBar1->PanelText(7), "Data saved in " + chosen.files[0]);
  EXPECT_TRUE(std::filesystem::exists(chosen.files[0]));
  dlg->SaveHessianFile();  // cancelled: nothing
  EXPECT_EQ(prompter.calls.back().request.filter, "Hessian matrix (*.hessian)|*.hessian|All files|*.*|");
  EXPECT_EQ(dlg->StatusBar1->PanelText(7), "Data saved in " + chosen.files[0]);
  // An empty Marquardt answer turns damping off.
  prompter.inputs.push_back({true, ""});
  dlg->Marquardt();
  EXPECT_FALSE(FitModel.MarquardtOn);
  EXPECT_EQ(dlg->TrackBar1->value(), -60);
}

}  // namespace
