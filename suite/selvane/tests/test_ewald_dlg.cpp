// The Ewald construction offscreen: the circles of Cu K-alpha1, the spots of
// a cubic cell's l = 0 plane, the rotation spin edit's wrap-around, the list
// of reflections met and the spot size.
#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pnt_unit.h"
#include "suite/selvane/ewald_dlg.h"
#include "suite/selvane/hkl_dlg.h"
#include "suite/selvane/structure_factors.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

class Ewald : public ListingTest {
protected:
  void SetUp() override {
    ui_test::App();
    ListingTest::SetUp();
    HklState.reset();
    tvzd& v = Structure("P1", 5, 5, 5);
    Atom(v, "Fe1", {0, 0, 0});
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    EXPECT_TRUE(CalcHklTable(1, 1, 1, 3));  // form factor "1": every reflection is present
    dlg = std::make_unique<TEwaldDlg>();
    dlg->EwaldProved();
  }
  void TearDown() override {
    dlg.reset();
    HklState.reset();
    ListingTest::TearDown();
  }
  std::unique_ptr<TEwaldDlg> dlg;
};

TEST_F(Ewald, CirclesAndSpotsOfTheLZeroPlane) {
  EXPECT_EQ(dlg->Label5->text().toStdString(), "lambda = 1.54051");
  EXPECT_NEAR(dlg->Radius(), 0.64914, 5e-6);
  const ui::TChartSeries* centre = dlg->Chart1->Series(dlg->SeriesCentre);
  ASSERT_EQ(centre->Count(), 1);
  EXPECT_NEAR(centre->XValue(0), -0.64914, 5e-6);
  EXPECT_EQ(centre->YValue(0), 0);
  EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesCircle)->Count(), 361);
  const ui::TChartSeries* spots = dlg->Chart1->Series(dlg->SeriesRefSpots);
  EXPECT_EQ(spots->Label(0), "000");
  int found = -1;
  for (int i = 0; i < spots->Count(); ++i)
    if (spots->Label(i) == "100") found = i;
  ASSERT_GE(found, 0);
  EXPECT_NEAR(spots->XValue(found), 0.2, 1e-12);
  EXPECT_NEAR(spots->YValue(found), 0, 1e-12);
  // Only l = 0 reflections: 3 x 3 - 1 of the table plus the origin.
  EXPECT_EQ(spots->Count(), 9);
  // The h = 0 plane adds (h, k, -l) for l not 0.
  dlg->Plane = " h=0";
  dlg->EwaldSpots();
  EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesRefSpots)->Count(), 1 + 2 + 3 + 3);
}

TEST_F(Ewald, RotationSpinWrapsAround) {
  dlg->seUhelx->SetValue(1800);
  dlg->seUhelxChange();
  EXPECT_EQ(dlg->seUhelx->Value(), 0);
  EXPECT_EQ(dlg->Label4->text().toStdString(), "  0.00");
  dlg->seUhelx->SetValue(-1);
  dlg->seUhelxChange();
  EXPECT_EQ(dlg->seUhelx->Value(), 1799);
  EXPECT_EQ(dlg->Label4->text().toStdString(), "359.80");
  // The shown spot 100 turned by 359.8 degrees.
  const ui::TChartSeries* shown = dlg->Chart1->Series(dlg->SeriesSpots);
  for (int i = 1; i < shown->Count(); ++i)
    if (shown->Label(i) == "100") {
      EXPECT_NEAR(shown->XValue(i), 0.2 * std::cos(359.8 * M_PI / 180), 1e-12);
      EXPECT_NEAR(shown->YValue(i), 0.2 * std::sin(359.8 * M_PI / 180), 1e-12);
    }
}

TEST_F(Ewald, ReflectionsMetAndSpotSize) {
  dlg->EwaldClearList();
  dlg->EwaldAddMet("100", 17.7);
  dlg->EwaldAddMet("100", 17.7);
  EXPECT_EQ(dlg->Memo1->Lines.All(), std::vector<std::string>{"   100   17.7"});
  EXPECT_EQ(dlg->Chart2->Series(dlg->SeriesBars)->Count(), 2);
  // A spot on the upper half of the circle is met: 100 at 2theta 17.7 degrees.
  dlg->EwaldClearList();
  const double r = dlg->Radius(), g = 0.2;
  const double turn = std::acos(-g / (2 * r)) * 180 / M_PI;  // the azimuth that puts 100 on the circle
  dlg->EwaldRotatePlane(turn);
  dlg->EwaldFindMet();
  const std::vector<std::string> memo = dlg->Memo1->Lines.All();
  EXPECT_NE(std::find(memo.begin(), memo.end(), FormatText("%6s %6.1f", "100", DToTwoTheta(1.54051, 5))), memo.end());
  for (int size : {10, 1}) {
    dlg->seRecipSize->SetValue(size);
    dlg->seRecipSizeChange();
    EXPECT_DOUBLE_EQ(dlg->Tolerance(), size / 500.0);
    EXPECT_EQ(dlg->Chart1->Series(dlg->SeriesSpots)->Pointer().HorizSize, size);
  }
}

}  // namespace

