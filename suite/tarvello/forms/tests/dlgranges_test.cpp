// The ranges window over the ranges list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms_fixture.h"
#include "suite/tarvello/forms/chartview.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/forms/bgdlg.h"
#include "suite/tarvello/forms/dlgranges.h"
#include "suite/tarvello/forms/histogramdlg.h"
#include "suite/tarvello/forms/removekdlg.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/tarvellobg.h"
#include "suite/tarvello/removek.h"
#include "suite/tarvello/zoom.h"

namespace tarvello_forms_test {
namespace {

using namespace morvelan;
using namespace morvelan::tarvello;

class RangesDialogTest : public FormsFixture {
protected:
  void TearDown() override {
    RangesList.reset();
    FormsFixture::TearDown();
  }
};

TEST_F(RangesDialogTest, GridFollowsTheList) {
  RangesList.reset();
  forms::TDlgRanges& d = forms::DlgRanges();
  EXPECT_TRUE(d.StayOnTop());
  EXPECT_EQ(d.minimumSize(), QSize(410, 200));
  ui::TStringGrid& g = *d.RangesStringGrid1;
  EXPECT_EQ(g.RowCount(), 2);  // "No ranges": the header and the empty row
  EXPECT_EQ(g.Cell(1, 0), "2t,low");
  EXPECT_EQ(g.Cell(4, 0), "2t,grav");
  std::vector<std::pair<std::string, bool>> buttons;
  Tarvello.Ops.ToolButtonDown = [&](const std::string& b, bool down) { buttons.push_back({b, down}); };
  d.Ukaz();
  EXPECT_TRUE(RangesList.Shown);
  SetXRange(20, 30);
  d.AddClick();
  EXPECT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cell(1, 1), "20.000");
  EXPECT_EQ(g.Cell(1, 2), "");
  // A typed cell reaches the list; "Zoom" of a text that is no number names it.
  g.SetRow(1);
  g.SetCell(1, 1, "2x.5");
  g.OnSetEditText(1, 1);
  EXPECT_EQ(RangesList.Rows[0][1], "2x.5");
  EXPECT_FALSE(RangeZoom(1));
  EXPECT_NE(PendingMessages().at(0).find("2x.5"), std::string::npos);
  ClearMessages();
  d.ReplaceClick();
  EXPECT_EQ(g.Cell(1, 1), "20.000");
  d.DelClick();
  EXPECT_EQ(g.RowCount(), 2);
  d.close();
  EXPECT_FALSE(RangesList.Shown);
  EXPECT_EQ(buttons, (std::vector<std::pair<std::string, bool>>{{"R", true}, {"R", false}}));
}

TEST_F(RangesDialogTest, HistogramWindow) {
  forms::THistogramDlg& d = forms::HistogramDlg();
  EXPECT_EQ(d.Caption(), "Intensity Histogram");
  EXPECT_TRUE(d.StayOnTop());
  EXPECT_TRUE(d.CheckBoxLimits->isChecked());
  ClearXdat();
  WorkXrd.H.Name = "h";
  WorkXrd.H.N = 6;
  const double ys[] = {100, 101, 100, 99, 100, 500};
  for (int i = 1; i <= 6; ++i) {
    WorkXrd.X[static_cast<size_t>(i)] = 10 + i;
    WorkXrd.Y[static_cast<size_t>(i)] = ys[i - 1];
  }
  ASSERT_GT(TTarvelloForm::NovaData(""), 0);
  d.SpinEditN->SetText("100");
  d.CalcClick();
  ASSERT_EQ(d.Memo1->Lines.Count(), 6);
  EXPECT_EQ(d.Memo1->Lines.Get(1), "Histogram with n: 100");
  EXPECT_EQ(Tarvello.Slots.Series[HistogramSeries].Count(), 0);
  for (const TSeries& line : Tarvello.Slots.HistogramLimits) EXPECT_EQ(line.Count(), 2);
  d.CheckBoxLimits->click();
  EXPECT_FALSE(Tarvello.Slots.Series[HistogramSeries].Active);
  for (const TSeries& line : Tarvello.Slots.HistogramLimits) EXPECT_FALSE(line.Active);
}

// A line of 60 points with two narrow peaks on it.
int StoreBgSource() {
  ClearXdat();
  WorkXrd.H.Name = "src";
  WorkXrd.H.N = 60;
  for (int i = 1; i <= 60; ++i) {
    WorkXrd.X[static_cast<size_t>(i)] = 10 + 0.1 * i;
    WorkXrd.Y[static_cast<size_t>(i)] = 200 + 2 * i + (i == 20 ? 900 : 0) + (i == 40 ? 500 : 0) + (i % 3) * 5;
  }
  return TTarvelloForm::NovaData("/d/src.raw");
}

TEST_F(RangesDialogTest, BackgroundWindow) {
  forms::DestroyBgDlg();
  forms::TBgDlg& d = forms::BgDlg();
  EXPECT_TRUE(d.StayOnTop());
  const int src = StoreBgSource();
  ASSERT_GT(src, 0);
  TTarvelloForm::NastavFokusXrd(src);
  Tarvello.Background.NB = 12;
  ASSERT_TRUE(d.Proved());  // showing runs "Calc"
  EXPECT_EQ(d.Caption(), "BackGround of src");
  EXPECT_EQ(d.SpinEditNB->Value(), 12);  // 60 points allow 21
  ASSERT_TRUE(BackgroundHasResult());
  EXPECT_TRUE(d.SubtractBtn->isEnabled());
  EXPECT_EQ(d.LabelCount->text().toStdString(), BackgroundCountText());
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  // Leaving the threshold field clamps and rewrites it.
  d.EditThreshold->setText("3");
  emit d.EditThreshold->editingFinished();
  EXPECT_EQ(d.EditThreshold->text().toStdString(), "2.000");
  d.AcceptClick();
  EXPECT_FALSE(d.DeleteBtn->isEnabled());
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  // The search window's "bg": a new calculation and its subtraction.
  ASSERT_TRUE(Tarvello.Ops.BackgroundAndSubtract);
  TTarvelloForm::NastavFokusXrd(src);
  Tarvello.Ops.BackgroundAndSubtract();
  EXPECT_EQ(Tarvello.Slots.XrdCount, 3);  // source, accepted background, difference
  EXPECT_FALSE(d.isVisible());
  const int diff = Tarvello.Slots.FocusXrd;
  EXPECT_EQ(Tarvello.Slots.XrdSlots[diff].FileName, Tarvello.Slots.XrdSlots[src].FileName);
  // A source closed while the window is open ends it.
  TTarvelloForm::NastavFokusXrd(src);
  ASSERT_TRUE(d.Proved());
  TTarvelloForm::DeleteSeriesXrd(Tarvello.Slots.Kept.BackgroundSource);
  d.CalcClick();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(Tarvello.Slots.Kept.BackgroundSource, -1);
}

// The window's numbers each stand beside the quantity they are.
TEST_F(RangesDialogTest, BackgroundResultsAreLabelled) {
  forms::DestroyBgDlg();
  forms::TBgDlg& d = forms::BgDlg();
  auto labelOf = [&d](QWidget* field) {
    for (QLabel* l : d.findChildren<QLabel*>())
      if (l->buddy() == field) return l->text().toStdString();
    return std::string();
  };
  EXPECT_EQ(labelOf(d.LabelIter), "Iterations:");
  EXPECT_EQ(labelOf(d.LabelTime), "Time:");
  EXPECT_EQ(labelOf(d.LabelCount), "Points below - in - above the band:");
  EXPECT_EQ(d.SubtractBtn->text().toStdString(), "Subtract Bg");
}

// With the main window: a background appears in the chart while the window
// is open; Cancel closes a result not accepted and the chart drops it;
// an accepted one stays, listed in the legend under its name. The histogram's
// lines reach the chart when "Calc" is pressed, not only at the next command.
TEST_F(RangesDialogTest, BackgroundAndHistogramShowInTheChartAtOnce) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  f->InicGraf();
  const int src = StoreBgSource();
  ASSERT_GT(src, 0);
  f->SyncChart();
  TTarvelloForm::NastavFokusXrd(src);
  forms::TBgDlg& d = forms::BgDlg();
  ASSERT_TRUE(d.Proved());
  const int result = Tarvello.Slots.Kept.BackgroundResult;
  ASSERT_TRUE(XrdSlotUsed(result));
  ui::TChartSeries& drawn = *f->DBChart1->Series(result);
  EXPECT_TRUE(drawn.Active());
  EXPECT_EQ(drawn.Count(), 60);
  d.CancelClick();
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  EXPECT_FALSE(XrdSlotUsed(result));
  EXPECT_FALSE(drawn.Active()) << "the chart still draws the cancelled background";

