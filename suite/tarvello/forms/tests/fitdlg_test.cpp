// The peak-fit dialog headless: set-up into grid and chart, a height typed
// into the grid, the fine curves, and a screenshot after a fit.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/tarvello/fitdialog.h"
#include "suite/ui/widgets.h"
#include "suite/tarvello/forms/fitdlg1.h"
#include "suite/tarvello/forms/fitmemo.h"
#include "suite/tarvello/zoom.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/ui/qt_services.h"
#include <filesystem>
#include <fstream>
#include "suite/ui/forms.h"
#include "../../tests/tarvello_test_helpers.h"
#include "forms_fixture.h"

namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
using forms::TFitDlg1;

class FitDlgTest : public tarvello_forms_test::FormsFixture {
protected:
  // A Cu K-alpha pattern of 0.01 steps from 10 on a flat background, with the
  // given peaks (intensity, position, FWHM, alpha-2 share), and the reference
  // lines focused; the main chart zoomed to 10..xmax.
  static int StoreFitCase(int steps, double background, std::initializer_list<std::pair<double, double>> peaks,
                          double fwhm, double alpha2, const std::vector<tarvello_test::Line>& lines, double xmax) {
    std::vector<double> x, y;
    const double q = 1.54439 / 1.54056;
    for (int i = 0; i <= steps; ++i) {
      const double t = 10 + 0.01 * i;
      double v = background;
      for (auto [I, p] : peaks) {
        const double p2 = 2 * std::asin(q * std::sin(p / 2 * M_PI / 180)) * 180 / M_PI;
        v += PeakProfile(t, I, p, fwhm, 0.5, 1) + alpha2 * PeakProfile(t, I, p2, fwhm, 0.5, 1);
      }
      x.push_back(t);
      y.push_back(v);
    }
    const int s = tarvello_test::StoreXrd("obs", x, y);
    txdat& h = Tarvello.Slots.XrdSlots[s];
    h.Alpha1 = 1.54056;
    h.Alpha2 = 1.54439;
    h.Ratio = 0.5;
    tarvello_test::StorePnt("ref", lines);
    Tarvello.Slots.FocusPnt = FirstPntSlot;
    SetXRange(10, xmax);
    return s;
  }
};

TEST_F(FitDlgTest, SetUpGridChartAndEdits) {
  const int s = StoreFitCase(100, 100, {{1000.0, 10.3}, {600.0, 10.7}}, 0.05, 0.5,
                             {{10.31, 500, "p110"}, {10.69, 300, "p200"}}, 11);

  TFitDlg1& d = forms::FitDlg1();
  d.resize(1100, 600);
  ASSERT_TRUE(d.ProvedInic(s));
  CalcFit(true);
  EXPECT_EQ(d.Caption(), "TarvelloFit 260519  D:obs R:ref  2T:10.00 - 11.00");
  EXPECT_EQ(d.StringGrid1->RowCount(), 5 * 2 + 2 + 1);
  EXPECT_EQ(d.StringGrid1->Cell(2, 0), "Value");
  EXPECT_EQ(d.StringGrid1->Cell(1, 1), "I1");
  EXPECT_EQ(d.StringGrid1->Cell(1, 3), "T1") << "all intensity rows, then all position rows";
  EXPECT_EQ(d.StringGrid1->Cell(7, 3), "2");
  EXPECT_EQ(d.lbAlf2->text().toStdString(), "Alpha2/1:0.5 FWHMr:15");
  ASSERT_GE(d.DBChartFit->SeriesCount(), 5);
  EXPECT_EQ(d.DBChartFit->Series(0)->Count(), 101);
  EXPECT_EQ(d.DBChartFit->Series(1)->Count(), 4) << "two bars per peak with its twin";
  EXPECT_EQ(d.DBChartFit->Series(1)->Label(0), "p110");
  // "MP " marks the peak of the selected grid row and its twin.
  ui::FindMenuItem(d.ToolBar1, "ToolButtonZvyrazPik")->setChecked(true);
  d.ZvyrazPik(2);
  ASSERT_EQ(d.DBChartFit->Series(4)->Count(), 2);
  EXPECT_EQ(d.DBChartFit->Series(4)->Label(0), "p200");
  d.ZvyrazPik(12);
  EXPECT_EQ(d.DBChartFit->Series(4)->Count(), 0) << "a background row marks nothing";
  EXPECT_EQ(forms::FitMemoDlg().Memo1->Lines.Count(), 3);

  // A height typed into column 6 of an intensity row (eta 0.75).
  d.StringGrid1->SetCell(6, 1, "1000");
  d.StringGrid1->OnSetEditText(6, 1);
  EXPECT_NEAR(FitRecord(fkIntensity, 1).Value, 1000 / (0.25 * 0.9394372786996513 + 0.75 * 0.6366197723675814), 1e-6);

  // Fine curves: the total and, per peak, K-alpha-1 and twin.
  d.SetFineCurves(true);
  RecalcFromGrid();
  EXPECT_EQ(d.DBChartFit->SeriesCount(), 5 + 1 + 4);
  EXPECT_TRUE(ui::FindMenuItem(d.MainMenu1, "FinePeaksDiff1")->isEnabled());
  d.SetFineCurves(false);
  EXPECT_EQ(d.DBChartFit->SeriesCount(), 5);

  // "Show polynom": the two coefficients in the shared message window.
  ui::UnitPomDlg().ClearMemos();
  ui::FindMenuItem(d.MainMenu1, "ShowPolynom1")->trigger();
  EXPECT_TRUE(ui::UnitPomDlg().isVisible());
  const std::vector<std::string> lines = ui::UnitPomDlg().Memo1->Lines.All();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{FormatText("%12.8g", FitRecord(fkBackground, 1).Value),
                                      FormatText("%12.8g", FitRecord(fkBackground, 2).Value), "Show"}));
  ui::UnitPomDlg().close();

  for (int i = 0; i < 4; ++i) RunFit(9);
  d.SetFineCurves(true);
  RecalcFromGrid();
  EXPECT_NEAR(FitRecord(fkPosition, 1).Value, 10.3, 1e-3);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  if (const char* shot = std::getenv("TARVELLO_FIT_SCREENSHOT")) d.grab().save(shot);
  // "Hard Copy": the fit chart on the clipboard as SVG and PNG.
  QGuiApplication::clipboard()->clear();
  ui::FindMenuItem(d.MainMenu1, "HardCopy1")->trigger();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->data("image/svg+xml").contains("<svg"));
  QImage png;
  EXPECT_TRUE(png.loadFromData(copied->data("image/png"), "PNG"));
  d.close();
  EXPECT_EQ(d.DBChartFit->SeriesCount(), 0) << "the series are freed on close";
}

