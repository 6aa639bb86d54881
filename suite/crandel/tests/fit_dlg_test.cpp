// The fit window headless: the "Show Fit" caption of the evaluation dialog,
// the panels of a fit run, a grid cell that is not a number, and "Open" of
// a ".diffus" file through a scripted prompter.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/fit_dlg.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/tests/bench.h"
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

}  // namespace
}  // namespace crandel
