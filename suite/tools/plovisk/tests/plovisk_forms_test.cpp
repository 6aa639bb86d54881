// Plovisk's windows headless: the file window's clicks with and without
// Shift, sorting the list view, browsing with keys, the legend check boxes,
// clicked points, the command line at the first paint, print to PDF and a
// screenshot of two curves.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/tools/plovisk/plovisk_forms.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/text_check.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

using namespace plovisk;
namespace fs = std::filesystem;

class PloviskFormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    morvelan::ClearMessages();
    dir = fs::temp_directory_path() / ("plovisk_forms_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt") << "x y\n1 10\n2 20\n3 15\n";
    std::ofstream(dir / "b.txt") << "1 5\n2 7\n3 9\n4 3\n";
    std::ofstream(dir / "C.dat") << "1 1\n2 2\n";
  }
  void TearDown() override {
    DestroyPloviskForms();
    fs::remove_all(dir);
    morvelan::ClearMessages();
  }
  TForm1* Make(const std::vector<std::string>& args = {}) {
    TForm1* f = CreatePloviskForms(args);
    f->resize(1200, 900);
    f->FormF->SetFolder(dir.string());
    return f;
  }
  // a.txt, then b.txt added as the new series 0; the legend shown.
  void TwoCurvesWithLegend(TForm1* f) {
    f->OpenFile((dir / "a.txt").string(), false);
    f->state.SetAddMode(true);
    f->OpenFile((dir / "b.txt").string(), false);
    f->ToolButton9->click();
  }
  static void ClickRow(QTreeWidget* view, int row, Qt::KeyboardModifiers mods) {
    QRect r = view->visualItemRect(view->topLevelItem(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, r.center());
  }
  static int RowOf(QTreeWidget* view, const std::string& name) {
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (view->topLevelItem(i)->text(0).toStdString() == name) return i;
    return -1;
  }
  fs::path dir;
};

TEST_F(PloviskFormsTest, ShiftClickAddsACurveAndAPlainClickReplacesSeriesZero) {
  TForm1* f = Make();
  f->show();
  QTreeWidget* view = f->FormF->ListView1;
  ASSERT_EQ(view->topLevelItemCount(), 3);
  ClickRow(view, RowOf(view, "a.txt"), Qt::NoModifier);
  ASSERT_EQ(f->state.series.size(), 1u);
  EXPECT_EQ(f->state.series[0].title, "a.txt X:1 Y:2 YL");
  ClickRow(view, RowOf(view, "b.txt"), Qt::ShiftModifier);
  ASSERT_EQ(f->state.series.size(), 2u);
  EXPECT_EQ(f->state.series[0].title, "b.txt X:1 Y:2 YL");
  EXPECT_EQ(f->state.series[1].title, "a.txt X:1 Y:2 YL");
  EXPECT_EQ(f->FormG->Chart1->SeriesCount(), 2);
  EXPECT_EQ(f->FormT->ListBoxCesty->count(), 2);
  ClickRow(view, RowOf(view, "C.dat"), Qt::NoModifier);
  ASSERT_EQ(f->state.series.size(), 2u);
  EXPECT_EQ(f->state.series[0].title, "C.dat X:1 Y:2 YL");
  EXPECT_EQ(f->FormG->Chart1->Series(0)->Count(), 2);
  // The text window shows the file: tables, columns named by the header.
  EXPECT_EQ(f->FormT->StringGrid1->Cell(2, 2), "2");
  ClickRow(view, RowOf(view, "a.txt"), Qt::NoModifier);
  EXPECT_EQ(f->FormT->ListBoxY->item(1)->text().toStdString(), "2 y");
  EXPECT_EQ(f->FormT->ListBoxY->currentRow(), 1);
}

