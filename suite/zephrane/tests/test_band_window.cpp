// The "Bands&DOS" and "Fermi surface" windows headless on a virtual clock:
// band runs along the k-path, DOS runs against numpy, pause and stop, the
// controls during a run, the Fermi cuts and the orbital pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QFontMetrics>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <fstream>
#include <iostream>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/ui/tests/ui_test_app.h"
#include "suite/ui/text_check.h"
#include "suite/zephrane/band_dlg.h"
#include "suite/zephrane/brantel_form.h"
#include "suite/zephrane/dos.h"
#include "suite/zephrane/fermi_dlg.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/orbital_picture.h"
#include "suite/zephrane/tb_model.h"
#include "suite/zephrane/zephrane_state.h"

using namespace zephrane;

namespace {

// Each test starts from reset globals and fresh messages. A run is started by a button's click(),
// which returns when the run is over, so whatever has to be seen or pressed during the run goes
// into the process-messages hook.
class BandWindow : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    Model.reset();
    Jacobi.reset();
    Zephrane.reset();
    FermiState.reset();
    DosRun.reset();
    morvelan::ClearMessages();
    form = &FormBrantel();
    form->FormPaint({});
    band = &BandDlg();
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, and those are gone by now; the hook
    // has to be removed before the forms are destroyed.
    morvelan::SetProcessMessagesHook(nullptr);
    DestroyZephraneForms();
    morvelan::ClearMessages();
  }
  // One orbital "s" with on-site energy a and the integral b to all six
  // neighbours: E(k) = a + 2b (cos pi kx + cos pi ky + cos pi kz).
  void OneOrbitalModel(double a, double b) {
    // The count goes through the form, the integrals straight into the model. Both signs of each
    // direction are set, since nothing mirrors direct writes to Beta.
    form->SetOrbitalCount(1);
    Model.OrbitalLabel[1] = "s";
    Model.Beta(1, 1, 0, 0, 0) = a;
    for (int s : {-1, 1}) {
      Model.Beta(1, 1, s, 0, 0) = b;
      Model.Beta(1, 1, 0, s, 0) = b;
      Model.Beta(1, 1, 0, 0, s) = b;
    }
  }
  // The series of the picture carrying an orbital's tag, in their order.
  std::vector<ui::TChartSeries*> OrbitalSeries(int tag) const {
    // The pointers belong to the picture drawn at this moment, so the tests ask for the list again
    // after a command that redraws it. Tag -9 marks the frames and labels instead of an orbital.
    std::vector<ui::TChartSeries*> out;
    for (int i = 0; i < band->Chart3->SeriesCount(); ++i)
      if (band->Chart3->Series(i)->Tag == tag) out.push_back(band->Chart3->Series(i));
    return out;
  }
  // Declared before the scope that refers to it, so the clock is built first and destroyed last.
  morvelan::VirtualClock clock;
  morvelan::ClockScope scope{clock};
  TFormBrantel* form = nullptr;
  TBandDlg* band = nullptr;
};

}  // namespace

