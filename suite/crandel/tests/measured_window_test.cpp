// The measured-data and sample windows headless: point colours, the four
// charts and the table, the temperature window with "Both" and "reset", the
// axis memory per quantity, clicks on rebuilt charts, the diode-calibration
// points and the sample text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>

#include "suite/common/pascal_format.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/tests/bench.h"
#include "suite/crandel/windows/measured_points.h"
#include "suite/crandel/windows/measured_window.h"
#include "suite/crandel/windows/qt_view.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

// A Seebeck-form point n at a temperature into the table and the window.
void add_point(TFormKresd& form, int n, double kelvin, double seebeck = 10, double resistivity = 2) {
  MeasuredRow r;
  r.Point = n;
  r.Tset = kelvin;
  r.Tab_low = kelvin - 0.5, r.Tabs = kelvin, r.Tres = kelvin, r.S = seebeck, r.Resistivity = resistivity;
  r.L = 1.5, r.Lraw = 1.7, r.D = 0.8, r.Cv = 1.9, r.Hmean = 0.25 * n;
  MeasuredData.Rows.push_back(r);
  form.AddMeasuredPoint(n);
}

TEST(Measured_Window, PointColoursFollowTheTemperatureScale) {
  struct Case {
    double kelvin;
    int cell, colour;
  } cases[] = {{4, Cell_LT_Bulk, 1},   {300, Cell_LT_Bulk, 60}, {300, Cell_HT_Bulk, 1}, {900, Cell_HT_Bulk, 60},
               {152, Cell_LT_Film, 30}, {0, Cell_LT_SSE, 1},   {1e6, Cell_LT_Bulk, 60}, {605, Cell_HT_Bulk, 31}};
  for (const Case& c : cases) EXPECT_EQ(PointColorNumber(c.kelvin, c.cell), c.colour) << c.kelvin << " " << c.cell;
  EXPECT_EQ(PointColors[0], 0xFF0000u);   // blue (0xBBGGRR) at the cold end
  EXPECT_EQ(PointColors[59], 0x0000FFu);  // red at the warm end

  ui_test::App();
  for (auto [cell, cold, warm] : {std::tuple{"", 4.0, 300.0}, std::tuple{"-MeasCell_HTSebBulk", 300.0, 900.0}}) {
    CrandelBench bench(std::string(cell).empty() ? std::vector<std::string>{} : std::vector<std::string>{cell});
    TFormKresd form;
    add_point(form, 1, cold);
    add_point(form, 2, warm);
    for (int k : {1, 3}) {
      EXPECT_EQ(form.PointColorOf(form.Chart(k), Ms_Seb, 0), 1) << cell << k;
      EXPECT_EQ(form.PointColorOf(form.Chart(k), Ms_Seb, 1), 60) << cell << k;
    }
  }
}

TEST(Measured_Window, PointsTableAndFieldCharts) {
  ui_test::App();
  CrandelBench bench;
  TFormKresd form;
  add_point(form, 0, 120);  // a point numbered 0: the temperature charts only
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(form.Chart(k)->Series(Ms_Seb)->Count(), k == 1 || k == 3 ? 1 : 0) << "Chart" << k;
  add_point(form, 1, 150, -12.5, 3.25);
  EXPECT_EQ(form.Chart(2)->Series(Ms_Seb)->Count(), 1);
  EXPECT_DOUBLE_EQ(form.Chart(2)->Series(Ms_Seb)->XValue(0), 0.25);  // the point's field
  EXPECT_DOUBLE_EQ(form.Chart(1)->Series(Ms_Res)->YValue(1), 3.25);
  const std::vector<std::string> want = {"1", "150.00", "149.50", "150.00", "3.25", "150.00", "-12.5000", "1.5000",
                                         "0.8000", "0.2500"};
  EXPECT_EQ(form.Grid1->RowTexts(1), want);
  EXPECT_EQ(form.Grid1->Row(), 1);
  EXPECT_EQ(form.Grid1->Cell(0, 0), "Dat");  // point 0 leaves the title row alone
  EXPECT_EQ(form.Caption(), " Measured 0 of 0");
  // No activation energy: no Ea point; "Thc_Raw" shows only with "Thc".
  EXPECT_EQ(form.Chart(3)->Series(Ms_Ea)->Count(), 0);
  EXPECT_FALSE(form.Chart(1)->Series(Ms_ThcRaw)->Active());
  form.ChooseQuantity(Ms_Thc);
  EXPECT_TRUE(form.Chart(1)->Series(Ms_ThcRaw)->Active());
  EXPECT_TRUE(form.Chart(2)->Series(Ms_ThcRaw)->Active());
  EXPECT_EQ(form.Chart(1)->TitleText(), "Thermal conductivity [W K-1 m-1] vs. Temp.(K)");
  form.ChooseQuantity(Ms_Dif);
  EXPECT_FALSE(form.Chart(1)->Series(Ms_ThcRaw)->Active());
  EXPECT_FALSE(form.Chart(1)->Series(Ms_Thc)->Active());
  EXPECT_TRUE(form.Chart(1)->Series(Ms_Dif)->Active());
  EXPECT_EQ(form.Chart(2)->TitleText(), "Diffusivity [mm2 s-1] vs. Field(T)");
  // The highlight takes the shown quantity's point of the copy.
  form.HighlightPoint(1);
  ASSERT_EQ(form.Chart(1)->Series(Ms_Zvyrazni)->Count(), 1);
  EXPECT_DOUBLE_EQ(form.Chart(1)->Series(Ms_Zvyrazni)->YValue(0), 0.8);
  form.ClearMeasuredData();
  EXPECT_EQ(form.Caption(), " Measured data ");
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(form.Chart(k)->Series(Ms_Seb)->Count(), 0);
}