TEST_F(PloviskFormsTest, ColumnClickedTwiceSortsDescendingAndKeysBrowse) {
  TForm1* f = Make();
  f->show();
  QTreeWidget* view = f->FormF->ListView1;
  EXPECT_EQ(view->topLevelItem(0)->text(0).toStdString(), "a.txt");
  view->header()->sectionClicked(0);
  EXPECT_EQ(f->FormF->SortKey(), -1);
  EXPECT_EQ(view->topLevelItem(0)->text(0).toStdString(), "C.dat");
  view->header()->sectionClicked(1);  // by type: dat before txt
  EXPECT_EQ(view->topLevelItem(0)->text(1).toStdString(), "dat");
  view->header()->sectionClicked(1);
  EXPECT_EQ(view->topLevelItem(0)->text(1).toStdString(), "txt");
  // Down arrow: each file opens on key release.
  view->setFocus();
  view->setCurrentItem(view->topLevelItem(0));
  QTest::keyClick(view, Qt::Key_Down);
  std::string second = view->currentItem()->text(0).toStdString();
  EXPECT_EQ(f->state.series[0].title.substr(0, second.size()), second);
  EXPECT_EQ(f->state.panels[4], "[UP] DN:0 UP:1");
}

TEST_F(PloviskFormsTest, LegendCheckBoxHidesASeriesAndClickedPointIsShown) {
  TForm1* f = Make();
  f->show();
  TwoCurvesWithLegend(f);  // legend on
  ui::TChart* chart = f->FormG->Chart1;
  chart->Redraw();
  int row = -1;
  for (int r = 0; r < chart->legend->itemCount(); ++r)
    if (chart->LegendSeries(r) == 1) row = r;
  ASSERT_GE(row, 0);
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->legend->item(row)->outerRect().center());
  EXPECT_FALSE(chart->Series(1)->Active());
  EXPECT_FALSE(f->state.series[1].visible);
  // A click on a point of series 0 marks it and selects its table row.
  f->ToolButton9->click();  // legend off: it is drawn over the plot
  chart->Redraw();
  QPoint p = chart->Series(0)->PointPos(1).toPoint();  // inside the plot, away from its edges
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_EQ(f->state.series[0].title, "> b.txt X:1 Y:2 YL");
  EXPECT_EQ(f->FormG->Caption(), "> b.txt X:1 Y:2 YL [1]: X=      2 Y=      7");
  EXPECT_EQ(f->FormT->StringGrid1->Row(), 2);
}

TEST_F(PloviskFormsTest, CommandLineRunsAtTheFirstPaintAndExportsWithoutOverwriting) {
  std::ofstream(dir / "set.plovisk") << "a.txt X:1 Y:2\nb.txt X:1 Y:2 YR C:3\n";
  std::string list = (dir / "set.plovisk").string();
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  TForm1* f = Make({"-sep|", list, "-saveXYYY"});
  f->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->FirstPaintDone(); }, 10000));
  ASSERT_EQ(f->state.series.size(), 2u);
  EXPECT_EQ(f->state.series[1].axis, RightAxis);
  EXPECT_TRUE(f->state.options.separatorChecked[2]);
  EXPECT_TRUE(fs::exists(dir / "set.dat"));
  EXPECT_EQ(f->Caption(), "Plovisk V260226 - " + list);
  EXPECT_EQ(f->FormF->Folder(), dir.string());
  EXPECT_TRUE(f->PrintToPdf((dir / "chart.pdf").string()));
  EXPECT_GT(fs::file_size(dir / "chart.pdf"), 1000u);
  f->PrintResolution = 100;  // laid out like the window, enlarged to the page
  EXPECT_TRUE(f->PrintToPdf((dir / "chart100.pdf").string()));
  EXPECT_GT(fs::file_size(dir / "chart100.pdf"), 1000u);
  f->MenuHardCopy();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->hasImage() || m->hasFormat("image/png"));
  EXPECT_TRUE(m->hasFormat("image/svg+xml"));
}