TEST_F(BandWindow, DefaultPathBandRun) {
  OneOrbitalModel(0.3, -1);
  band->SpinEdit1->SetValue(1);  // 100 ms between points, on the virtual clock
  bool checked = false;
  morvelan::SetProcessMessagesHook([&] {
    // Wait for the moment when the run has begun (its button is disabled) but no point is counted
    // yet, and look only once.
    if (checked || Zephrane.BandPointCount != 0 || band->btnBand->isEnabled()) return;
    checked = true;
    EXPECT_FALSE(band->btnDOS->isEnabled());
    EXPECT_FALSE(band->CancelBtn->isEnabled());
    EXPECT_TRUE(band->btnPause->isEnabled());
    EXPECT_TRUE(band->btnStop->isEnabled());
    EXPECT_FALSE(form->gbKpoint->isEnabled());
    EXPECT_FALSE(form->btnUpdateAlpha->isEnabled());
    EXPECT_TRUE(form->sgHamMat->isHidden());
    EXPECT_TRUE(form->PanelCells->isHidden());
  });
  int64_t before = clock.Peek();
  band->btnBand->click();
  // Without this, a hook that never met its condition would leave the expectations inside it
  // untested and the test would still pass.
  EXPECT_TRUE(checked);
  EXPECT_GE(clock.Peek() - before, 141 * 100) << "the waits go through the suite clock";
  ui::TChartSeries* e1 = band->Chart1->Series(1);
  // Seven legs of 20 steps plus the starting point: 7 * 20 + 1 = 141, which also puts the letters
  // at multiples of 20.
  ASSERT_EQ(e1->Count(), 141);
  EXPECT_EQ(e1->Title(), "E01");
  EXPECT_EQ(Zephrane.BandPointCount, 141);
  const std::pair<int, const char*> letters[] = {{0, "Y"},   {20, "G"},  {40, "X"},  {60, "M"},
                                                 {80, "G"},  {100, "Z"}, {120, "R"}, {140, "G"}};
  for (const auto& [x, letter] : letters) EXPECT_EQ(e1->Label(x), letter) << x;
  EXPECT_EQ(e1->Label(10), "");
  // At G the three cosines are 1: 0.3 - 2 * 3 = -5.7. At X the first one is -1: 0.3 - 2 * (-1 + 1
  // + 1) = -1.7.
  EXPECT_NEAR(e1->YValue(20), -5.7, 1e-12);
  EXPECT_NEAR(e1->YValue(40), -1.7, 1e-12);
  // With one orbital the band is series 1, its weight marker series 2 and the Fermi line series 3.
  ui::TChartSeries* marker = band->Chart1->Series(2);
  EXPECT_EQ(marker->Title(), "s");
  ASSERT_EQ(marker->Count(), 141);
  EXPECT_TRUE(marker->Active());
  EXPECT_NEAR(marker->EndYValue(40) - marker->YValue(40), 0.2, 1e-12) << "F W / 100 each way";
  std::string png = ::testing::TempDir() + "/zephrane_band_chart.png";
  ASSERT_TRUE(band->Chart1->SaveToPng(png, 800, 500));
  std::cout << "band chart: " << png << "\n";
  EXPECT_EQ(band->FermiSeriesIndex(), 3);
  EXPECT_FALSE(band->Chart1->Series(3)->Active());
  // Controls back; a click on a band point reports it and computes it again.
  EXPECT_TRUE(band->btnBand->isEnabled());
  EXPECT_FALSE(band->btnPause->isEnabled());
  EXPECT_FALSE(band->btnStop->isEnabled());
  EXPECT_TRUE(form->gbKpoint->isEnabled());
  EXPECT_FALSE(form->sgHamMat->isHidden());
  // Point 40 is X, k = (20, 0, 0) / 20, so the main window's controls must take over 20 with
  // denominator 20 and show kx=1.00.
  band->Chart1ClickSeries(1, 40);
  EXPECT_NE(band->StatusBar1->PanelText(0).find("[1,40] E01: k=20 0 0 20 Y=-1.700"), std::string::npos)
      << band->StatusBar1->PanelText(0);
  // A single orbital carries the whole state, hence weight 1.
  EXPECT_NE(band->StatusBar1->PanelText(1).find("s=1.00"), std::string::npos);
  EXPECT_EQ(form->seKbodX->Value(), 20);
  EXPECT_EQ(form->seKbodDel->Value(), 20);
  EXPECT_EQ(form->lbkx->text().toStdString(), "kx=1.00");
}

// With Auto Calculation on, the main window's eigenvalue table follows a
// band run and a DOS run: it ends with the values of the k-point the
// controls show (the run's last point), as a calculation there gives them.
TEST_F(BandWindow, EigenTableFollowsTheRunsWithAutoCalculation) {
  OneOrbitalModel(0.3, -1);
  ASSERT_TRUE(form->cbAutoCalc->isChecked());
  // The whole table as texts, row by row, so that two states of it can be compared at once.
  auto table = [&] {
    std::vector<std::string> cells;
    for (int r = 0; r < form->sgEigen->RowCount(); ++r)
      for (int c = 0; c < form->sgEigen->ColCount(); ++c) cells.push_back(form->sgEigen->Cell(c, r));
    return cells;
  };
  // k = (5, 0, 0) of 20 first, so that the table holds other values.
  form->SetKpointControls(5, 0, 0, 20);
  form->btnCalcKpointClick();
  const std::vector<std::string> atFive = table();
  band->SpinEdit1->SetValue(0);
  for (QPushButton* run : {band->btnBand, band->btnDOS}) {
    SCOPED_TRACE(run->text().toStdString());
    run->click();
    const std::vector<std::string> after = table();
    // Shows that the run itself refreshed the table; the comparison further down then shows that
    // the new values belong to the k-point left in the controls.
    EXPECT_NE(after, atFive);
    form->btnCalcKpointClick();  // the controls' k-point computed again
    EXPECT_EQ(table(), after);
  }
}

