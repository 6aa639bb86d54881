// Tarvello's main window under the mouse (QTest offscreen): the caption,
// clicks on patterns and the legend with their popups, the wheel, the
// cross hair on the overlay layer, printing, the chart picture and the
// graph title.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/forms/tarvelloopt.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"
#include "suite/tarvello/zoom.h"
#include "../../tests/tarvello_test_helpers.h"
#include "forms_fixture.h"

namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
using forms::TarvelloPopup;
using forms::TTarvelloForm;
using tarvello_test::Golden;

struct Popup {
  TarvelloPopup kind;
  std::string title;
};

class TarvelloMouseTest : public tarvello_forms_test::FormsFixture {
protected:
  TTarvelloForm* f = nullptr;
  std::vector<Popup> popups;
  std::filesystem::path dir, oldDir;

  void SetUp() override {
    FormsFixture::SetUp();
    dir = tarvello_test::TestFolder("tarvello_mouse");
    oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    f = forms::CreateTarvelloForms({});
    f->FormCreate();
    f->InicGraf();
    f->OpenPopup = [this](TarvelloPopup k, const std::string& t, const QPoint&) { popups.push_back({k, t}); };
    // An observed pattern with its calculated member, a second observed
    // one and a reference, at clearly different heights.
    std::vector<double> x, obs, calc, other;
    for (int i = 0; i < 51; ++i) {
      x.push_back(10 + 0.02 * i);
      obs.push_back(1000);
      calc.push_back(500);
      other.push_back(2000);
    }
    tarvello_test::StoreXrd("obs", x, obs);
    ClearXdat();
    WorkXrd.H.Name = "calc";
    WorkXrd.H.N = static_cast<int>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      WorkXrd.X[i + 1] = x[i];
      WorkXrd.Y[i + 1] = calc[i];
    }
    JoinWorkToGroup(1);
    morvelan::tarvello::TTarvelloForm::NovaData("");
    tarvello_test::StoreXrd("other", x, other);
    Tarvello.Slots.XrdSlots[1].Alpha1 = 1.54056;
    Tarvello.Slots.XrdSlots[1].Alpha2 = 1.54439;
    tarvello_test::StorePnt("ref", {{10.5, 100, "a"}});
    f->resize(900, 600);
    f->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f));
    SetXYRange(10, 11, 0, 2500);
    morvelan::tarvello::TTarvelloForm::NastavFokusXrd(1);
    f->SyncChart();
    f->DBChart1->Redraw();
  }
  void TearDown() override {
    std::filesystem::current_path(oldDir);
    FormsFixture::TearDown();
  }
  QPoint PointOf(int series, int i) { return f->DBChart1->Series(series)->PointPos(i).toPoint(); }
};

TEST_F(TarvelloMouseTest, ClicksOnPatternsAndLegendOpenTheirPopups) {
  EXPECT_EQ(f->Caption(), Golden("program-name") + " - obs");

  // A right click on the member's line: the focus moves to its leader and
  // the calculated-curve popup opens; the click starts no panning.
  const double before = f->DBChart1->BottomAxis().Minimum();
  QTest::mouseClick(f->DBChart1, Qt::RightButton, {}, PointOf(2, 25));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].kind, TarvelloPopup::Calculated);
  EXPECT_EQ(popups[0].title, " 2-calc");
  EXPECT_EQ(f->ClickedXrd, 2);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  EXPECT_EQ(f->DBChart1->BottomAxis().Minimum(), before);

  // On the observed line the diffractogram popup, titled with the focus mark.
  QTest::mouseClick(f->DBChart1, Qt::RightButton, {}, PointOf(3, 25));
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].kind, TarvelloPopup::Diffractogram);
  EXPECT_EQ(popups[1].title, " 3>other");
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 3);

  // Legend rows: the listed slots in order (the member is not listed).
  f->LegendClick(0, Qt::RightButton, 0, 0);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);
  EXPECT_EQ(popups.back().kind, TarvelloPopup::Diffractogram);
  f->LegendClick(2, Qt::RightButton, 0, 0);
  EXPECT_EQ(f->ClickedPnt, FirstPntSlot);
  EXPECT_EQ(popups.back().kind, TarvelloPopup::Reference);
  EXPECT_EQ(popups.back().title, " 1>ref");
  const size_t count = popups.size();
  f->LegendClick(1, Qt::LeftButton, 0, 0);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 3);
  EXPECT_EQ(popups.size(), count) << "the left button opens no popup";
}

