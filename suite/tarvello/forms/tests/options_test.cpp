// Tarvello's option, style, labels and fit memo dialogs headless: the
// fit-all mode of the options dialog, the refused wavelength, the save
// questions, the style dialog's one-digit spin edits and the memo placement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/tarvello/forms/chartview.h"
#include "suite/tarvello/forms/fitmemo.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/forms/styledlg.h"
#include "suite/tarvello/forms/tarvelloopt.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/slotstore.h"
#include "suite/ui/tests/ui_test_app.h"
#include "../../tests/tarvello_test_helpers.h"
#include "forms_fixture.h"

namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
using tarvello_test::Golden;

// Drives the real dialogs and the chart without a user, then compares the widgets with the shared
// Tarvello state, in both directions: Nastav fills the controls from the state and Precti reads
// them back. Modal runs are ended by a zero timer queued from OnShow, and messages and questions
// go to a ScriptedPrompter that a PrompterScope puts in force before the click. Tests that need
// data put it into slots with StoreRamp or open a file they have written themselves. Slots,
// settings and dialogs are reached through globals and accessors, so the order of setting, loading
// and applying matters inside each test.
class OptionsDialogTest : public tarvello_forms_test::FormsFixture {};

TEST_F(OptionsDialogTest, FitAllModeShowsOnlyItsPageAndRestoresAll) {
  forms::TOptionDlg1& d = forms::CreateOptionDlg1();
  // The same four buttons are checked twice: hidden while the modal run lasts, visible again once
  // it has returned.
  QPushButton* hidden[4] = {d.SaveGlobalBtn, d.SaveLocalBtn, d.ApplyBtn, d.SaveLocalDiffBtn};
  bool allHidden = false;
  int page = -1, pageAfterChange = -1;
  d.OnShow = [&] {
    // ProvedFitAll does not return until the dialog is closed, so the checks are queued beforehand
    // and run from the modal loop. The captured locals outlive that loop, because the call returns
    // inside this test.
    QTimer::singleShot(0, &d, [&] {
      allHidden = std::all_of(std::begin(hidden), std::end(hidden), [](QPushButton* b) { return b->isHidden(); });
      page = d.PageControl1->currentIndex();
      // An attempt to leave the page: the index read straight afterwards is still 2, so in this
      // mode the dialog takes the change back.
      d.PageControl1->setCurrentIndex(0);
      pageAfterChange = d.PageControl1->currentIndex();
      d.CBPause->setChecked(true);
      d.SetModalResult(mrOk);
    });
  };
  EXPECT_EQ(d.ProvedFitAll(), mrOk);
  EXPECT_TRUE(allHidden);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(d.PageControl1->tabText(2), "Fit All");
  EXPECT_EQ(pageAfterChange, 2);
  EXPECT_TRUE(Tarvello.Settings.FitAll.Pause);  // read back on OK
  for (QPushButton* b : hidden) EXPECT_FALSE(b->isHidden()) << b->text().toStdString();
  EXPECT_EQ(d.PageControl1->currentIndex(), 0);
  // Page 1 now stays chosen, which shows that the page lock ended with the fit-all run and does
  // not carry over to ordinary use.
  d.PageControl1->setCurrentIndex(1);
  EXPECT_EQ(d.PageControl1->currentIndex(), 1);
}

TEST_F(OptionsDialogTest, WavelengthOutOfRangeIsRefusedWithItsMessage) {
  tarvello_test::StoreRamp("a");
  forms::TOptionDlg1& d = forms::CreateOptionDlg1();
  d.Nastav();
  EXPECT_EQ(d.EditLambda->text(), "1.540510");
  // Entering the field chooses the third item.
  d.show();
  d.PageControl1->setCurrentIndex(0);
  d.EditLambda->setFocus();
  QApplication::processEvents();
  d.activateWindow();
  // The event is sent by hand because a headless window may never be given real focus, and the
  // choice of the radio button hangs on FocusIn.
  QEvent focusIn(QEvent::FocusIn);
  QApplication::sendEvent(d.EditLambda, &focusIn);
  EXPECT_TRUE(d.RBXAxis[2]->isChecked());
  d.EditLambda->setText("20");
  ScriptedPrompter p;
  // The scope has to exist before the click for the message to land in p. It is declared after p,
  // so it is also destroyed first.
  PrompterScope scope(p);
  d.ApplyBtn->click();
  ASSERT_EQ(p.Messages().size(), 1u);
  EXPECT_EQ(p.Messages()[0], Golden("lambda-range"));
  // A refused value leaves nothing half applied: the field shows the old text again, the
  // wavelength is unchanged, and XUnit is still 0 although the third radio button was checked when
  // Apply was clicked.
  EXPECT_EQ(d.EditLambda->text(), "1.540510");
  EXPECT_EQ(Tarvello.Values.ChosenWavelength, 1.54051);
  EXPECT_EQ(Tarvello.Values.XUnit, 0);
}