TEST_F(BandWindow, OwnLabelsWideDenominatorAndHiddenMarkers) {
  OneOrbitalModel(0.3, -1);
  band->Memo1->Lines.Clear();
  // The first line is a heading and gives no point. Of the four lines after it one has denominator
  // 0, which leaves three points; the optional fifth field is the point's own label.
  for (const char* line : {"title", " 0 0 0 20 Gam", " 10 0 0 20", " 5 5 5 0", " 100 0 0 200"})
    band->Memo1->Lines.Add(line);
  band->CheckBox1->setChecked(false);
  band->btnBand->click();
  ui::TChartSeries* e1 = band->Chart1->Series(1);
  ASSERT_EQ(e1->Count(), 3) << "the line without a denominator is skipped";
  EXPECT_EQ(e1->Label(0), "Gam");
  EXPECT_EQ(e1->Label(1), "") << "kx/d = 0.5 gets no letter";
  // cos(pi / 2) is 0, so the expected energy is 0.3 - 4 = -3.7.
  EXPECT_NEAR(e1->YValue(2), 0.3 - 2 * (std::cos(M_PI / 2) + 2), 1e-12) << "k = 100/200, outside the control's range";
  EXPECT_EQ(band->Chart1->Series(2)->Count(), 3) << "markers computed";
  EXPECT_FALSE(band->Chart1->Series(2)->Active()) << "and hidden";
  // Point 2 comes from the memo's fifth line: the lookup has to allow for the heading and the
  // skipped line.
  EXPECT_EQ(band->BandPointLine(2), " 100 0 0 200");
}

TEST_F(BandWindow, PauseThenClosingTheMainWindowStopsTheRun) {
  OneOrbitalModel(0.3, -1);
  // The hook keeps being called while the run is paused, so counting its calls is enough to script
  // the session: pause at the 10th, close at the 20th.
  int calls = 0;
  bool sawContinue = false;
  morvelan::SetProcessMessagesHook([&] {
    ++calls;
    if (calls == 10) band->btnPause->click();
    // Closing while paused must both lift the pause and stop the run; if the pause stayed, click()
    // below would not return.
    if (calls == 20) {
      sawContinue = band->btnPause->text() == "Continue";
      form->close();
    }
  });
  band->btnBand->click();
  EXPECT_TRUE(sawContinue);
  EXPECT_FALSE(Zephrane.Paused);
  EXPECT_TRUE(Zephrane.StopRequested);
  // Some points done but fewer than 141: the run had really started and was cut short.
  EXPECT_GT(Zephrane.BandPointCount, 0);
  EXPECT_LT(Zephrane.BandPointCount, 141);
  EXPECT_TRUE(band->btnBand->isEnabled());
  EXPECT_EQ(band->btnPause->text(), "Pause");
}

