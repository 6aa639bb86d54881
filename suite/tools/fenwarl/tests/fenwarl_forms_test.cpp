// Fenwarl's main window headless: the first paint with and without a
// command line, the band colours, the crossing automation, the Info text
// and a screenshot of the band plot with labels.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/tools/fenwarl/fenwarl_forms.h"
#include "fenwarl_test_folder.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

using namespace fenwarl;
namespace fs = std::filesystem;

class FenwarlFormsTest : public fenwarl_test::FolderTest {
protected:
  void SetUp() override {
    ui_test::App();
    FolderTest::SetUp();
  }
  // 13 bands inside the window over 10 k-points, labels at k-points 1, 5, 10.
  std::string ThirteenBands() {
    std::ofstream f(dir / "case.spaghetti_ene");
    for (int b = 1; b <= 13; ++b) {
      f << "  bandindex:  " << b << "\n";
      for (int k = 1; k <= 10; ++k) f << "0 0 0 " << 0.05 * k << " " << -0.9 + 0.15 * b + 0.01 * k * (b % 3) << "\n";
    }
    std::ofstream(dir / "case.klist_band") << "GAMMA    0 0 0 10 2.0\n a\n a\n a\nX       10 0 0 20 2.0\n a\n a\n a\n a\n"
                                              "LAMBDA   5 5 5 10 2.0\nEND\n";
    return (dir / "case.spaghetti_ene").string();
  }
  std::unique_ptr<TForm1> Start(const std::vector<std::string>& args) {
    auto f = std::make_unique<TForm1>(args);
    f->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->FirstPaintDone(); }, 10000)) << "the window was never painted";
    QTest::qWait(30);
    return f;
  }
};

TEST_F(FenwarlFormsTest, WithoutArgumentsNothingIsReadAndAddPointStaysHidden) {
  ui::QChartuDlg().Item("UserItem")->setVisible(false);
  auto f = Start({});
  EXPECT_EQ(f->EditEmin->text().toStdString(), "-1");
  EXPECT_EQ(f->EditEmax->text().toStdString(), "3");
  EXPECT_EQ(f->EditEfShift->text().toStdString(), "0");
  EXPECT_FALSE(ui::QChartuDlg().Item("UserItem")->isVisible());
  EXPECT_FALSE(f->state.Loaded);
  EXPECT_EQ(f->Caption(), "Fenwarl V260414");
}

TEST_F(FenwarlFormsTest, ThirteenBandsTakeTheColourCycle) {
  auto f = Start({ThirteenBands(), "-2", "3"});
  ASSERT_TRUE(f->state.Loaded);
  EXPECT_EQ(f->state.Emin, -2);
  ASSERT_EQ(f->state.BandCount, 13);
  EXPECT_TRUE(ui::QChartuDlg().Item("UserItem")->isVisible());
  ui::TChart* c = f->Chart1;
  // series s holds row 13 - s: rows 13 and 1 black, rows 12..2 red .. purple
  EXPECT_EQ(c->Series(0)->Color(), 0x000000u);
  EXPECT_EQ(c->Series(0)->Title(), "band13");
  EXPECT_EQ(c->Series(1)->Color(), 0x0000FFu);
  EXPECT_EQ(c->Series(11)->Color(), 0x800080u);
  EXPECT_EQ(c->Series(12)->Color(), 0x000000u);
  EXPECT_EQ(c->Series(12)->Title(), "band1");
  EXPECT_EQ(f->ListBox1->count(), 3);
  // A click on a point evaluates m* there.
  c->Redraw();
  QPoint p = c->Series(6)->PointPos(4).toPoint();
  QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, p);
  ASSERT_EQ(f->Memo1->Lines.Count(), 1);
  EXPECT_EQ(f->Memo1->Lines[0].substr(0, 8), "[ 1] m*=");
  // A screenshot to look at once (FENWARL_SCREENSHOT names a file to keep).
  const char* keep = std::getenv("FENWARL_SCREENSHOT");
  std::string out = keep ? std::string(keep) : (dir / "bands.png").string();
  EXPECT_TRUE(c->SaveToPng(out, 800, 500));
}