// File > Print to the PDF file the print dialog answers writes that file
// (it read back as nothing when Qt's dialog printed to a file: the answer
// lost the file); a folder that cannot be written is named with the reason,
// and the file the user had is kept.
TEST_F(PloviskFormsTest, PrintToAFileWritesItOrSaysWhy) {
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  TForm1* f = Make();
  f->OpenFile((dir / "a.txt").string(), false);
  QAction* print = f->findChild<QAction*>("Print1");
  ASSERT_NE(print, nullptr);
  const std::string pdf = (dir / "printed.pdf").string(), missing = (dir / "no-such-folder" / "x.pdf").string();
  prompter.printers = {{true, pdf}, {true, missing}};
  print->trigger();
  std::ifstream in(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  EXPECT_TRUE(prompter.Messages().empty());
  print->trigger();
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0], "Cannot print to " + missing + ": No such file or directory");
  EXPECT_FALSE(fs::exists(missing));
  // Nothing beside the printed file is left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".pdf" || e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(files, 1);
}

// File > Save, Data > Save XY XY ... and Save X YYY... write the files the
// save dialog answers, and each reads back: the list file as the same
// curves, the tables as their columns. A target that cannot be written is
// named with the reason in the message box.
TEST_F(PloviskFormsTest, EverySaveCommandWritesAFileThatReadsBack) {
  morvelan::ScriptedPrompter prompter;
  morvelan::PrompterScope scope(prompter);
  TForm1* f = Make();
  TwoCurvesWithLegend(f);
  const std::string list = (dir / "saved.plovisk").string(), pairs = (dir / "pairs.dat").string(),
                    columns = (dir / "columns.dat").string(), missing = (dir / "gone" / "x.dat").string();
  auto answer = [&](const std::string& file) {
    morvelan::FileDialogResult r;
    r.files = {file};
    prompter.files.push_back({true, r});
  };
  auto run = [&](const char* action, const std::string& file) {
    answer(file);
    QAction* a = f->findChild<QAction*>(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  };
  run("Save1", list);
  run("SaveXYXY1", pairs);
  run("SaveXYYY1", columns);
  EXPECT_TRUE(prompter.Messages().empty());
  // The list holds the highest series first and its first line becomes
  // series 0 again, so the curves come back in the other order.
  Plovisk listed;
  ASSERT_EQ(listed.ReadListFile(list, dir.string()), 2);
  ASSERT_EQ(listed.series.size(), 2u);
  EXPECT_EQ(listed.series[0].title, "a.txt X:1 Y:2 YL");
  EXPECT_EQ(listed.series[0].points.size(), 3u);
  EXPECT_EQ(listed.series[1].title, "b.txt X:1 Y:2 YL");
  EXPECT_EQ(listed.series[1].points.size(), 4u);
  // b (series 0) has 4 points, a 3: the pairs' third and fourth columns
  // are a's; X YYY gives a's values in its third column. The table's last
  // row, b's fourth point beside a's blanks, is narrower than the others
  // and the reader keeps only rows of the table's width.
  struct Column {
    std::string file;
    int x, y;
    std::vector<double> values;
  };
  for (const Column& c : {Column{pairs, 1, 2, {5, 7, 9}}, Column{pairs, 3, 4, {10, 20, 15}},
                          Column{columns, 1, 3, {10, 20, 15}}}) {
    Plovisk back;
    back.xColumn = c.x;
    back.yColumn = c.y;
    back.currentFile = c.file;
    ASSERT_TRUE(back.ZobrazSoubor(false, 0, 1, 0, 1)) << c.file;
    std::vector<double> ys;
    for (const PlotPoint& q : back.series[0].points) ys.push_back(q.y);
    EXPECT_EQ(ys, c.values) << c.file << " " << c.y;
  }
  run("SaveXYXY1", missing);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0], "Cannot write " + missing + ": No such file or directory");
}