TEST_F(BandWindow, DosRunAgainstNumpyProgressAndSmoothing) {
  std::ifstream ref(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/dos_reference.txt");
  std::string word;
  double a = 0, b = 0;
  int n = 0, m = 0, D = 0;
  // Layout of the reference: a word, the model's a and b, the grid size n, the bin count m, the
  // smoothing D and four more words; then m + 1 totals, one word and m + 1 smoothed values.
  ref >> word >> a >> b >> n >> m >> D >> word >> word >> word >> word;
  std::vector<double> total(static_cast<size_t>(m + 1)), smoothed(total.size());
  for (double& v : total) ref >> v;
  ref >> word;
  for (double& v : smoothed) ref >> v;
  // A failed read leaves the stream failed, so this one check covers all the reads above.
  ASSERT_TRUE(ref);
  OneOrbitalModel(a, b);
  band->seDOSkbodu->SetValue(n);
  band->SpinEdit4->SetValue(m);
  std::vector<std::string> progress;
  bool checked = false;
  morvelan::SetProcessMessagesHook([&] {
    std::string t = band->Label2->text().toStdString();
    // The hook may see the same text several times; only a change is recorded, so each progress
    // step appears once.
    if (!t.empty() && (progress.empty() || progress.back() != t)) progress.push_back(t);
    // The texts above are gathered on every call, the controls are checked on the first one only.
    if (checked) return;
    checked = true;
    EXPECT_FALSE(band->btnPause->isEnabled()) << "no pause in a DOS run";
    EXPECT_TRUE(band->btnStop->isEnabled());
    EXPECT_TRUE(form->lbkx->isHidden());
    EXPECT_FALSE(Zephrane.ShowSteps);
  });
  band->btnDOS->click();
  // 216 points are 6 along each axis, so there are 6 * 6 = 36 rows of 6 points. The first row ends
  // at 6 / 216 = 2.8 %, shown as 3 %.
  ASSERT_EQ(progress.size(), 36u) << "at the end of every x row";
  EXPECT_EQ(progress.front(), "6 of 216 (3%)");
  EXPECT_EQ(progress.back(), "216 of 216 (100%)");
  // The label holds the longest progress text whole (the finest grid's).
  EXPECT_GE(band->Label2->minimumWidth(),
            QFontMetrics(band->Label2->font()).horizontalAdvance("132651 of 132651 (100%)"));
  EXPECT_EQ(Zephrane.DosPointCount, 216);
  EXPECT_EQ(Zephrane.DosGridSize, n);
  EXPECT_TRUE(Zephrane.ShowSteps);
  EXPECT_FALSE(form->lbkx->isHidden());
  ui::TChartSeries* t = band->Chart2->Series(0);
  ASSERT_EQ(t->Count(), m + 1);
  EXPECT_EQ(t->Title(), "total");
  EXPECT_EQ(band->Chart2->Series(1)->Title(), "s");
  double sum = 0;
  for (int j = 0; j <= m; ++j) {
    // The density lies along the x axis of this chart, so XValue is the count in bin j. Unsmoothed
    // counts are whole numbers and can be compared exactly.
    EXPECT_EQ(t->XValue(j), total[static_cast<size_t>(j)]) << j;
    EXPECT_NEAR(band->Chart2->Series(1)->XValue(j), t->XValue(j), 1e-9) << "the weight of one orbital is 1";
    sum += t->XValue(j);
  }
  // Before smoothing, each grid point falls into exactly one bin, so the bins add up to the number
  // of points.
  EXPECT_EQ(sum, 216);
  // The value axis's labels stand apart on the narrow chart (they ran
  // together, "0100020003000400050000"): the labelled ticks leave a label's
  // width free between them.
  {
    band->resize(900, 600);
    band->show();
    QApplication::processEvents();
    ui::TChartAxis& axis = band->Chart2->BottomAxis();
    band->Chart2->Redraw();
    std::vector<double> ticks;
    // The tick vector can hold ticks just outside the visible range; they carry no visible label
    // and would distort the check.
    for (double v : axis.Axis()->tickVector())
      if (v >= axis.Minimum() && v <= axis.Maximum()) ticks.push_back(v);
    ASSERT_GE(ticks.size(), 2u);
    const QFontMetrics metrics(axis.Axis()->tickLabelFont());
    for (size_t k = 1; k < ticks.size(); ++k) {
      const double gap = std::fabs(axis.CalcPosValue(ticks[k]) - axis.CalcPosValue(ticks[k - 1]));
      // Labels are centred on their ticks, so two neighbours take half of each width; one digit
      // more is asked as clear space. Labels 30 and 40 wide with a digit of 7 need a gap of 42.
      const double widths = (metrics.horizontalAdvance(QString::number(ticks[k])) +
                             metrics.horizontalAdvance(QString::number(ticks[k - 1]))) / 2.0 +
                            metrics.horizontalAdvance("0");
      EXPECT_GE(gap, widths) << ticks[k - 1] << " " << ticks[k];
    }
  }
  // The second run repeats the same grid with smoothing D and is held against the second block of
  // the reference, with a tolerance because the values are no longer whole counts.
  band->SpinEdit5->SetValue(D);
  band->btnDOS->click();
  t = band->Chart2->Series(0);  // the run builds its series anew
  for (int j = 0; j <= m; ++j) EXPECT_NEAR(t->XValue(j), smoothed[static_cast<size_t>(j)], 1e-9) << j;
}

// At the window's smallest size, with the longest progress text and a wide
// energy range, every control's text is whole; the path's symmetry letters
// stand above the plot over their points, not on the bands, and apart.
TEST_F(BandWindow, ControlsWholeAndLettersAboveTheBands) {
  OneOrbitalModel(0, -1);
  band->btnBand->click();
  band->show();
  band->resize(band->minimumSize());
  band->Label2->setText("132651 of 132651 (100%)");
  // Near -1000 with a range of 0.001 the tick labels get long and squeeze the plot from the left.
  // The letters must still fit, as they depend on the x positions alone.
  band->Chart1->LeftAxis().SetMinMax(-999.999, -999.998);
  band->Chart1->Redraw();
  QApplication::processEvents();
  // Other kinds of finding are ignored. Each hit adds its own failure without ending the test, so
  // one run lists them all.
  for (const ui::TextFinding& f : ui::FindCutTexts(band))
    if (f.kind == "cut" || f.kind == "covered")
      ADD_FAILURE() << f.kind << " " << f.widget << " \"" << f.text << "\" needs " << f.need << ", has " << f.room;
  const std::vector<std::pair<QRectF, std::string>> boxes = band->SymmetryLetterBoxes();
  std::vector<std::string> letters;
  for (const auto& [box, letter] : boxes) letters.push_back(letter);
  EXPECT_EQ(letters, (std::vector<std::string>{"Y", "G", "X", "M", "G", "Z", "R", "G"}));
  const QRect plot = band->Chart1->ChartRect();
  const QImage drawn = band->Chart1->grab().toImage();
  ui::TChartSeries* first = band->Chart1->Series(1);
  // Walks along the band in step with the boxes: the loop below stops at the next labelled point
  // (0, then 20, 40, ...), and the increment inside the position check moves past it for the next
  // letter.
  int point = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const QRectF& box = boxes[i].first;
    EXPECT_LE(box.bottom(), plot.top()) << boxes[i].second << " above the plot";
    EXPECT_GE(box.top(), 0) << boxes[i].second << " inside the chart";
    int ink = 0;  // the letter is drawn there (not clipped away with the plot)
    // Box coordinates are used directly as image pixels. valid() keeps the loop from reading
    // outside the grabbed image when a box touches its edge.
    for (int y = static_cast<int>(box.top()); y < static_cast<int>(box.bottom()); ++y)
      for (int x = static_cast<int>(box.left()); x < static_cast<int>(box.right()); ++x)
        ink += drawn.valid(x, y) && qGray(drawn.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0) << boxes[i].second << " drawn";
    while (point < first->Count() && first->Label(point).empty()) ++point;
    EXPECT_NEAR(box.center().x(), band->Chart1->BottomAxis().CalcPosValue(first->XValue(point++)), 1);
    if (i > 0) {
      EXPECT_LE(boxes[i - 1].first.right(), box.left()) << "apart";
    }
  }
  band->hide();
}