TEST_F(OptionsDialogTest, SaveGlobalAsksWithThePath) {
  forms::TOptionDlg1& d = forms::CreateOptionDlg1();
  ScriptedPrompter p;
  PrompterScope scope(p);
  // The answer is queued before the click. With mrNo exactly one call is expected, so no second
  // question may follow the refusal.
  p.dialogAnswers = {mrNo};
  d.SaveGlobalBtn->click();
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].text, Golden("ask-save-global") + "\r\n" + GlobalIniPath());
}

TEST_F(OptionsDialogTest, ControlsCarryTheSettingsBothWays) {
  forms::TOptionDlg1& d = forms::CreateOptionDlg1();
  Tarvello.Settings.DifLabelPosX = 40;
  Tarvello.Settings.LegendMode = 1;
  Tarvello.Settings.RangesNormalization = 3;
  // Nastav comes after the assignments, since it copies the state into the controls at the moment
  // it is called.
  d.Nastav();
  EXPECT_EQ(d.SpinLabelX->Value(), 40);
  EXPECT_TRUE(d.RBLegend[1]->isChecked());
  EXPECT_TRUE(d.RBRanges[3]->isChecked());
  // The palette controls are counted by object name, so renaming them breaks this check even if
  // the dialog looks the same.
  EXPECT_EQ(d.findChildren<QWidget*>(QRegularExpression("^PaletteXrd\\d+$")).size(), 18);
  d.CBNormRef->setChecked(true);
  d.SpinBarWidth->SetValue(5);
  d.CBGrid2Theta->setChecked(false);
  d.SpinBackground->SetText("40");
  d.EditImpurity->setText("12");
  d.RBLegend[2]->setChecked(true);
  d.Precti();
  // The checked box is stored as 2, not 1, so this setting must not be treated as a plain boolean.
  EXPECT_EQ(Tarvello.Settings.NormRefToDifMax, 2);
  EXPECT_EQ(Tarvello.Values.ReferenceBarWidth, 5);
  EXPECT_FALSE(Tarvello.Settings.GridHorizontal);
  // The typed 40 does not reach the setting as it stands; after Precti the value is 32.
  EXPECT_EQ(Tarvello.Settings.FitAll.Background, 32);
  EXPECT_EQ(Tarvello.Settings.LambdaImpurity, 0);  // 12 is outside 0.01..10
  EXPECT_EQ(Tarvello.Settings.LegendMode, 2);
}

// The Fit All page: its rows follow one another at the top of the page
// (the taller pages' height stays below the last row), captions spelled right.
TEST_F(OptionsDialogTest, FitAllPageRowsStayTogether) {
  forms::TOptionDlg1& d = forms::CreateOptionDlg1();
  d.show();
  d.PageControl1->setCurrentIndex(2);
  QTest::qWait(10);
  EXPECT_EQ(d.CBFineCalc->text().toStdString(), "Fine Calc => Diff");
  // The array lists the rows from top to bottom, and each one is measured against the entry before
  // it. A row added to the page belongs at its own place in this order.
  const QWidget* rows[] = {d.CBPause, d.CBFixAsym, d.CBFixEta, d.CBFixIntRatio, d.CBIndFWHM,
                           d.CBIndEta, d.CBToRef, d.CBFineCalc, d.SpinBackground, d.EditAlpha2, d.CBInitFWHM};
  // A positive pitch proves that the layout has really run. With all widgets still at one
  // position, the gap checks below would pass without meaning anything.
  const int pitch = d.CBFixAsym->geometry().top() - d.CBPause->geometry().top();
  EXPECT_GT(pitch, 0);
  for (size_t i = 1; i < std::size(rows); ++i) {
    // With check boxes 20 px high, a row ending at 59 and the next starting at 66 give a gap of 7,
    // well under the limit of 40.
    const int gap = rows[i]->geometry().top() - rows[i - 1]->geometry().bottom();
    EXPECT_LT(gap, 2 * d.CBPause->height()) << "row " << i << " lies " << gap << " px below the one above";
  }
  d.close();
}