// A fit zoomed into: the left axis keeps labelled steps for the range
// shown, and the reflection ticks keep their height on screen (they grew
// into tall bars with the zoom).
TEST_F(PloviskFormsTest, ZoomedFitKeepsItsLeftLabelsAndTickHeight) {
  std::ostringstream prf;
  prf << "fit  CELL: 1 1 1 90 90 90\n  1     41   1.54051   1.54051   0.00000   0.00000   0.00000    0\n"
         "     2     0     0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  for (int i = 0; i <= 40; ++i) {
    const double x = 20 + 0.5 * i, peak = 1000 * std::exp(-(x - 30) * (x - 30));
    prf << x << "\t" << 50 + peak << "\t" << 48 + peak << "\t" << -250 << "\t" << 0 << "\n";
  }
  prf << "     30.0000\t        \t        \t        \t        \t       0\t(  1  1  1)\t  1  8 :  1\n"
         "     35.0000\t        \t        \t        \t        \t       0\t(  2  0  0)\t  2  6 :  1\n";
  std::ofstream(dir / "fit.prf") << prf.str();
  TForm1* f = Make();
  f->show();
  f->OpenFile((dir / "fit.prf").string(), false);
  QApplication::processEvents();
  ui::TChart* c = f->FormG->Chart1;
  ASSERT_EQ(c->SeriesCount(), 4);
  ui::TChartAxis& left = c->LeftAxis();
  // A tick's height as a part of the plot's height (the window may lay
  // the chart out anew meanwhile).
  auto tickPixels = [&] {
    ui::TChartSeries* t = c->Series(3);
    return std::abs(left.CalcPosValue(t->YValue(0)) - left.CalcPosValue(t->YValue(1))) / c->ChartRect().height();
  };
  // The labelled ticks the left axis draws inside its range.
  auto labelledSteps = [&] {
    c->Redraw();
    int n = 0;
    for (double t : left.Axis()->tickVector()) n += t >= left.Minimum() && t <= left.Maximum();
    return n;
  };
  const double before = tickPixels();
  EXPECT_GT(before, 0.005);
  EXPECT_GE(labelledSteps(), 2);
  // Zoom onto the foot of the peak: a fortieth of the height.
  const QRect plot = c->ChartRect();
  c->ZoomRect(QRect(plot.left() + plot.width() / 4, plot.bottom() - plot.height() / 40, plot.width() / 2,
                    plot.height() / 40));
  QApplication::processEvents();
  EXPECT_LT(left.Maximum() - left.Minimum(), 60);
  EXPECT_GE(labelledSteps(), 2) << left.Minimum() << " " << left.Maximum() << " " << left.Increment();
  EXPECT_NEAR(tickPixels(), before, before * 0.05);
  // The status line's range of the zoomed axis: its ends with no more
  // decimals than its step (they read as the mouse let go, 13 decimals).
  {
    const std::string range = f->state.panels[7];
    auto decimals = [&](const std::string& key) {
      const size_t at = range.find(key);
      EXPECT_NE(at, std::string::npos) << range;
      const std::string v = range.substr(at + key.size(), range.find(' ', at) - at - key.size());
      const size_t dot = v.find('.');
      return dot == std::string::npos ? 0 : static_cast<int>(v.size() - dot - 1);
    };
    EXPECT_LE(decimals("Min="), decimals("Inc=")) << range;
    EXPECT_LE(decimals("Max="), decimals("Inc=")) << range;
  }
  // The undo (a drag to the left does it and tells the window).
  c->UndoZoomAll();
  c->OnUndoZoom();
  QApplication::processEvents();
  EXPECT_NEAR(tickPixels(), before, before * 0.05);
  // Zoomed again, then another file opened in its place: it is shown
  // whole (the zoom kept squashed it).
  c->ZoomRect(QRect(plot.left(), plot.bottom() - plot.height() / 40, plot.width(), plot.height() / 40));
  std::ofstream(dir / "tall.txt") << "1 100\n2 5000\n3 20000\n";
  f->OpenFile((dir / "tall.txt").string(), false);
  QApplication::processEvents();
  EXPECT_TRUE(left.Automatic());
  EXPECT_GE(left.Maximum(), 20000);
}