TEST_F(BandWindow, StopEndsTheDosRunAtTheNextGridPoint) {
  OneOrbitalModel(0.3, -1);
  band->seDOSkbodu->SetValue(5);
  // The text stands at the end of the second row, 12 / 216 = 5.6 % shown as 6 %. Stopping there
  // must leave exactly 12 points, so no third row is begun.
  morvelan::SetProcessMessagesHook([&] {
    if (band->Label2->text() == "12 of 216 (6%)" && band->btnStop->isEnabled()) band->btnStop->click();
  });
  band->btnDOS->click();
  EXPECT_EQ(Zephrane.DosPointCount, 12);
  EXPECT_EQ(DosRun.Count, 12);
  double sum = 0;
  ui::TChartSeries* t = band->Chart2->Series(0);
  for (int j = 0; j < t->Count(); ++j) sum += t->XValue(j);
  // The partial result is drawn as well: its bins add up to the points done, not to 216.
  EXPECT_EQ(sum, 12) << "the points done are drawn";
  EXPECT_TRUE(band->btnDOS->isEnabled());
}

TEST_F(BandWindow, FermiCutsAndLine) {
  TFermiDlg& fermi = FermiDlg();
  auto background = [](QLabel* l) { return ui::FromQColor(l->palette().color(QPalette::Window)); };
  // With neither run done, recomputing must be harmless: the three planes stay empty and both run
  // labels turn red.
  fermi.Recompute();
  for (int p = 0; p < 3; ++p) EXPECT_EQ(fermi.ElectronSeries(p)->Count(), 0);
  EXPECT_EQ(background(fermi.lbndos), ui::clRed);
  EXPECT_EQ(background(fermi.lbnban), ui::clRed);
  EXPECT_EQ(fermi.lbndos->text().toStdString(), " k(dos)=0 ");
  // Before both runs the command opens no window and says which run is missing.
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope prompterScope(prompter);
  ui::FindMenuItem(form->MenuBar(), "miShowFermi1")->trigger();
  EXPECT_TRUE(fermi.isHidden()) << "no window before both runs";
  EXPECT_EQ(prompter.Messages(),
            std::vector<std::string>{"The Fermi surface needs a DOS run and a band run first: press DOS and BANDS in "
                                     "the Bands&DOS window (Tools > Show Bands&DOS)."});

  OneOrbitalModel(0, -1);
  band->seDOSkbodu->SetValue(10);
  band->btnDOS->click();
  fermi.Recompute();
  EXPECT_EQ(fermi.ElectronSeries(0)->Count(), 0) << "a DOS run alone is not enough";
  ui::FindMenuItem(form->MenuBar(), "miShowFermi1")->trigger();
  EXPECT_TRUE(fermi.isHidden());
  // The recorded messages add up over the test, so the second refusal is entry 1; the size must
  // still be 2 once the window opens.
  ASSERT_EQ(prompter.Messages().size(), 2u);
  EXPECT_EQ(prompter.Messages()[1], "The Fermi surface needs a band run first: press BANDS in the Bands&DOS window "
                                    "(Tools > Show Bands&DOS).");
  band->btnBand->click();
  ui::FindMenuItem(form->MenuBar(), "miShowFermi1")->trigger();
  EXPECT_TRUE(fermi.isVisible()) << "both runs done";
  EXPECT_EQ(prompter.Messages().size(), 2u);
  fermi.hide();
  EXPECT_EQ(background(fermi.lbnban), 0xddffddu);
  EXPECT_EQ(fermi.lbnban->text().toStdString(), " k(band)=141 ");
  // Plane offset 5 and tolerance 0.3 are set both here and in the FermiSettings below, so the
  // dialog's series can be compared with cuts computed directly from the same DOS run.
  fermi.sekfz->SetValue(5);
  fermi.seFerEpsEfloat->setValue(0.3);  // recomputes
  FermiSettings s;
  s.EpsE = 0.3;
  s.Cz = 5;
  FermiCutsType cuts = ComputeFermiCuts(DosRun, s);
  // An empty cut would make the count comparisons below hold as 0 == 0 and prove nothing.
  ASSERT_FALSE(cuts.Electron[0].empty());
  EXPECT_EQ(fermi.ElectronSeries(0)->Count(), static_cast<int>(cuts.Electron[0].size()));
  EXPECT_EQ(fermi.HoleSeries(0)->Count(), static_cast<int>(cuts.Hole[0].size()));
  // The Fermi line lives in the band chart, not in this dialog; two points make it a horizontal
  // line, here at energy 0.
  ui::TChartSeries* line = band->Chart1->Series(band->FermiSeriesIndex());
  EXPECT_TRUE(line->Active());
  ASSERT_EQ(line->Count(), 2);
  EXPECT_EQ(line->YValue(0), 0);
  fermi.SpinEdit1->SetValue(1);
  EXPECT_EQ(fermi.Chart4->BottomAxis().Minimum(), -2.1);
  // One plane is shown at a time: choosing plane 1 activates its series and hides those of plane
  // 0.
  fermi.ShowPlane(1);
  EXPECT_TRUE(fermi.HoleSeries(1)->Active());
  EXPECT_FALSE(fermi.ElectronSeries(0)->Active());
  fermi.show();
  fermi.close();
  EXPECT_FALSE(line->Active()) << "closing hides the Fermi line";
  fermi.Button1->click();
  EXPECT_TRUE(line->Active());
  // The cuts computed above for zone 0 hold 4 points a hit, so the wider zone gives four times
  // their size.
  EXPECT_EQ(fermi.ElectronSeries(0)->Count(), static_cast<int>(cuts.Electron[0].size() * 4)) << "zone 1: 16 a hit";
}