TEST(Measured_Window, TemperatureWindowBothAndReset) {
  ui_test::App();
  CrandelBench bench;
  TFormKresd form;
  EXPECT_EQ(form.SpinFrom->Value(), 0);
  EXPECT_EQ(form.SpinTo->Value(), static_cast<int>(Settings.Measurement_temperature_Maximum));
  EXPECT_FALSE(form.MeasuredTRange.On);
  form.SpinFrom->SetValue(100);
  form.SpinTo->SetValue(200);
  EXPECT_TRUE(form.MeasuredTRange.On);
  add_point(form, 1, 150);
  add_point(form, 2, 250);
  add_point(form, 3, 180);
  EXPECT_EQ(form.Chart(1)->Series(Ms_Seb)->Count(), 2);
  EXPECT_EQ(form.Chart(2)->Series(Ms_Seb)->Count(), 2);
  EXPECT_EQ(form.Chart(3)->Series(Ms_Seb)->Count(), 3);
  EXPECT_EQ(form.Chart(4)->Series(Ms_Seb)->Count(), 3);
  // Clicking the second shown point selects the row of the point it shows
  // (point 3), not the row of its place in the rebuilt series.
  form.SpinTo->SetValue(205);
  ASSERT_EQ(form.Chart(1)->Series(Ms_Seb)->Count(), 2);
  form.ClickChartPoint(form.Chart(1), Ms_Seb, 1);
  EXPECT_EQ(form.Grid1->Row(), 3);
  EXPECT_DOUBLE_EQ(form.Chart(1)->Series(Ms_Zvyrazni)->XValue(0), 180);
  // "reset": every point shown.
  form.ButtonReset->click();
  EXPECT_FALSE(form.MeasuredTRange.On);
  EXPECT_EQ(form.Chart(1)->Series(Ms_Seb)->Count(), 3);
  EXPECT_EQ(form.Chart(2)->Series(Ms_Seb)->Count(), 3);
  // "Both": "from" 100 -> 120 moves "to" 200 -> 220.
  form.SpinTo->SetValue(200);
  form.CheckBoth->setChecked(true);
  form.SpinFrom->SetValue(120);
  EXPECT_EQ(form.MeasuredTRange.From, 120);
  EXPECT_EQ(form.MeasuredTRange.To, 220);
  EXPECT_EQ(form.SpinTo->Value(), 220);
  EXPECT_EQ(form.Chart(1)->Series(Ms_Seb)->Count(), 2);  // 150 and 180 K
  // A value outside the bounds is not taken: the bound stands in, the box warns.
  form.CheckBoth->setChecked(false);
  form.SpinTo->SetText("9999");
  EXPECT_TRUE(form.SpinTo->Warning());
  EXPECT_EQ(form.MeasuredTRange.To, form.SpinTo->MaxValue());
}

TEST(Measured_Window, EachQuantityKeepsItsAxis) {
  ui_test::App();
  CrandelBench bench;
  TFormKresd form;
  form.resize(600, 500);
  add_point(form, 1, 150, 20, 5);
  add_point(form, 2, 160, 30, 7);
  ui::TChartAxis& left = form.Chart(1)->LeftAxis();
  EXPECT_TRUE(left.Automatic());
  ui::SetAxisMinMax(left, -50, 80);
  form.ChooseQuantity(Ms_Res);
  EXPECT_EQ(form.MeasuredQuantity, Ms_Res);
  EXPECT_DOUBLE_EQ(left.Minimum(), 0);
  EXPECT_FALSE(left.AutomaticMinimum());
  EXPECT_TRUE(left.AutomaticMaximum());
  EXPECT_GE(left.Maximum(), 7);  // follows the data
  EXPECT_EQ(form.Chart(1)->TitleText(), "Resistivity [mOhm cm] vs. Temp.(K)");
  form.ChooseQuantity(Ms_Seb);
  EXPECT_FALSE(left.Automatic());
  EXPECT_DOUBLE_EQ(left.Minimum(), -50);
  EXPECT_DOUBLE_EQ(left.Maximum(), 80);
  EXPECT_DOUBLE_EQ(form.Chart(2)->LeftAxis().Minimum(), -50);
  // The radio group "M" shows the field chart.
  form.RadioM->setChecked(true);
  EXPECT_FALSE(form.Chart(1)->isVisibleTo(&form));
  EXPECT_TRUE(form.Chart(2)->isVisibleTo(&form));
}