// A clicked curve's mark ("> ") stays on the screen and stays out of the
// picture Hard Copy gives: the legend names the curve as it is named.
TEST_F(PloviskFormsTest, HardCopyNamesTheCurvesWithoutTheClickMark) {
  TForm1* f = Make();
  f->show();
  TwoCurvesWithLegend(f);
  f->SeriesClicked(0, 1);
  ui::TChart* chart = f->FormG->Chart1;
  ASSERT_EQ(chart->Series(0)->Title(), "> b.txt X:1 Y:2 YL");
  f->MenuHardCopy();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(m, nullptr);
  const QByteArray svg = m->data("image/svg+xml");
  EXPECT_TRUE(svg.contains("b.txt X:1 Y:2 YL"));
  EXPECT_FALSE(svg.contains("&gt; b.txt")) << "the mark reached the picture";
  EXPECT_EQ(chart->Series(0)->Title(), "> b.txt X:1 Y:2 YL");
}

// After the arrangement the child windows follow the frame's size (the
// start's maximising ends later under a window manager: a third of the
// window stayed grey), until the user takes one of them by its frame.
TEST_F(PloviskFormsTest, ChildWindowsFollowTheFrameUntilOneIsTaken) {
  TForm1* f = Make();
  f->show();
  QApplication::processEvents();  // the first paint's start-up arranges (maximised)
  f->showNormal();
  f->ArrangeWindows(false);
  f->resize(1500, 1000);
  QApplication::processEvents();
  const int width = f->MdiArea->viewport()->width();
  EXPECT_EQ(f->SubG->geometry().right() + 1, width - 12);
  // Inside the frame also on Qt's 800-px offscreen screen (it was kept
  // 900 px wide and ran past the frame's right edge).
  EXPECT_EQ(f->SubT->width(), width - 12);
  // The user takes the graph window by its title and puts it elsewhere.
  QTest::mousePress(f->SubG, Qt::LeftButton, Qt::NoModifier, QPoint(f->SubG->width() / 2, 4));
  QTest::mouseRelease(f->SubG, Qt::LeftButton, Qt::NoModifier, QPoint(f->SubG->width() / 2, 4));
  const QRect taken(300, 200, 500, 400);
  f->SubG->setGeometry(taken);
  f->resize(1300, 900);
  QApplication::processEvents();
  EXPECT_EQ(f->SubG->geometry(), taken);
}

