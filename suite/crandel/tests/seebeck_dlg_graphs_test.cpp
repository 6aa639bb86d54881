// The evaluation dialog's graphs and labels: what the diffusivity evaluation
// draws (the 63 % and fit constructions, tau and its reach), nothing while
// the display is off, and the same calls drawn into ChartSeb, ChartSeb2 and
// the labels of a headless dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/qt_view.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

// A rise of 2 K with tau 5 s from 300 K, 100 points 0.5 s apart, with a
// little regular noise (a noiseless series leaves the fit nothing to refine).
void fill_rise(DiffusSeries_Type& s) {
  ClearDiffusSeries(s);
  s.N = 100;
  for (int k = 1; k <= s.N; ++k) {
    const auto i = static_cast<size_t>(k);
    s.time[i] = 0.5 * (k - 1);
    s.value[i] = 300 + 2 * (1 - std::exp(-s.time[i] / 5)) + (k % 3 - 1) * 1e-3;
    s.count[i] = 1;
  }
  for (int k = 1; k <= s.N; ++k) UpdateDiffusSlope(s, k);
}

// The points written to one series of a chart through the recorder view.
std::vector<std::pair<double, double>> points(const RecorderView& view, const std::string& chart, int series) {
  std::vector<std::pair<double, double>> out;
  for (const std::string& t : view.Texts(chart)) {
    int n = -9;
    double x = 0, y = 0;
    if (std::sscanf(t.c_str(), "%d %lf %lf", &n, &x, &y) == 3 && n == series) out.emplace_back(x, y);
  }
  return out;
}

TEST(Seebeck_Graphs, EvaluationDrawsTauConstructions) {
  CrandelBench bench;
  DiffusSeries_Type& s = DiffusSeries;
  fill_rise(s);
  ASSERT_TRUE(DiffusEvaluate(s, FitData, true, 0)) << s.Unrefined << " " << s.TauFit;
  ASSERT_NEAR(s.TauFit, 5, 0.004);
  EXPECT_EQ(bench.View.Texts("lbTau"), std::vector<std::string>{"Tau(s)=5.00"});
  const std::vector<std::string> reach = bench.View.Texts("lbNTau");
  ASSERT_EQ(reach.size(), 1u);
  EXPECT_NE(reach[0].find(": t(100)/tau=9.90"), std::string::npos) << reach[0];  // 49.5 s over 5 s
  // TauSmo: down from the 63 % level at t63 and across to the first time.
  const auto smo = points(bench.View, "ChartSeb", 3);
  ASSERT_EQ(smo.size(), 3u);
  EXPECT_NEAR(smo[0].first, s.T63, 1e-6);
  EXPECT_NEAR(smo[0].second, s.value[1], 1e-9);
  EXPECT_NEAR(smo[1].first, s.T63, 1e-6);
  EXPECT_NEAR(smo[1].second, smo[2].second, 1e-9);
  EXPECT_NEAR(smo[2].first, 0, 1e-9);
  // TauFit: at tau the fitted 63 % of the rise above T0.
  const auto fit = points(bench.View, "ChartSeb", 4);
  ASSERT_EQ(fit.size(), 3u);
  EXPECT_NEAR(fit[0].first, s.TauFit, 1e-5);
  EXPECT_NEAR(fit[0].second, 300, 3e-3);
  EXPECT_NEAR(fit[1].second, 300 + 2 * Level63, 3e-3);
  EXPECT_NEAR(fit[2].first, 0, 1e-9);

  // The display off (a "Fit Stab" evaluation): no texts, no points.
  bench.View.Entries.clear();
  s.Display = false;
  fill_rise(s);
  ASSERT_TRUE(DiffusEvaluate(s, FitData, true, 0));
  RedrawDiffusSeries(s);
  for (int series = 0; series < 5; ++series) EXPECT_TRUE(points(bench.View, "ChartSeb", series).empty()) << series;
  EXPECT_TRUE(bench.View.Texts("lbTau").empty());
  EXPECT_TRUE(bench.View.Texts("lbNTau").empty());
  s.Display = true;
}