TEST(Measured_Window, LayoutCalibrationPointsAndSampleText) {
  ui_test::App();
  CrandelBench bench;
  TFormKresd form;
  TFormSamp samp;
  QtCrandelView view;
  view.Kresd = &form;
  view.Samp = &samp;
  SetView(&view);
  form.resize(800, 600);
  form.Client->resize(800, 600);
  form.LayoutMeasuredWindow();
  const int table_h = static_cast<int>(std::lround((form.Grid1->DefaultRowHeight() + 1) * 5.3));
  EXPECT_EQ(form.Grid1->height(), table_h);
  EXPECT_EQ(form.Grid1->width() + form.GroupRange->width() + form.RadioGroup1->width(), 800);
  EXPECT_EQ(form.Chart(1)->y(), table_h + 2);
  EXPECT_EQ(form.Chart(1)->height(), 600 - table_h - 3);
  // A diode-calibration record: its point and row in the window.
  CrandelState& st = bench.State();
  ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
  st.DiodeCalibrationOn = true;
  Readings[Ch_Treg].LastValue = 77.25;
  std::string text;
  ASSERT_TRUE(WriteLake336Log(text));
  ASSERT_EQ(form.Chart(1)->Series(0)->Count(), 1);
  EXPECT_DOUBLE_EQ(form.Chart(1)->Series(0)->XValue(0), 77.25);
  EXPECT_EQ(form.Chart(1)->Series(4)->Count(), 1);
  EXPECT_EQ(form.Chart(3)->Series(0)->Count(), 0);
  EXPECT_EQ(form.Grid1->Cell(0, 1), "1");
  EXPECT_EQ(form.Grid1->Cell(1, 1), "77.25");
  EXPECT_EQ(form.Grid1->Cell(4, 1), morvelan::FormatText("%5.3f", ResistivityResult.Voltage));
  EXPECT_EQ(form.Grid1->Cell(5, 1), morvelan::FormatText("%5.3f", Lake336Log.Sensor[0]));
  // The sample window shows the sample information.
  st.Sample.Sample_ID = "S12";
  st.Sample.Header = "Bi2Te3 bar";
  st.Sample.DataFile = "/data/S12.txt";
  ShowSampleWindow(true);
  EXPECT_EQ(samp.Caption(), " /data/S12.txt");
  EXPECT_EQ(samp.Memo1->toPlainText().split('\n').first().toStdString(), "[S12]Bi2Te3 bar");
  EXPECT_TRUE(samp.Memo1->isReadOnly());
  // Esc in either window while reading stops the reading.
  st.ReadingOn = true;
  int key = Qt::Key_Escape;
  samp.OnKeyDown(key, 0);
  EXPECT_FALSE(st.ReadingOn);
  SetView(&bench.View);
}

// The range and radio groups beside the table keep every control at its
// least size, in a tall window and in the short ones the arrangements of
// an 800 x 600 or a 1280 x 1024 screen give it (the table was cut to 2.3
// rows there and the range controls, stacked, to a few pixels each).
TEST(Measured_Window, RangeAndRadioControlsKeepTheirLeastSizes) {
  ui_test::App();
  CrandelBench bench;
  TFormKresd form;
  form.show();
  for (const QSize client : {QSize(800, 600), QSize(842, 245), QSize(640, 150), QSize(500, 60)}) {
    SCOPED_TRACE(std::to_string(client.width()) + "x" + std::to_string(client.height()));
    form.resize(client);
    form.Client->resize(client);
    form.LayoutMeasuredWindow();
    QApplication::processEvents();
    for (QGroupBox* group : {form.GroupRange, form.RadioGroup1}) {
      EXPECT_EQ(group->height(), form.Grid1->height());
      for (QWidget* c : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!c->isVisible()) continue;
        SCOPED_TRACE(c->objectName().toStdString());
        const QSize least = c->minimumSizeHint().expandedTo(c->minimumSize());
        EXPECT_GE(c->height(), least.height());
        EXPECT_GE(c->width(), least.width());
        EXPECT_TRUE(group->rect().contains(c->geometry()));
      }
    }
    EXPECT_EQ(form.Chart(1)->y(), form.Grid1->height() + 2);
  }
}

}  // namespace
}  // namespace crandel