namespace {

class HklWindow : public Ewald {};

TEST_F(HklWindow, ListingTableAndFiles) {
  THklDlg hkl;
  hkl.Ewald = dlg.get();
  hkl.FormShow();
  const std::vector<std::string> listing = hkl.Memo1->Lines.All();
  ASSERT_GE(listing.size(), 9u);
  EXPECT_EQ(listing[0], "110:    0.200000   0.200000   0.000000  (d= 3.535534)");
  EXPECT_EQ(listing[5].substr(0, 20), "Angle(110,100):    4");
  EXPECT_EQ(hkl.lbLamAn->text().toStdString(), "lambda = 1.54051");
  EXPECT_EQ(hkl.Label1->text().toStdString(), " n(hkl): 1182 ");
  for (ui::TSpinEdit* s : {hkl.SpinEdith, hkl.SpinEditk, hkl.SpinEditl}) s->SetValue(1);
  hkl.FormFactor[3]->setChecked(true);
  hkl.Fhkl();
  EXPECT_FALSE(hkl.Memo1->isVisible());
  EXPECT_EQ(HklState.ReflStage, 0);
  EXPECT_EQ(hkl.btnFhklred->text().toStdString(), "Fhkl-red(0)");
  // "Save Tab" and "Save Uxp" through the save dialog.
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  FileDialogResult tab, uxp;
  tab.files = {(root / "fhkl.txt").string()};
  uxp.files = {(root / "fhkl.uxp").string()};
  prompter.files = {{true, tab}, {true, uxp}};
  hkl.SaveTab();
  const std::vector<std::string> lines = morvelan::test::ReadLines((root / "fhkl.txt").string());
  ASSERT_EQ(lines.size(), static_cast<size_t>(HklState.ReflCount) + 1);
  EXPECT_EQ(lines[0], "h\tk\tl\tmult\td(hkl)\tI(hkl)\tI(Fe1 )\t2th\tLp\t\t");
  hkl.SaveUxp();
  EXPECT_EQ(hkl.lbProgress->text().toStdString(), "Saved as " + uxp.files[0]);
  // The reference pattern reads back with the reference-pattern reader: a
  // line for each reflection of the table.
  const int reflections = HklState.ReflCount;
  ASSERT_EQ(ReadUxp(uxp.files[0], 1), 0);
  EXPECT_GE(WorkPnt.H.N, 1);
  EXPECT_LE(WorkPnt.H.N, reflections);
  EXPECT_TRUE(prompter.Messages().empty());
  // Into a folder that is gone: named in a box at once, nothing written,
  // and no "Saved as".
  for (bool table : {true, false}) {
    SCOPED_TRACE(table ? "Save Tab" : "Save Uxp");
    const std::string gone = (root / "gone" / (table ? "t.txt" : "u.uxp")).string();
    FileDialogResult answer;
    answer.files = {gone};
    prompter.files = {{true, answer}};
    hkl.lbProgress->clear();
    const size_t shown = prompter.Messages().size();
    table ? hkl.SaveTab() : hkl.SaveUxp();
    ASSERT_EQ(prompter.Messages().size(), shown + 1);
    EXPECT_NE(prompter.Messages().back().find(gone), std::string::npos) << prompter.Messages().back();
    EXPECT_FALSE(std::filesystem::exists(root / "gone"));
    EXPECT_TRUE(hkl.lbProgress->text().isEmpty());
    ClearMessages();
  }
}

// Shown at its own size, the index grid shows h, k and l whole (the l
// column was cut off) and the listing's lines do not wrap.
TEST_F(HklWindow, IndexGridShowsHklAndTheListingDoesNotWrap) {
  THklDlg hkl;
  hkl.Ewald = dlg.get();
  hkl.show();
  hkl.FormShow();
  QApplication::processEvents();
  ui::TStringGrid* g = hkl.StringGridhkl;
  const QRect view = g->viewport()->rect();
  for (int c = 0; c < 4; ++c) {
    const QRect cell = g->visualRect(g->model()->index(5, c));
    EXPECT_TRUE(view.contains(cell)) << c;
  }
  EXPECT_EQ(std::string(g->Cells[3][0]), "l");
  EXPECT_EQ(hkl.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
  ASSERT_GE(hkl.Memo1->Lines.All().size(), 9u);
  EXPECT_TRUE(QFontInfo(hkl.Memo1->font()).fixedPitch()) << "its columns line up";
}

// At its opening size (529 x 397) the listing's last columns (Intensity,
// Freal, Fimag) lay right of the pane's edge: the shown window grows by
// what the pane lacks for its widest line, as far as the work area lets it
// (the test screen is 800 px wide: to its edge), and at the width it asks
// for the pane scrolls no more (every line whole).
TEST_F(HklWindow, ListingShowsItsLastColumnsAtTheOpeningSize) {
  THklDlg hkl;
  hkl.Ewald = dlg.get();
  hkl.resize(529, 397);
  hkl.show();
  QApplication::processEvents();
  hkl.FormShow();
  QApplication::processEvents();
  const std::vector<std::string> lines = hkl.Memo1->Lines.All();
  ASSERT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Fimag") != std::string::npos; }));
  const QRect area = hkl.screen()->availableGeometry();
  const int lack = hkl.ListingWidthLacking();
  if (lack > 0) {
    EXPECT_EQ(hkl.frameGeometry().width(), area.width()) << "grown to the work area's edge";
  } else {
    EXPECT_GT(hkl.width(), 529);
  }
  EXPECT_TRUE(area.contains(hkl.frameGeometry()));
  hkl.resize(hkl.width() + lack, hkl.height());
  QApplication::processEvents();
  EXPECT_EQ(hkl.ListingWidthLacking(), 0);
  EXPECT_EQ(hkl.Memo1->horizontalScrollBar()->maximum(), 0) << "nothing right of the pane's edge";
  hkl.resize(529, 397);
  QApplication::processEvents();
  EXPECT_GT(hkl.Memo1->horizontalScrollBar()->maximum(), 0) << "the opening size cut the lines";
}

// Heading sorts (ignored while reduction stage 1 or 2 is pending), the
// progress marking and the buttons held during a calculation.
TEST_F(HklWindow, HeadingSortProgressAndButtons) {
  THklDlg hkl;
  hkl.Ewald = dlg.get();
  hkl.FormShow();
  for (ui::TSpinEdit* s : {hkl.SpinEdith, hkl.SpinEditk, hkl.SpinEditl}) s->SetValue(2);
  hkl.FormFactor[2]->setChecked(true);
  hkl.FhklCalc();
  EXPECT_EQ(hkl.lbProgress->text().toStdString(), "  FINI.calc.  ");
  EXPECT_TRUE(hkl.btnFhklcalc->isEnabled());
  EXPECT_TRUE(hkl.FormFactor[0]->isEnabled());
  auto column = [&](int c) {
    std::vector<double> v;
    for (int r = 1; r <= HklState.ReflCount; ++r) v.push_back(std::stod(std::string(hkl.sgFhkl->Cells[c][r])));
    return v;
  };
  const std::vector<double> before = column(5);
  hkl.HeadingClick(6);  // stage 1 pending: nothing moves
  EXPECT_EQ(column(5), before);
  for (int k = 0; k < 3; ++k) hkl.FhklRed();
  EXPECT_EQ(hkl.lbProgress->text().toStdString(), "  FINI.red.  ");
  ASSERT_GT(HklState.ReflCount, 3);
  hkl.show();
  const QRect head = hkl.sgFhkl->visualRect(hkl.sgFhkl->model()->index(0, 6));
  QTest::mouseClick(hkl.sgFhkl->viewport(), Qt::LeftButton, {}, head.center());
  std::vector<double> i = column(6);
  EXPECT_TRUE(std::is_sorted(i.begin(), i.end()));
  EXPECT_EQ(i.back(), 1000.0);
  hkl.HeadingClick(6);
  i = column(6);
  EXPECT_TRUE(std::is_sorted(i.rbegin(), i.rend()));
  EXPECT_TRUE(hkl.btnFhklcalc->isEnabled());
  EXPECT_FALSE(hkl.btnFhklred->isEnabled());  // stage 0: nothing left to reduce
  // Running texts are marked, the finished one is not.
  hkl.ShowProgress("SORT1hk");
  EXPECT_EQ(hkl.lbProgress->text().toStdString(), "  => SORT1hk <=  ");
  EXPECT_NE(hkl.lbProgress->styleSheet().indexOf("C0DCC0"), -1);
  hkl.ShowProgress("FINI.red.");
  EXPECT_EQ(hkl.lbProgress->text().toStdString(), "  FINI.red.  ");
  EXPECT_TRUE(hkl.lbProgress->styleSheet().isEmpty());
  hkl.SetHklButtons(false);
  for (QWidget* w : std::initializer_list<QWidget*>{hkl.btnFhkl, hkl.btnFhklcalc, hkl.btnCancel, hkl.StringGridhkl,
                                                    hkl.btnSaveUxp, hkl.btnSaveTab, hkl.FormFactor[3]})
    EXPECT_FALSE(w->isEnabled());
}

}  // namespace