TEST(Seebeck_Graphs, DialogChartsAndLabels) {
  ui_test::App();
  CrandelBench bench;
  TSeebeckDlg dlg;
  QtCrandelView view;
  view.Seeb = &dlg;
  view.Roots.push_back(&dlg);
  SetView(&view);
  // The components and their series.
  const std::vector<std::string> second = {"Tau", "Tx", "T3", "T4", "T5", "T6"};
  ASSERT_EQ(dlg.ChartSeb->SeriesCount(), 5);
  ASSERT_EQ(dlg.ChartSeb2->SeriesCount(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(dlg.ChartSeb2->Series(k)->Title(), second[static_cast<size_t>(k)]);
  EXPECT_EQ(dlg.ChartSeb->Series(1)->Title(), "slope");
  EXPECT_EQ(dlg.ChartSeb->Series(1)->VertAxis(), ui::aRightAxis);
  EXPECT_EQ(dlg.ChartSeb2->Series(1)->VertAxis(), ui::aRightAxis);

  DiffusSeries_Type& s = DiffusSeries;
  fill_rise(s);
  RedrawDiffusSeries(s);
  ASSERT_TRUE(DiffusEvaluate(s, FitData, true, 0));
  EXPECT_EQ(dlg.ChartSeb->Series(0)->Count(), 100);  // Tup
  EXPECT_EQ(dlg.ChartSeb->Series(1)->Count(), 100);  // slope
  EXPECT_EQ(dlg.ChartSeb->Series(3)->Count(), 3);    // TauSmo
  ASSERT_EQ(dlg.ChartSeb->Series(4)->Count(), 3);    // TauFit
  EXPECT_NEAR(dlg.ChartSeb->Series(4)->XValue(0), s.TauFit, 1e-5);
  EXPECT_EQ(dlg.lbTau->text().toStdString(), "Tau(s)=5.00");
  // A second evaluation redraws the constructions instead of adding to them.
  ASSERT_TRUE(DiffusEvaluate(s, FitData, true, 0));
  EXPECT_EQ(dlg.ChartSeb->Series(4)->Count(), 3);

  // A new point clears both graphs and the three labels read "0".
  dlg.ChartSeb2->Series(0)->AddXY(1, 5);
  PrepareSeebeckPoint();
  for (ui::TChart* c : {dlg.ChartSeb, dlg.ChartSeb2})
    for (int k = 0; k < c->SeriesCount(); ++k) EXPECT_EQ(c->Series(k)->Count(), 0) << k;
  for (QLabel* l : {dlg.lbProg, dlg.lbTau, dlg.lbNTau}) EXPECT_EQ(l->text().toStdString(), "0");

  // The point's current and the fast count go back into the parameters.
  Seebeck.NominalCurrent = 1.25;
  Seebeck.FastTrig = 300;
  PrepareSeebeckPoint();
  EXPECT_EQ(dlg.EditH->text().toStdString(), "1.250");
  EXPECT_EQ(dlg.EditFastR->text().toStdString(), "300");
  EXPECT_EQ(DiffusSeries.N, 0);  // the diffusivity series goes with the steps

  SeebeckEnableControls(false);
  for (QWidget* w : std::initializer_list<QWidget*>{dlg.btnStartSeb1, dlg.ButtonSave, dlg.GroupBox1, dlg.RadioGroup1})
    EXPECT_FALSE(w->isEnabled());
  // Any key while nothing reads gives the controls back; ESC while reading stops it.
  int key = Qt::Key_A;
  dlg.OnKeyDown(key, 0);
  EXPECT_TRUE(dlg.GroupBox1->isEnabled());
  int stops = 0;
  bench.State().Hooks.StopReading = [&] { ++stops; };
  bench.State().ReadingOn = true;
  key = Qt::Key_Escape;
  dlg.OnKeyDown(key, 0);
  EXPECT_EQ(stops, 1);
  bench.State().ReadingOn = false;
  dlg.PlaceSeebeckDialog(640);
  EXPECT_EQ(dlg.pos(), QPoint(640, 0));
  SetView(&bench.View);
}

}  // namespace
}  // namespace crandel