// A model read draws the G(000) 3x3 picture behind the charts: before any
// run the band chart is in front, empty and saying so (its picture of red
// and blue lobes over axes read as band data); a run takes the hint away.
TEST_F(BandWindow, ModelReadLeavesTheEmptyBandChartInFront) {
  const std::string model = ::testing::TempDir() + "/front.TBA";
  {
    // Binary mode keeps the CR LF pairs as written on each platform.
    std::ofstream f(model, std::ios::binary);
    // Both orders of the pair, and both signs of the x term, are spelled out because the reader
    // stores just the integrals a record names and mirrors nothing.
    f << "two orbitals\r\n_alfa s 1.0 tok=1 tox=0 toy=0 taa,1,0,0=0.5 taa,-1,0,0=0.5\r\n"
         "_alfa p -1.0 tok=2 tox=0.5 toy=0\r\n_beta s p 0.25\r\n_beta p s 0.25\r\n";
  }
  ASSERT_TRUE(form->ReadModel(model));
  EXPECT_FALSE(band->cbCells->isChecked());
  EXPECT_FALSE(band->Chart1->isHidden());
  EXPECT_TRUE(band->Chart3->isHidden());
  EXPECT_GT(band->Chart3->SeriesCount(), 0) << "the picture is there for Orbitals";
  EXPECT_EQ(band->BandChartHint(), "No bands yet: BANDS computes them along the k-path");
  // The hint is on the chart: dark grey text in the plot's middle, darker
  // than the light dotted grid.
  band->Chart1->resize(500, 300);
  const QImage image = band->Chart1->grab().toImage();
  const QRect plot = band->Chart1->ChartRect();
  // Counts dark pixels in a strip of 21 rows through the plot's centre, 5 pixels in from the sides
  // to miss the frame. value() is the largest colour component, so a bright red or blue line does
  // not count as dark.
  int grey = 0;
  for (int y = plot.center().y() - 10; y <= plot.center().y() + 10; ++y)
    for (int x = plot.left() + 5; x < plot.right() - 5; ++x)
      if (QColor(image.pixel(x, y)).value() < 160) ++grey;
  EXPECT_GT(grey, 20);
  band->cbCells->setChecked(true);
  EXPECT_FALSE(band->Chart3->isHidden());
  // Run with the orbital picture in front: the hint goes with the first bands, whichever chart is
  // shown.
  band->btnBand->click();
  EXPECT_EQ(band->BandChartHint(), "");
}