// A rectangle dragged towards the upper left zooms out to everything drawn:
// the strongest point keeps the room of a whole view below the top frame.
TEST_F(TarvelloMouseTest, ZoomOutLeavesRoomAboveTheStrongestPeak) {
  ui::TChart& c = *f->DBChart1;
  const QPoint from = c.ChartRect().center();
  QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(&c, from - QPoint(60, 60));
  QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, from - QPoint(60, 60));
  const double lo = Tarvello.Zoom.LeftMin, hi = Tarvello.Zoom.LeftMax;
  EXPECT_LE(lo, 100);
  EXPECT_NEAR(hi, AboveTheTop(lo, 2000), 1e-9 * hi);
  EXPECT_GT(hi, 2000 + 0.04 * (2000 - lo));
  c.Redraw();
  const int top = c.ChartRect().top(), strongest = PointOf(3, 25).y();
  EXPECT_GE(strongest - top, 0.04 * c.ChartRect().height()) << "the peak at " << strongest << ", the frame at " << top;
}

TEST_F(TarvelloMouseTest, WheelMovesTheFocusOverTheLegendElseShifts) {
  ui::TChart& c = *f->DBChart1;
  // The legend's top in per cent of the chart height, shown in the message panel.
  Tarvello.Ops.PlaceLegend();
  const int top = c.ChartRect().top(), h = c.height();
  EXPECT_EQ(f->StatusBarMouse->PanelText(10),
            " " + std::to_string((100 * top + h - 1) / h) + "=100*" + std::to_string(top) + "/" + std::to_string(h) + " ");
  ASSERT_TRUE(c.LegendVisible());
  const QPoint legend = c.legend->outerRect().center();
  bool handled = false;
  c.OnMouseWheel(-120, 0, legend.x(), legend.y(), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 3) << "the member is skipped";
  c.OnMouseWheel(-120, 0, legend.x(), legend.y(), handled);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 3) << "the last listed stays";
  c.OnMouseWheel(120, 0, legend.x(), legend.y(), handled);
  EXPECT_EQ(Tarvello.Slots.FocusXrd, 1);

  SetXRange(10.2, 10.6);
  const QPoint plot = c.ChartRect().center();
  c.OnMouseWheel(-120, 0, plot.x(), plot.y(), handled);
  EXPECT_NEAR(Tarvello.Zoom.BottomMin, 10.24, 1e-9);
  EXPECT_NEAR(Tarvello.Zoom.BottomMax, 10.64, 1e-9);
  c.OnMouseWheel(120, 0, plot.x(), plot.y(), handled);
  EXPECT_NEAR(Tarvello.Zoom.BottomMin, 10.2, 1e-9);
}

TEST_F(TarvelloMouseTest, CrossHairLivesOnTheOverlayLayer) {
  ui::TChart& c = *f->DBChart1;
  Tarvello.Settings.CrossHair = true;
  Tarvello.Settings.CrossHairKAlpha2 = true;
  Tarvello.Settings.AxisTextColor = 0x0000FF;  // red lines
  // The diffractograms' name marks as well (drawn with the series).
  Tarvello.Zoom.NameMarksOn = true;
  ShowXrdNameMarks();
  f->SyncChart();
  ASSERT_TRUE(c.Series(1)->Marks().Visible);
  const int named = Tarvello.Zoom.NameMarkIndex[1];
  ASSERT_GE(named, 0);
  EXPECT_EQ(c.Series(1)->Label(named), "obs");
  EXPECT_EQ(c.Series(1)->Marks().ArrowLength, Tarvello.Settings.DifLabelPosY);
  c.Redraw();
  const QImage plain = c.grab().toImage();
  const QRect r = c.ChartRect();
  const QPoint at(r.left() + r.width() / 3, r.top() + r.height() / 3);
  c.OnMouseMove(0, at.x(), at.y());
  EXPECT_EQ(Tarvello.Zoom.CrossHairX, at.x());
  ASSERT_EQ(f->View().Overlay.size(), 3u) << "two lines and the K-alpha-2 mark";
  const int mark = f->View().Overlay[2].From.x();
  EXPECT_GT(mark, at.x()) << "the same d-spacing lies at a higher angle for K-alpha-2";
  EXPECT_EQ(f->StatusBarMouse->PanelText(5).substr(0, 4), " 2T:");

  const QImage crossed = c.grab().toImage();
  EXPECT_EQ(crossed.pixelColor(at.x(), r.top() + 5), QColor(255, 0, 0));
  EXPECT_EQ(crossed.pixelColor(r.right() - 5, at.y()), QColor(255, 0, 0));
  // Away from the lines nothing changed: the series were not drawn again.
  const QRect away(at.x() + 3, at.y() + 3, mark - at.x() - 6, r.bottom() - at.y() - 6);
  EXPECT_EQ(crossed.copy(away), plain.copy(away));
  if (std::getenv("TARVELLO_SCREENSHOT")) crossed.save(std::getenv("TARVELLO_SCREENSHOT"));

  // Outside the plot the cross hair goes; a full redraw forgets it too.
  c.OnMouseMove(0, r.left() - 5, at.y());
  EXPECT_EQ(Tarvello.Zoom.CrossHairX, -1);
  EXPECT_TRUE(f->View().Overlay.empty());
  EXPECT_EQ(c.grab().toImage().copy(r), plain.copy(r));
  c.OnMouseMove(0, at.x(), at.y());
  c.Redraw();
  EXPECT_EQ(Tarvello.Zoom.CrossHairX, -1);
  EXPECT_TRUE(f->View().Overlay.empty());

  // "XL" up: the name marks go.
  ClearXrdMarks();
  f->SyncChart();
  EXPECT_FALSE(c.Series(1)->Marks().Visible);

  // The peak mark takes the marked pattern's colour and its arrow length.
  ShowPeakMark(FirstPntSlot, 0);
  f->SyncChart();
  ui::TChartSeries& peak = *c.Series(MarkSeries);
  EXPECT_TRUE(peak.Active());
  EXPECT_EQ(peak.Marks().ArrowLength, Tarvello.Slots.Series[MarkSeries].MarkArrowLength);
  EXPECT_GT(peak.Marks().ArrowLength, 0);
  EXPECT_EQ(peak.Marks().ArrowColor, Tarvello.Slots.Series[FirstPntSlot].Color);
  EXPECT_EQ(peak.Label(0).rfind("ref [", 0), 0u) << peak.Label(0);
  EXPECT_NE(peak.Label(0).find("]\r2T=10.500 I=100 d[A]="), std::string::npos) << peak.Label(0);
}

