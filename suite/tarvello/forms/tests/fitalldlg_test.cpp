// The fit-all window over the fit-all tables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "forms_fixture.h"
#include "suite/tarvello/fitall.h"
#include "suite/tarvello/forms/fitalldlg.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvellofit.h"
#include "suite/ui/text_check.h"

namespace tarvello_forms_test {
namespace {

using namespace morvelan;
using namespace morvelan::tarvello;

// Adds nothing to the fixture, whose reset before each test means the tables hold only the rows
// stored here.
class FitAllDialogTest : public FormsFixture {};

// Fills the shared FitWork with a one-peak result and stores it. StoreFitAllRow takes no
// arguments, so the slot, np and the records must be set before it.
void Fit(int slot, int line, double x) {
  TFitWork& f = Tarvello.FitWork;
  f.XrdSlot = slot;
  f.np = 1;
  FitRecord(fkIntensity, 1).Value = 10;
  FitRecord(fkPosition, 1).Value = x;
  FitRecord(fkPosition, 1).RefLine = line;
  FitRecord(fkPosition, 1).Label = "L" + std::to_string(line);
  FitRecord(fkFWHM, 1).Value = 0.1;
  FitRecord(fkEta, 1).Value = 0.5;
  FitRecord(fkAsymmetry, 1).Value = 1;
  StoreFitAllRow();
}

TEST_F(FitAllDialogTest, ShowsSortsAndKeepsItsWindowRules) {
  forms::TFitAllDlg& d = forms::FitAllDlg();
  EXPECT_EQ(d.Caption(), "Show Fit All");
  EXPECT_TRUE(d.StayOnTop());
  EXPECT_GE(d.minimumWidth(), 370);
  EXPECT_EQ(d.minimumHeight(), 200);
  ASSERT_EQ(d.PageControl1->count(), FitAllPageCount);
  EXPECT_EQ(d.PageControl1->tabText(5).toStdString(), "I,integral");
  EXPECT_EQ(d.Grids[6]->objectName().toStdString(), "StringGridFitDecko");
  // Slot and line both come in descending order, so sorting has to move columns as well as rows.
  Fit(5, 8, 40);
  Fit(2, 3, 30);
  d.show();
  // Every tab caption whole in the bar at the window's smallest width.
  d.resize(d.minimumSize());
  // Lets the pending resize and layout events run before the texts are measured.
  QApplication::processEvents();
  for (const ui::TextFinding& f : ui::FindCutTexts(&d))
    if (f.kind == "cut") ADD_FAILURE() << f.widget << " \"" << f.text << "\" needs " << f.need << ", has " << f.room;
  EXPECT_EQ(d.Grids[0]->Cell(1, 1), "2theta");
  // Cells are addressed column first: line numbers run along row 0, slots down column 0 from row
  // 2.
  EXPECT_EQ(d.Grids[0]->Cell(2, 0), "8");
  EXPECT_EQ(d.Grids[0]->Cell(0, 2), "5");
  EXPECT_EQ(d.Grids[0]->RowCount(), 5);
  d.SortClick();
  EXPECT_EQ(d.Grids[0]->Cell(2, 0), "3");
  EXPECT_EQ(d.Grids[0]->Cell(0, 2), "2");
  EXPECT_EQ(d.Grids[0]->Cell(2, 2), "30.0000");
  EXPECT_EQ(d.Grids[2]->Cell(3, 3), "0.1000");
  // A long name widens the name columns when the window is activated.
  ClearXdat();
  WorkXrd.H.Name = std::string(60, 'n');
  WorkXrd.H.N = 2;
  WorkXrd.X[1] = 1;
  WorkXrd.X[2] = 2;
  WorkXrd.Y[1] = WorkXrd.Y[2] = 5;
  ASSERT_GT(TTarvelloForm::NovaData(""), 0);
  ASSERT_EQ(MaxXrdNameLen(), 70);
  // Called directly, so the check does not depend on the headless platform activating the window.
  d.FitNameColumns();
  EXPECT_EQ(d.Grids[3]->ColWidth(1), MaxXrdNameLen());
  d.PageControl1->setCurrentIndex(4);
  EXPECT_EQ(Tarvello.FitAllTables.ShownPage, 4);
}

}  // namespace
}  // namespace tarvello_forms_test