  TTarvelloForm::NastavFokusXrd(src);
  ASSERT_TRUE(d.Proved());
  const int kept = Tarvello.Slots.Kept.BackgroundResult;
  d.AcceptClick();
  d.CancelClick();
  ASSERT_EQ(Tarvello.Slots.XrdCount, 2);
  EXPECT_TRUE(f->DBChart1->Series(kept)->Active());
  EXPECT_TRUE(f->DBChart1->Series(kept)->ShowInLegend());
  EXPECT_NE(f->DBChart1->Series(kept)->Title().find(Tarvello.Slots.XrdSlots[kept].Name), std::string::npos);
  // Closed by its frame, the window ends as by "Cancel".
  TTarvelloForm::NastavFokusXrd(src);
  ASSERT_TRUE(d.Proved());
  ASSERT_EQ(Tarvello.Slots.XrdCount, 3);
  d.close();
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);
  EXPECT_EQ(Tarvello.Slots.Kept.BackgroundSource, -1);

  forms::THistogramDlg& h = forms::HistogramDlg();
  TTarvelloForm::NastavFokusXrd(src);
  h.SpinEditN->SetText("100");
  h.CalcClick();
  // Five horizontal lines from the first 2theta to the last, each its own
  // series: M in the histogram's colour, M +- 1.9 d green, M +- d blue (sorted
  // by x, or chained in one series, they would not be five level lines).
  const THistogram& g = Tarvello.Histogram;
  const txdat& pattern = Tarvello.Slots.XrdSlots[src];
  const struct {
    double Level;
    ui::TColor Color;
  } limits[] = {{g.M, ui::clRed},
                {g.M + 1.9 * g.D, ui::clGreen},
                {g.M - 1.9 * g.D, ui::clGreen},
                {g.M + g.D, ui::clBlue},
                {g.M - g.D, ui::clBlue}};
  ASSERT_GT(g.D, 0);
  ASSERT_EQ(f->DBChart1->SeriesCount(), forms::ChartSeriesCount);
  for (int i = 0; i < HistogramLimitCount; ++i) {
    SCOPED_TRACE(i);
    const ui::TChartSeries& line = *f->DBChart1->Series(forms::FirstLimitSeries + i);
    EXPECT_TRUE(line.Active());
    EXPECT_EQ(line.Color(), limits[i].Color);
    ASSERT_EQ(line.Count(), 2);
    EXPECT_DOUBLE_EQ(line.XValue(0), pattern.First2Theta);
    EXPECT_DOUBLE_EQ(line.XValue(1), pattern.Last2Theta);
    EXPECT_DOUBLE_EQ(line.YValue(0), limits[i].Level);
    EXPECT_DOUBLE_EQ(line.YValue(1), limits[i].Level);
  }
  EXPECT_EQ(f->DBChart1->Series(HistogramSeries)->Color(), ui::clRed);
  h.CheckBoxLimits->click();
  for (int i = 0; i < HistogramLimitCount; ++i) EXPECT_FALSE(f->DBChart1->Series(forms::FirstLimitSeries + i)->Active());
}