TEST_F(TarvelloMouseTest, OptionsMouseReadAndVerticalScrollReachTheChart) {
  ui::TChart& c = *f->DBChart1;
  forms::TOptionDlg1& d = forms::CreateOptionDlg1();
  QAction* mr = f->findChild<QAction*>("ToggleMR");
  ASSERT_NE(mr, nullptr);
  const QRect r = c.ChartRect();
  const QPoint from(r.left() + r.width() / 2, r.top() + r.height() / 4), to = from + QPoint(-60, 80);
  struct Case {
    bool mouseRead, verticalScroll;
  };
  SetKeepIntensityMin(false);  // else the intensity minimum stays put whatever the drag
  for (const Case& k : {Case{true, false}, Case{false, true}}) {
    SetXYRange(10, 11, 0, 2500);
    f->SyncChart();
    HidePeakMark();
    d.Nastav();
    d.CBMouseRead->setChecked(k.mouseRead);
    d.CBVerticalScroll->setChecked(k.verticalScroll);
    d.Precti();
    EXPECT_EQ(mr->isChecked(), k.mouseRead) << "the tool button follows the dialog";
    // Hovering over a point of the focused pattern marks it only with mouse read on.
    const QPoint on = PointOf(1, 25);
    c.OnMouseMove(0, on.x(), on.y());
    EXPECT_EQ(Tarvello.Nav.MarkerSlot, k.mouseRead ? 1 : -1) << k.mouseRead;
    // A right-button drag over the empty plot moves the intensity axis only
    // with vertical scrolling on.
    const double left = c.LeftAxis().Minimum(), bottom = c.BottomAxis().Minimum();
    QTest::mousePress(&c, Qt::RightButton, {}, from);
    QTest::mouseMove(&c, to);
    QTest::mouseRelease(&c, Qt::RightButton, {}, to);
    EXPECT_NE(c.BottomAxis().Minimum(), bottom);
    EXPECT_EQ(c.LeftAxis().Minimum() != left, k.verticalScroll) << k.verticalScroll;
  }
}