TEST_F(OptionsDialogTest, StyleDialogCaptions) {
  forms::TStyleDlg& d = forms::StyleDlg();
  EXPECT_EQ(d.CBKindAll->text().toStdString(), "Apply to all");
}

TEST_F(OptionsDialogTest, StyleSpinEditsKeepOneDigit) {
  forms::TStyleDlg& d = forms::StyleDlg();
  EXPECT_EQ(d.ComboLine->count(), 5);
  EXPECT_EQ(d.ComboMark->count(), 12);
  EXPECT_EQ(d.ComboMark->currentText(), "Circle");
  d.show();
  // Selecting everything first makes the first key replace the old digit. Of "12" the 1 is then
  // kept and the 2 finds no room.
  d.SpinEditWidth->Edit()->selectAll();
  QTest::keyClicks(d.SpinEditWidth->Edit(), "12");
  EXPECT_EQ(d.SpinEditWidth->Text(), "1");
  d.SpinEditMarkX->Edit()->selectAll();
  QTest::keyClicks(d.SpinEditMarkX->Edit(), "7");
  EXPECT_EQ(d.SpinEditMarkX->Text(), "7");
}

TEST_F(OptionsDialogTest, StyleDialogAppliesToAllDiffractograms) {
  const int a = tarvello_test::StoreRamp("a"), b = tarvello_test::StoreRamp("b");
  forms::TStyleDlg& d = forms::StyleDlg();
  d.StyleInic(a);
  EXPECT_TRUE(d.RBKind[0]->isChecked());
  d.RBKind[1]->setChecked(true);
  d.CBKindAll->setChecked(true);
  d.ComboMark->setCurrentIndex(4);
  d.CBMarkAll->setChecked(true);
  // The choice was loaded from slot a and is applied to a; slot b follows only through the two
  // "all" boxes, one for the kind and one for the mark.
  StyleProvedXrd(a, d.Choice());
  for (int s : {a, b}) {
    EXPECT_EQ(GetSlotStyle(s).Kind, 1) << s;
    EXPECT_EQ(GetMarkStyle(s), 4) << s;
    EXPECT_TRUE(Tarvello.Slots.Series[s].Active) << "series shown again";
  }
}

TEST_F(OptionsDialogTest, ChartFollowsDrawingKinds) {
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  f->InicGraf();
  const int s = tarvello_test::StoreRamp("a", 4);
  ui::TChart& c = *f->DBChart1;
  SetXrdDrawKind(s, 1);
  SetMarkStyle(s, 4);
  // The kind and mark are set in the state first; SyncChart then brings the chart's series into
  // line with them.
  f->SyncChart();
  ASSERT_EQ(c.SeriesCount(), forms::ChartSeriesCount);
  EXPECT_EQ(c.Series(s)->Kind(), ui::skLine);
  EXPECT_EQ(c.Series(s)->Count(), 4);
  EXPECT_TRUE(c.Series(s)->Active());
  EXPECT_TRUE(c.Series(s)->Pointer().Visible);
  EXPECT_EQ(c.Series(s)->Pointer().Style, ui::psDiamond);
  // Kind 1 with a mark is drawn as marks alone: the series is a line series whose line style is
  // none. Kind 0 further down gives a fast line with a solid style.
  EXPECT_EQ(c.Series(s)->LineStyle(), ui::lsNone);
  EXPECT_EQ(c.Series(RightAxisSeries)->VertAxis(), ui::aRightAxis);
  // Dark paper: axis texts turn white.
  SetChartColor(RGBColor(40, 40, 40));
  EXPECT_EQ(c.Color(), RGBColor(40, 40, 40));
  EXPECT_EQ(c.LeftAxis().Axis()->tickLabelColor(), QColor(255, 255, 255));
  EXPECT_EQ(c.TopAxis().Axis()->basePen().color(), QColor(255, 255, 255));
  // The legend follows: white texts, the inside style's font; beside it
  // takes the side style's font; "Legend color" puts the series colours on.
  EXPECT_EQ(c.LegendTextColor(), RGBColor(255, 255, 255));
  EXPECT_EQ(c.legend->brush().color(), QColor(40, 40, 40));
  EXPECT_FALSE(c.LegendSeriesColors());
  SetLegendMode(0);
  EXPECT_EQ(c.LegendFontName(), "Arial");
  SetLegendMode(1);
  EXPECT_EQ(c.LegendFontName(), "Courier New");
  Tarvello.Settings.LegendColor = true;
  // The assignment above is a plain write to the settings; this operation carries it to the chart.
  Call(Tarvello.Ops.ApplyChartSettings);
  EXPECT_TRUE(c.LegendSeriesColors());
  SetChartColor(RGBColor(200, 200, 200));
  // Light paper turns the legend text back to black: 40 per channel gives white, 200 gives 0.
  EXPECT_EQ(c.LegendTextColor(), 0u);
  SetXrdDrawKind(s, 0);
  f->SyncChart();
  EXPECT_EQ(c.Series(s)->Kind(), ui::skFastLine);
  EXPECT_EQ(c.Series(s)->LineStyle(), ui::lsSolid);
  // Changing the kind switches the type of series, and the four points have to survive that.
  EXPECT_EQ(c.Series(s)->Count(), 4);
}

