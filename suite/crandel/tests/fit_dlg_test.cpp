// The fit window headless: the "Show Fit" caption of the evaluation dialog,
// the panels of a fit run, a grid cell that is not a number, and "Open" of
// a ".diffus" file through a scripted prompter.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/fit_dlg.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/forms.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

std::string write_transient(const std::string& path, int lines) {
  std::ofstream out(path, std::ios::binary);
  out << "7 300.00; Date: 05.03.2024 14:07:00; []\r\n";
  for (int k = 0; k < lines; ++k)
    out << 0.25 * k << " " << 300 + 1.5 * (1 - std::exp(-0.25 * k / 12.5)) + (k % 3 - 1) * 0.002 << " 0.000 \r\n";
  return path;
}

TEST(Diffusivity_FitWindow, ShowFitOpenAndGrid) {
  ui_test::App();
  CrandelBench bench;
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  morvelan::ClearMessages();
  TSeebeckDlg dlg;
  TFitDlg1 fit;
  InstallDiffusivityHooks(dlg, fit);

  // "Show Fit" toggles the caption and the window; closing it sets it back.
  EXPECT_EQ(dlg.btnShowFit->text().toStdString(), "Show Fit");
  dlg.btnShowFit->click();
  EXPECT_EQ(dlg.btnShowFit->text().toStdString(), "Hide Fit");
  EXPECT_TRUE(fit.isVisible());
  dlg.btnShowFit->click();
  EXPECT_EQ(dlg.btnShowFit->text().toStdString(), "Show Fit");
  dlg.btnShowFit->click();
  fit.close();
  EXPECT_EQ(dlg.btnShowFit->text().toStdString(), "Show Fit");

  // "Open" of a 2100-line file: 2000 points, evaluated, one message box.
  std::string root = (std::filesystem::temp_directory_path() / "crandel_fit_dlg_test").string();
  std::filesystem::create_directories(root);
  std::string path = write_transient(root + "/S1_001_300.diffus_Tup", 2100);
  prompter.files.push_back({true, morvelan::FileDialogResult{{path}, 1}});
  dlg.btnOpen->click();
  auto open = std::find_if(prompter.calls.begin(), prompter.calls.end(),
                           [](const morvelan::ScriptedPrompter::Call& c) { return c.kind == "Open"; });
  ASSERT_NE(open, prompter.calls.end());
  EXPECT_EQ(open->request.filter, "Diffusivity files (*.diffus*)|*.diffus*|All files (*.*)|*.*");
  EXPECT_EQ(DiffusSeries.N, 2000);
  EXPECT_EQ(DiffusSeries.channel, Ch_Tup);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_NE(prompter.Messages()[0].find("2000"), std::string::npos);
  EXPECT_EQ(dlg.btnShowFit->text().toStdString(), "Hide Fit");
  ASSERT_FALSE(Seebeck.Memo.empty());
  EXPECT_NE(Seebeck.Memo.back().find(path), std::string::npos);

  // A short file fits without the cut: tau near 12.5 s, R in panel 1.
  std::string small = write_transient(root + "/S1_002_300.diffus_Tup", 200);
  ASSERT_TRUE(OpenDiffusFile(dlg, fit, small));
  EXPECT_NEAR(DiffusSeries.Tau, 12.5, 0.2);
  dlg.Save();  // no answer prepared: cancelled, nothing written
  EXPECT_EQ(prompter.calls.back().kind, "Save");
  EXPECT_EQ(prompter.calls.back().request.filter, "Diffusivity files (*.diffus)|*.diffus|All files (*.*)|*.*");
  fit.ToolButtonFit1Click();
  std::string r = fit.PanelText(1);
  EXPECT_EQ(r.substr(0, 4), " R: ");
  EXPECT_EQ(fit.StringGrid1->Cell(0, 1), "tau");

  // A value that is not a number: a message and no iteration.
  int total = FitData.TotalIterations;
  fit.StringGrid1->SetCell(6, 1, "abc");
  fit.ToolButtonFit1Click();
  EXPECT_EQ(FitData.TotalIterations, total);
  EXPECT_NE(fit.PanelText(5).find("Some parameter is not a number"), std::string::npos);

  // Marquardt typed: 75 becomes 50, the track bar follows.
  fit.MarquardtText("75");
  EXPECT_EQ(FitData.Lambda, 50);
  EXPECT_EQ(fit.TrackBar1->value(), 17);
  fit.MarquardtText("");
  EXPECT_EQ(FitData.Lambda, 0);
  EXPECT_EQ(fit.TrackBar1->value(), -60);
  if (const char* keep = std::getenv("CRANDEL_KEEP_PICTURES")) fit.grab().save(QString(keep) + "/fit_window.png");
  std::filesystem::remove_all(root);
}