// A start on a band file alone (no character, no label file) asks nothing,
// names the missing files in the status bar and shows the energy window
// Emin..Emax on a labelled energy axis; the two boxes "p" sit in the output
// and the graph frames.
TEST_F(FenwarlFormsTest, ABandFileAloneStartsQuietlyOnItsEnergyWindow) {
  std::ofstream(dir / "free.spaghetti_ene") << "  bandindex:  1\n0 0 0 0 0.2\n0 0 0 0.1 0.4\n0 0 0 0.2 1.1\n";
  auto f = Start({(dir / "free.spaghetti_ene").string(), "-0.5", "2"});
  ASSERT_TRUE(f->state.Loaded);
  EXPECT_TRUE(prompter.Messages().empty());
  EXPECT_EQ(f->StatusBar1->PanelText(6), " not found: free.outputsp, free.klist_band ");
  ui::TChartAxis& e = f->Chart1->LeftAxis();
  EXPECT_FALSE(e.Automatic());
  EXPECT_EQ(e.Minimum(), -0.5);
  EXPECT_EQ(e.Maximum(), 2);
  EXPECT_EQ(e.Title(), "E (eV)");
  EXPECT_EQ(f->Chart1->BottomAxis().Title(), "k (1/\u00C5)");
  // Undoing a zoom returns to the window.
  ui::SetAxisMinMax(e, 0.3, 0.6);
  f->Chart1->OnUndoZoom();
  EXPECT_EQ(e.Minimum(), -0.5);
  EXPECT_EQ(e.Maximum(), 2);
  auto frame = [](QWidget* w) { return qobject_cast<QGroupBox*>(w->parentWidget())->title().toStdString(); };
  EXPECT_EQ(frame(f->cbDebugParab), "Output control");
  EXPECT_EQ(frame(f->cbSerParab), "Graph control");
}

TEST_F(FenwarlFormsTest, CrossExitWritesTheBandsAndClosesOrStaysOpenOnFailure) {
  std::string file = ThirteenBands();
  auto f = Start({file, "-bandcrossexit"});
  QTest::qWait(30);
  EXPECT_TRUE(f->ClosedByCommandLine);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->state.Panels[1], "Saved bands-cross: 13");
  EXPECT_TRUE(fs::exists(dir / "case.bands"));
  EXPECT_TRUE(f->PanelBandCross->isHidden() == false || !f->isVisible());

  auto g = Start({(dir / "missing.spaghetti_ene").string(), "-bandcrossexit"});
  EXPECT_TRUE(g->isVisible());
  EXPECT_FALSE(g->ClosedByCommandLine);
  EXPECT_TRUE(g->btnExit->isEnabled());
  EXPECT_FALSE(g->btnRead->isEnabled());
  // A good file opened next gives back every control of the tool panel.
  g->state.BandFile = file;
  g->ReadFile(false);
  ASSERT_TRUE(g->state.Loaded);
  for (QWidget* w : std::initializer_list<QWidget*>{g->btnRead, g->EditEmin, g->cbSerParab, g->seMstarNk})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(FenwarlFormsTest, ReadWithABadEminDoesNothing) {
  auto f = Start({ThirteenBands()});
  ASSERT_EQ(f->state.BandCount, 13);
  f->EditEmin->setText("abc");
  f->EditEmax->setText("0");
  f->Read();
  EXPECT_EQ(f->state.Emin, 0);
  EXPECT_EQ(f->state.Emax, 3);  // not parsed
  EXPECT_EQ(f->state.BandCount, 13);
}

TEST(FenwarlInfo, InfoTextNamesTheFiles) {
  Fenwarl f;
  std::string expected = testfiles::ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/info.txt");
  expected.pop_back();  // the last line has no line break
  std::string got = f.InfoText();
  for (size_t p = got.find("\r\n"); p != std::string::npos; p = got.find("\r\n", p + 1)) got.replace(p, 2, "\n");
  EXPECT_EQ(got, expected);
}

}  // namespace