TEST_F(TarvelloMouseTest, PrintingPicturesAndGraphTitle) {
  ScriptedPrompter p;
  PrompterScope scope(p);
  // Cancelled print dialog: nothing printed.
  f->Tisk();
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].kind, "Print");
  EXPECT_EQ(f->StatusBarMouse->PanelText(10).find("Sent to printer"), std::string::npos);

  // "Print Setup...": the chosen printer is where the next print starts;
  // nothing is printed.
  p.printers.push_back({true, "Lab printer"});
  ASSERT_TRUE(forms::RunCommand(*f, "File / Print Setup..."));
  EXPECT_EQ(f->StatusBarMouse->PanelText(10).find("Sent to printer"), std::string::npos);
  p.printers.push_back({false, ""});
  f->Tisk();
  EXPECT_EQ(p.calls.back().kind, "Print");
  EXPECT_EQ(p.calls.back().text, "Lab printer");
  forms::SetUpPrinterName.clear();

  const std::string pdf = (dir / "printed.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  f->TiskNa(printer, "PDF");
  EXPECT_EQ(f->StatusBarMouse->PanelText(10), " Sent to printer: PDF Res:-50 ");
  EXPECT_FALSE(f->DBChart1->FootVisible());
  ASSERT_TRUE(FileExists(pdf));
  QProcess text;
  text.start("pdftotext", {QString::fromStdString(pdf), "-"});
  if (!text.waitForFinished(10000) || text.exitCode() != 0) {
    if (std::getenv("CI")) FAIL() << "pdftotext (poppler-utils, scripts/deps/suite-tarvello.txt) did not run";
    GTEST_SKIP() << "pdftotext (poppler-utils) not available";
  }
  // The PDF text comes back with typographic ligatures (a folder name with
  // "ff" in it reads as U+FB00): fold them back before looking for the path.
  const std::string words =
      QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).toStdString();
  EXPECT_NE(words.find("Res:-50 [" + dir.string() + "]"), std::string::npos) << words;
  EXPECT_NE(words.find(Golden("program-name")), std::string::npos);

  // The chart as SVG, PNG and BMP: the filter forces the extension.
  for (int index : {1, 2, 3}) {
    FileDialogResult res;
    res.files = {(dir / "chart.xyz").string()};
    res.filterIndex = index;
    p.files.push_back({true, res});
    f->SaveChartPicture();
    const char* ext = index == 1 ? ".svg" : index == 2 ? ".png" : ".bmp";
    const std::string file = (dir / (std::string("chart") + ext)).string();
    EXPECT_EQ(p.calls.back().request.title, "Save Graph to File");
    EXPECT_EQ(p.calls.back().request.fileName, "obs");
    EXPECT_EQ(f->StatusBarMouse->PanelText(10), " Hardcopy saved in " + file + " ");
    QImage back(QString::fromStdString(file));
    EXPECT_FALSE(back.isNull()) << file;
    // Into a folder that is not there: named with the reason, nothing made.
    ClearMessages();
    res.files = {(dir / "gone" / "chart.xyz").string()};
    p.files.push_back({true, res});
    f->SaveChartPicture();
    const std::string lost = (dir / "gone" / (std::string("chart") + ext)).string();
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Cannot write " + lost + ": its folder " +
                                                          (dir / "gone").string() + " does not exist"});
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
  }
  ClearMessages();
  // Printed to a PDF file the print dialog names: the file reads back as a
  // PDF; a folder that is not there is named and nothing is left.
  p.printers.push_back({true, (dir / "dialog.pdf").string()});
  f->Tisk();
  {
    std::ifstream in(dir / "dialog.pdf", std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
  }
  p.printers.push_back({true, (dir / "gone" / "dialog.pdf").string()});
  f->Tisk();
  ASSERT_FALSE(p.Messages().empty());
  EXPECT_NE(p.Messages().back().find((dir / "gone" / "dialog.pdf").string()), std::string::npos) << p.Messages().back();
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // "Hard Copy": the chart with its foot line to the clipboard as SVG and
  // PNG; the foot line is hidden again afterwards.
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(forms::RunCommand(*f, "Tools / Hard Copy"));
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  const QString svg = QString::fromUtf8(copied->data("image/svg+xml"));
  EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
  EXPECT_TRUE(svg.contains(QString::fromStdString(Golden("program-name")))) << "the foot line is in the picture";
  QImage png;
  EXPECT_TRUE(png.loadFromData(copied->data("image/png"), "PNG"));
  EXPECT_GT(png.width(), 100);
  EXPECT_FALSE(f->DBChart1->FootVisible());

  // Graph title: shown, saved beside the focused name; empty hides it.
  p.inputs.push_back({true, "Quartz, 300 K"});
  f->GraphTitle();
  EXPECT_EQ(Tarvello.ChartTitle, std::vector<std::string>{"Quartz, 300 K"});
  EXPECT_EQ(f->DBChart1->TitleText(), "Quartz, 300 K");
  EXPECT_TRUE(f->DBChart1->TitleVisible());
  f->SaveGraphTitle();
  std::ifstream in(dir / "obs.xtitle", std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), "obs\r\nQuartz, 300 K\r\n");
  p.inputs.push_back({true, ""});
  f->GraphTitle();
  EXPECT_FALSE(f->DBChart1->TitleVisible());
  p.inputs.push_back({false, "ignored"});
  f->GraphTitle();
  EXPECT_FALSE(f->DBChart1->TitleVisible());
}

}  // namespace