// The fit window's chart and menu: the data split by the fit range, the
// calculated curve, the tau construction through its six corners and the
// logarithmic distances; the menu's checks and what they switch.
TEST(Diffusivity_FitWindow, ChartAndMenu) {
  ui_test::App();
  CrandelBench bench;
  auto s = std::make_unique<DiffusSeries_Type>();
  s->N = 120;
  for (int k = 1; k <= s->N; ++k) {
    const auto i = static_cast<size_t>(k);
    s->time[i] = 0.25 * (k - 1);
    s->value[i] = 300 + 1.5 * (1 - std::exp(-s->time[i] / 6)) + (k % 3 - 1) * 0.002;
  }
  for (int k = 1; k <= s->N; ++k) UpdateDiffusSlope(*s, k);
  DiffusFit data;
  TFitDlg1 fit(nullptr, &data);
  ASSERT_TRUE(DiffusEvaluate(*s, data, true, 0));
  fit.ShowFitState();
  const ui::TChart& c = *fit.DBChartFit;
  ASSERT_EQ(c.SeriesCount(), 7);
  EXPECT_EQ(c.Series(0)->Count() + c.Series(5)->Count(), s->N);  // weighted + excluded
  EXPECT_EQ(c.Series(1)->Count(), s->N);
  EXPECT_EQ(c.Series(3)->VertAxis(), ui::aRightAxis);
  EXPECT_GT(c.Series(3)->Count(), s->N / 2);
  const double tau = data.P[1].Value, tx = data.P[2].Value, time0 = data.P[3].Value, t0 = data.P[4].Value;
  ASSERT_EQ(c.Series(2)->Count(), 6);
  const double corners[6][2] = {{time0, t0 + Level63 * tx}, {time0 + tau, t0 + Level63 * tx}, {time0 + tau, t0},
                                {time0, t0},                 {time0, t0 + tx},                 {s->time[120], t0 + tx}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(c.Series(2)->XValue(k), corners[k][0], 1e-9) << k;
    EXPECT_NEAR(c.Series(2)->YValue(k), corners[k][1], 1e-9) << k;
  }
  // The log distance of the calculated curve falls by 1 per tau.
  const ui::TChartSeries& lc = *c.Series(4);
  ASSERT_GT(lc.Count(), 10);
  EXPECT_NEAR((lc.YValue(10) - lc.YValue(0)) / (lc.XValue(10) - lc.XValue(0)), -1 / tau, 1e-6);

  // Menu: Fixed fit range starts unchecked, Check Out of range checked.
  for (const char* name : {"Save1", "Exit1", "miFit", "miFit1", "miCalcCalc1", "miMarqEdit1", "miHardCopy1",
                           "miFixedfitrange1", "miPlot1", "miCheckOutofrange1", "Content1", "miAbout1"})
    EXPECT_NE(ui::FindMenuItem(&fit, name), nullptr) << name;
  EXPECT_FALSE(ui::FindMenuItem(&fit, "miFixedfitrange1")->isChecked());
  EXPECT_TRUE(fit.SpinEdit2->isEnabled());
  ui::FindMenuItem(&fit, "miFixedfitrange1")->trigger();
  EXPECT_TRUE(fit.FixedFitRange);
  EXPECT_TRUE(fit.SpinEdit3->isEnabled());
  ui::FindMenuItem(&fit, "miFixedfitrange1")->trigger();
  ui::FindMenuItem(&fit, "miCheckOutofrange1")->trigger();
  EXPECT_FALSE(fit.CheckOutOfRange);
  EXPECT_FALSE(ui::FindMenuItem(&fit, "miCheckOutofrange1")->isChecked());

  // A range from point 11: ten more points excluded, drawn in red (the end
  // stays where the evaluation cut it); with "Plot"
  // the evaluation dialog's ChartSeb2 gets tau and Tx at the range's end.
  ui::FindMenuItem(&fit, "miPlot1")->trigger();
  fit.SpinEdit1->setValue(11);
  EXPECT_EQ(c.Series(5)->Count(), 10 + s->N - fit.SpinEdit2->value());
  EXPECT_EQ(c.Series(0)->Count(), fit.SpinEdit2->value() - 10);
  const std::vector<std::string> plotted = bench.View.Texts("ChartSeb2");
  ASSERT_EQ(plotted.size(), 2u);
  EXPECT_EQ(plotted[0].rfind("0 ", 0), 0u);
  EXPECT_EQ(plotted[1].rfind("1 ", 0), 0u);

  ui::FindMenuItem(&fit, "miAbout1")->trigger();
  EXPECT_EQ(bench.Prompter.Messages(),
            std::vector<std::string>{"Newton-Raphson-Marquardt\r\n===========================\r\nMaximum: \r\n"
                                     "Data: 4001\r\nParameters: 10"});
}

}  // namespace
}  // namespace crandel