// On an 800 x 600 screen the three windows lie inside the frame, none
// below its own content's least size (the file window was laid narrower
// than its content, which the frame then cut, label and all; the graph
// window ran past the frame's right edge; the graph and file windows were
// laid 200 px high with 300 px of content, whose lower part the frame hid:
// the chart's axis and the file lists), the file and graph windows side by
// side, and no text of the file window cut. Frames of the heights an
// 800 x 600 screen leaves under the window managers' bars and less.
TEST_F(PloviskFormsTest, WindowsFitAnEightHundredPixelScreen) {
  TForm1* f = Make({(dir / "a.txt").string()});
  f->show();
  QApplication::processEvents();
  for (const QSize size : {QSize(800, 560), QSize(800, 540), QSize(790, 520), QSize(800, 500)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    f->showNormal();
    f->resize(size);
    QApplication::processEvents();
    f->ArrangeWindows(false);
    QApplication::processEvents();
    const QRect frame = f->MdiArea->viewport()->rect();
    for (QMdiSubWindow* w : {f->SubT, f->SubF, f->SubG}) {
      SCOPED_TRACE(w->widget()->objectName().toStdString());
      EXPECT_TRUE(frame.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " "
                                                 << w->width() << "x" << w->height() << " in " << frame.width()
                                                 << "x" << frame.height();
      EXPECT_GE(w->width(), w->minimumSizeHint().width());
      EXPECT_GE(w->height(), w->minimumSizeHint().height());
      // The content fills its window (a content larger than its window is cut).
      EXPECT_LE(w->widget()->width(), w->contentsRect().width());
      EXPECT_LE(w->widget()->height(), w->contentsRect().height());
      EXPECT_GE(w->widget()->height(), w->widget()->minimumSizeHint().height());
    }
    EXPECT_LE(f->SubF->geometry().right(), f->SubG->geometry().left());
    EXPECT_LE(f->SubT->geometry().bottom(), f->SubF->geometry().top());
    for (const ui::TextFinding& t : ui::FindCutTexts(f->FormF))
      ADD_FAILURE() << t.kind << " " << t.widget << " \"" << t.text << "\" needs " << t.need << ", has " << t.room;
  }
  // Where the frame holds them the windows keep their designed least heights.
  f->resize(1200, 900);
  QApplication::processEvents();
  f->ArrangeWindows(false);
  EXPECT_EQ(f->FormT->minimumHeight(), Text_Least_Height);
  EXPECT_EQ(f->FormG->minimumHeight(), Lower_Least_Height);
  EXPECT_GE(f->SubG->contentsRect().height(), Lower_Least_Height);
}

// Data > Derivation: Cancel leaves the curves as they are; OK derives.
TEST_F(PloviskFormsTest, DerivationCancelCancels) {
  std::ofstream(dir / "seven.txt") << "1 1\n2 4\n3 9\n4 16\n5 25\n6 36\n7 49\n";
  TForm1* f = Make();
  f->OpenFile((dir / "seven.txt").string(), false);
  const size_t curves = f->state.series.size();
  ui::TInCisloDlg& d = ui::InCisloDlg();
  QTimer::singleShot(0, &d, [&d] { d.CancelButton->click(); });
  f->MenuDerivation();
  EXPECT_EQ(f->state.series.size(), curves);
  QTimer::singleShot(0, &d, [&d] { d.OKButton->click(); });
  f->MenuDerivation();
  ASSERT_EQ(f->state.series.size(), curves + 1);
  // The dialog names the series its number chooses, whole.
  std::vector<std::string> named;
  QTimer::singleShot(0, &d, [&d, &named] {
    named.push_back(ui::S(d.Label1->text()));
    d.SpinEdit1->SetValue(1);
    named.push_back(ui::S(d.Label1->text()));
    QApplication::processEvents();
    for (const ui::TextFinding& t : ui::FindCutTexts(&d))
      if (t.kind == "cut") ADD_FAILURE() << t.widget << " \"" << t.text << "\" needs " << t.need << ", has " << t.room;
    d.CancelButton->click();
  });
  f->MenuDerivation();
  EXPECT_EQ(named, (std::vector<std::string>{"Series 0: " + f->state.series[0].title,
                                             "Series 1: " + f->state.series[1].title}));
  EXPECT_NE(f->state.series[1].title, "") << "a series with a name";
}

TEST_F(PloviskFormsTest, ScreenshotOfTwoCurvesWithPoints) {
  TForm1* f = Make();
  f->show();
  TwoCurvesWithLegend(f);
  ui::TChart* chart = f->FormG->Chart1;
  EXPECT_TRUE(chart->Series(0)->Pointer().Visible);
  EXPECT_EQ(chart->Series(0)->Pointer().Style, ui::psDiagCross);
  // PLOVISK_SCREENSHOT names a file to keep for looking at.
  const char* env = std::getenv("PLOVISK_SCREENSHOT");
  std::string out = env ? std::string(env) : (dir / "two_curves.png").string();
  ASSERT_TRUE(chart->SaveToPng(out, 640, 400));
  QImage img(QString::fromStdString(out));
  ASSERT_FALSE(img.isNull());
  // Both curve colours appear: black (series 0's slot) and red ($0000FF, series 1's).
  bool red = false, dark = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) red = true;
      if (c.red() < 40 && c.green() < 40 && c.blue() < 40) dark = true;
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(dark);
}

}  // namespace