// The fit chart at the dialog's own size: lines at one angle (511 and 333 of
// a cubic cell) and alpha-2 twins beside the next line keep their labels
// apart, and the strongest point stays below the frame.
TEST_F(FitDlgTest, LabelsApartAndTheStrongestPointBelowTheFrame) {
  const int s = StoreFitCase(200, 50, {{5000.0, 10.5}, {900.0, 10.56}, {700.0, 11.2}}, 0.04, 0,
                             {{10.5, 1000, "200"}, {10.56, 200, "511"}, {10.56, 150, "333"}, {11.2, 140, "220"}}, 12);
  TFitDlg1& d = forms::FitDlg1();
  ASSERT_TRUE(d.ProvedInic(s));
  CalcFit(true);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  ui::TChart& c = *d.DBChartFit;
  c.Redraw();
  c.grab();
  const auto& marks = c.Series(1)->DrawnMarks();
  ASSERT_GE(marks.size(), 3u);
  for (size_t i = 0; i < marks.size(); ++i)
    for (size_t j = i + 1; j < marks.size(); ++j)
      EXPECT_FALSE(marks[i].Box.intersects(marks[j].Box))
          << marks[i].Text.toStdString() << " covers " << marks[j].Text.toStdString();
  const ui::TChartAxis& left = c.LeftAxis();
  const double top = c.Series(0)->MaxYValue();
  EXPECT_GE(left.CalcPosValue(top) - left.CalcPosValue(left.Maximum()), 10) << "the strongest point at the frame";
  d.close();
}

// "Fit peaks All / Diffractograms" from the menu under an answers file: the
// options dialog confirmed with its Fit All page filled, the pattern without
// peaks shown modally and ended with "Exit Macro" (the modal result Abort).
TEST_F(FitDlgTest, FitAllFromTheMenuEndsOnExitMacro) {
  namespace fs = std::filesystem;
  const fs::path dir = tarvello_test::TestFolder("tarvello_fitall_menu");
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  forms::TTarvelloForm* f = forms::CreateTarvelloForms({});
  const fs::path fixtures = fs::path(MORVELAN_SOURCE_DIR) / "suite/tarvello/tests/fixtures/fitrun";
  for (const char* name : {"s1", "flat", "s2"}) {
    const int s = OpenXrd(7, (fixtures / (std::string(name) + ".xy")).string());
    ASSERT_GT(s, 0);
    Tarvello.Slots.XrdSlots[s].Alpha1 = 1.54056;
    Tarvello.Slots.XrdSlots[s].Alpha2 = 1.54439;
  }
  tarvello_test::StorePnt("ref", {{30.0, 3000, "a1"}, {30.6, 1500, "a2"}});
  Tarvello.Slots.FocusPnt = FirstPntSlot;
  SetXRange(29.6, 31.0);
  std::ofstream((dir / "answers.txt").string())
      << "field OptionDlg1.SpinBackground 2\nmodal OptionDlg1 Ok\nmodal FitDlg1 Abort\n";
  setenv("MORVELAN_SCRIPTED_PROMPTER", (dir / "answers.txt").c_str(), 1);
  setenv("MORVELAN_SCRIPTED_PROMPTER_LOG", (dir / "answers.log").c_str(), 1);
  ASSERT_TRUE(ui::InstallUiServices());
  const bool ran = forms::RunCommand(*f, "Calculation / Fit peaks All / Diffractograms");
  unsetenv("MORVELAN_SCRIPTED_PROMPTER");
  unsetenv("MORVELAN_SCRIPTED_PROMPTER_LOG");
  ui::UninstallUiServices();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(fs::exists(dir / "s1.tarvelloit"));
  EXPECT_FALSE(fs::exists(dir / "s2.tarvelloit")) << "Exit Macro ended the run";
  EXPECT_FALSE(Tarvello.FitWork.MacroRun);
  std::ifstream log((dir / "answers.log").string());
  std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("ShowModal FitDlg1"), std::string::npos) << all;
  fs::current_path(old);
}

}  // namespace