TEST_F(RangesDialogTest, RemoveKWindow) {
  ClearXdat();
  WorkXrd.H.Name = "cu";
  WorkXrd.H.Anode = "Cu";
  WorkXrd.H.N = 3;
  for (int i = 1; i <= 3; ++i) {
    WorkXrd.X[static_cast<size_t>(i)] = 30 + i;
    WorkXrd.Y[static_cast<size_t>(i)] = 100;
  }
  const int s = TTarvelloForm::NovaData("");
  ASSERT_GT(s, 0);
  Tarvello.Slots.XrdSlots[s].Ratio = 0.5;
  forms::TRemoveKDlg& d = forms::RemoveKDlg();
  d.Fill();
  EXPECT_EQ(d.Caption(), "Remove K - cu");
  EXPECT_TRUE(d.CheckAlpha2->isEnabled());
  EXPECT_FALSE(d.OKBtn->isEnabled());
  EXPECT_EQ(d.EditRatioAlpha2->text().toStdString(), "2.0000");
  EXPECT_TRUE(d.EditRatioAlpha2->isReadOnly());
  EXPECT_FALSE(d.EditLambda->isReadOnly());
  d.CheckAlpha2->click();
  EXPECT_TRUE(d.OKBtn->isEnabled());
  d.OKClick();
  EXPECT_EQ(Tarvello.Slots.XrdSlots[s].Ka2Removed, 1);
  d.Fill();
  EXPECT_FALSE(d.CheckAlpha2->isEnabled());  // removed once
  std::string status;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { status = t; };
  RemoveKChoice again;
  again.Alpha2 = true;
  RemoveKApply(s, again);
  EXPECT_EQ(status, "Kalpha2 already removed");
}

}  // namespace
}  // namespace tarvello_forms_test