// The program's own openers: a file named at start reaches slot 1 through
// the dispatch, the chart shows it in the first palette colour.
TEST_F(OptionsDialogTest, MainWindowOpensAFileNamedAtStart) {
  const std::string dir = tarvello_test::TestFolder("tarvello_mainwindow").string();
  const std::string file = dir + "/sample.xy";
  {
    // The inner block closes the stream, so the whole file is on disk before the window opens it.
    std::ofstream f(file);
    f << "sample\n";
    // Gives 200 points from 10 to 29.9 in steps of 0.1, with intensities between 50 and 150.
    for (int i = 0; i < 200; ++i) f << 10 + 0.1 * i << " " << 100 + 50 * std::sin(i / 10.0) << "\n";
  }
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({file});
  f->resize(900, 600);
  f->show();  // the show runs the start-up (Inic)
  EXPECT_EQ(f->DBChart1->SeriesCount(), forms::ChartSeriesCount);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].TypeCode, 7);
  EXPECT_EQ(f->DBChart1->Series(1)->Count(), 200);
  // Slots count from 1 and the palette from 0, so slot 1 takes entry 0.
  EXPECT_EQ(f->DBChart1->Series(1)->Color(), BuiltInColors[0]);
  EXPECT_TRUE(f->DBChart1->Series(1)->ShowInLegend());
  EXPECT_TRUE(f->DBChart1->BottomAxis().GridVisible()) << "the chart follows the settings from the start";
  EXPECT_EQ(f->StatusBarX->PanelText(0), " >D01 ");
  EXPECT_EQ(f->StatusBarX->PanelText(3), " N:200 ");
  EXPECT_EQ(f->StatusBarP->PanelText(0), " R ");
  EXPECT_EQ(f->StatusBarX->PanelWidth(3), f->StatusBarP->PanelWidth(3)) << "the two bars in columns";
  EXPECT_EQ(f->Caption(), "Tarvello V260615 - sample");
  EXPECT_FALSE(f->DBChart1->Series(2)->ShowInLegend()) << "empty slots stay out of the legend";
  QApplication::processEvents();
  const char* shot = std::getenv("TARVELLO_SCREENSHOT");
  // A picture is written only when the variable is set and not empty; ordinary runs leave no file.
  if (shot && *shot) f->grab().save(shot);
  // The checks above are all EXPECT, which lets the test run on, so a failed one does not skip
  // this clean-up.
  std::filesystem::remove_all(dir);
}

TEST_F(OptionsDialogTest, FitMemoPlacement) {
  const QRect screen(0, 0, 1000, 800);
  // The top is 100 + 300 = 400 and the width 1000 less 10 on either side. In the second case 500 +
  // 300 + 200 would pass the screen's 800, so the top moves up to 800 - 200 = 600.
  EXPECT_EQ(forms::TFitMemoDlg::Placement(screen, 100, 300, 200), QRect(10, 400, 980, 200));
  EXPECT_EQ(forms::TFitMemoDlg::Placement(screen, 500, 300, 200), QRect(10, 600, 980, 200));
  forms::TFitMemoDlg& m = forms::FitMemoDlg();
  m.resize(400, 300);
  // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
  m.LayoutMemos();
  EXPECT_EQ(m.Memo1->geometry(), QRect(0, 0, 400, 150));
  // Each memo gets half of the height 300. The first covers pixel rows 0 to 149, row 150 stays
  // free, and the second starts at 151.
  EXPECT_EQ(m.Memo2->geometry(), QRect(0, 151, 400, 150));
  EXPECT_TRUE(m.Memo3->isHidden());
  EXPECT_TRUE(m.Memo1->isReadOnly());
}

}  // namespace