TEST_F(BandWindow, OrbitalPictures) {
  form->SetOrbitalCount(1);
  Model.OrbitalKind[1] = 1;
  Model.OrbitalX[1] = Model.OrbitalY[1] = 0.5;
  Model.OrbitalLabel[1] = "s";
  band->cbCellsLabels->setChecked(true);
  form->btnPlotGamma3->click();
  EXPECT_TRUE(band->cbCells->isChecked());
  EXPECT_FALSE(band->Chart3->isHidden());
  EXPECT_TRUE(band->Chart1->isHidden());
  EXPECT_EQ(Zephrane.CellSize, 2.0);
  EXPECT_EQ(band->TrackBar1->value(), 8);
  std::vector<ui::TChartSeries*> lobes = OrbitalSeries(1);
  // The series come in pairs, positive lobe first, one pair for each cell.
  ASSERT_EQ(lobes.size(), 18u) << "two lobes in nine cells";
  double s = Zephrane.CellSize;
  for (size_t c = 0; c < 9; ++c) {
    ui::TChartSeries* pos = lobes[2 * c];
    EXPECT_EQ(pos->Color(), 0xff0000u) << "blue";
    EXPECT_EQ(lobes[2 * c + 1]->Count(), 0);
    ASSERT_EQ(pos->Count(), 100);
    // Cells are drawn column by column, y running fastest: c = 5 is cell (2, 3). An orbital at 0.5
    // sits in the cell's middle, (x - 0.5) * s, and the s outline is a circle of radius 0.2821
    // squared = 0.0796.
    int x = static_cast<int>(c / 3) + 1, y = static_cast<int>(c % 3) + 1;
    for (int p = 0; p < pos->Count(); ++p)
      EXPECT_NEAR(std::hypot(pos->XValue(p) - (x - 0.5) * s, pos->YValue(p) - (y - 0.5) * s), 0.0796, 1e-4);
  }
  int frames = 0, labelPoints = 0;
  // Tag -9 covers two sorts of series, told apart by kind: lines are cell frames, single labelled
  // points are orbital names.
  for (ui::TChartSeries* f : OrbitalSeries(-9)) {
    if (f->Kind() == ui::skLine) ++frames;
    if (f->Kind() == ui::skPoint && f->Count() == 1 && f->Label(0) == "s") ++labelPoints;
  }
  EXPECT_EQ(frames, 9);
  EXPECT_EQ(labelPoints, 1) << "the label only in the middle cell";

  // Looks the series up afresh on each call, because Button1 replaces the picture.
  auto firstLobeColour = [&] { return OrbitalSeries(1).at(0)->Color(); };
  Model.OrbitalKind[1] = -2;
  form->Edit3->setText("1");
  form->Button1->click();
  EXPECT_EQ(OrbitalSeries(1).size(), 2u) << "Cell0 clears the picture";
  // Amplitude 1 with a negative kind is one exchange in LobeColors, so the positive lobe is red;
  // amplitude -1 below adds the second exchange.
  EXPECT_EQ(firstLobeColour(), 0x0000ffu) << "kind -2 swaps the lobes";
  form->Edit3->setText("-1");
  form->Button1->click();
  EXPECT_EQ(firstLobeColour(), 0xff0000u) << "amplitude -1 swaps them back";
  form->Button2->click();
  // Unlike Button1, Button2 keeps what is there, so a second pair joins the first two series.
  EXPECT_EQ(OrbitalSeries(1).size(), 4u) << "Cells adds";
  int count = band->Chart3->SeriesCount();
  form->Edit3->setText("0");
  form->Button1->click();
  // Button1 otherwise clears first, so an unchanged count shows that amplitude 0 is turned away
  // before the clearing.
  EXPECT_EQ(band->Chart3->SeriesCount(), count) << "amplitude 0 does nothing";

  Model.OrbitalKind[1] = 1;
  QAction* m110 = ui::FindMenuItem(form->MenuBar(), "miPlotOrbM1");
  ASSERT_NE(m110, nullptr);
  m110->trigger();
  lobes = OrbitalSeries(1);
  // Two by two cells with two lobes each. At M the sign changes from one cell to the next in x and
  // in y, so cells (1, 1) and (2, 2) agree and the other two are opposite.
  ASSERT_EQ(lobes.size(), 8u);
  // Cells (1, 1), (1, 2), (2, 1), (2, 2): the middle two swapped.
  const ui::TColor expect[4] = {0xff0000, 0x0000ff, 0x0000ff, 0xff0000};
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(lobes[2 * c]->Color(), expect[c]) << c;
    // The sign of the amplitude goes into the colours only; which series holds the points depends
    // on the sign of the angular function, positive for an s orbital.
    EXPECT_EQ(lobes[2 * c]->Count(), 100) << "the circle stays in the first series, only its colour changes";
    EXPECT_EQ(lobes[2 * c + 1]->Count(), 0);
  }
}

TEST_F(BandWindow, EigenvectorPictureScreenshotAndBondHighlight) {
  form->SetOrbitalCount(3);
  const char* labels[3] = {"s", "px", "dxy"};
  const int kinds[3] = {1, 2, 4};
  const double xs[3] = {0.2, 0.5, 0.8}, ys[3] = {0.5, 0.3, 0.7};
  for (int i = 1; i <= 3; ++i) {
    size_t u = static_cast<size_t>(i);
    Model.OrbitalLabel[u] = labels[i - 1];
    Model.OrbitalKind[u] = kinds[i - 1];
    Model.OrbitalX[u] = xs[i - 1];
    Model.OrbitalY[u] = ys[i - 1];
    Model.Beta(i, i, 0, 0, 0) = -1.0 + i;
  }
  // Written in Hermitian pairs by hand, i to j at +R with j to i at -R, as ApplyPair does for the
  // editor.
  Model.Beta(1, 2, 1, 0, 0) = Model.Beta(2, 1, -1, 0, 0) = 0.4;
  Model.Beta(2, 3, 0, 0, 0) = Model.Beta(3, 2, 0, 0, 0) = -0.3;
  Model.Beta(1, 3, 0, 1, 0) = Model.Beta(3, 1, 0, -1, 0) = 0.25;
  band->cbCells->setChecked(true);
  band->cbCellsLabels->setChecked(true);
  band->resize(900, 600);
  // k = (0.3, 0.2, 0) is no symmetry point. With the picture switched on, the calculation draws
  // the three eigenvectors one above the other, so each orbital gets 3 cells * 2 lobes = 6 series.
  form->SetKpointControls(3, 2, 0, 10);
  form->btnCalcKpointClick();
  // Cells (1, y): the lowest state at the bottom; every orbital drawn.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(OrbitalSeries(i).size(), 6u) << i;
  ui::TChart* c = band->Chart3;
  EXPECT_FALSE(c->LeftAxis().Automatic()) << "fitted";
  // Axis units per pixel in each direction. Their quotient is f / e of FitEqualScales, which
  // leaves a difference of up to 0.1 unstretched, hence the wide tolerance.
  double sx = (c->BottomAxis().Maximum() - c->BottomAxis().Minimum()) / c->width();
  double sy = (c->LeftAxis().Maximum() - c->LeftAxis().Minimum()) / c->height();
  EXPECT_NEAR(sx / sy, 1.0, 0.15) << "equal scales";
  std::string png = ::testing::TempDir() + "/zephrane_eigenvector_picture.png";
  ASSERT_TRUE(c->SaveToPng(png, 600, 600));
  std::cout << "eigenvector picture: " << png << "\n";

  // The bond of the pair editor's +X edit, with "Plot orbitals" ticked.
  form->cbShowPlotOrb->setChecked(true);
  form->sgInputOverlapSelectCell(4, 1);  // orbitals 1 and 2
  EXPECT_EQ(OrbitalSeries(3).size(), 18u) << "the 3 x 3 picture again";
  EXPECT_TRUE(OrbitalSeries(1)[0]->Active());
  // Orbital 3 is hidden, not removed: its 18 series remain, so unticking the box can bring them
  // back.
  EXPECT_FALSE(OrbitalSeries(3)[0]->Active()) << "only the selected orbitals shown";
  band->BondHighlight(1, 2, 1, 0);
  ui::TChartSeries* h = c->Series(band->HighlightSeries(false));
  EXPECT_TRUE(h->Active());
  ASSERT_EQ(h->Count(), 2);
  // The bond starts in the middle cell, one cell size from the origin, at 0.2 + 1 = 1.2 cells; its
  // partner lies one cell further along +x, at 0.5 + 1 + 1 = 2.5 cells.
  EXPECT_NEAR(h->XValue(0), (0.2 + 1) * Zephrane.CellSize, 1e-12);
  EXPECT_NEAR(h->XValue(1), (0.5 + 1 + 1) * Zephrane.CellSize, 1e-12);
  band->RemoveHighlight();
  EXPECT_FALSE(h->Active());
  form->cbShowPlotOrb->click();  // unticked: everything shown again
  EXPECT_TRUE(OrbitalSeries(3)[0]->Active());
}
