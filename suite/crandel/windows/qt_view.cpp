// The Qt view (qt_view.h).
#include "suite/crandel/windows/qt_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>
#include <QLabel>

#include "suite/crandel/control/channels.h"
#include "suite/crandel/instruments/odpor_dlg.h"
#include "suite/crandel/measurement/seebeck_dlg.h"
#include "suite/crandel/windows/graphs_window.h"
#include "suite/crandel/windows/measured_window.h"
#include "suite/crandel/windows/stab_window.h"
#include "suite/ui/widgets.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// The parent is matched by type, so a label sitting elsewhere fails the cast and takes its text
// directly.
void paint(QLabel* l, const std::string& text, Colour colour) {
  // A status bar's panel takes its text through the bar, which keeps the
  // whole text (it may show it shortened) and lays its row out again.
  bool inBar = false;
  if (auto* bar = dynamic_cast<ui::TStatusBar*>(l->parentWidget()))
    for (int i = 0; i < bar->PanelCount() && !inBar; ++i)
      if (bar->PanelLabel(i) == l) {
        // The bar stores the text by panel index, so writing to the label directly would leave the
        // bar's own copy stale.
        bar->SetPanelText(i, text);
        inBar = true;
      }
  if (!inBar) l->setText(ui::Q(text));
  // Colour_Keep leaves the palette as it is, so a background set by an earlier call stays.
  if (colour == Colour_Keep) return;
  // A label does not fill its own background by default, so the Window colour set below would not
  // show without this.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  // The colour is packed as 0xRRGGBB: 0xD9FFD9 gives red 217, green 255, blue 217.
  p.setColor(QPalette::Window, QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
  l->setPalette(p);
}

}  // namespace

// Finds a label by object name and paints the first match. The registered Roots are searched
// before the three named windows, so a name used twice goes to the earlier window. A name found
// nowhere is dropped silently. Entries of Roots are not tested for null, so they must be live
// windows.
void QtCrandelView::Write(const std::string& item, const std::string& text, Colour colour) {
  // Works on a copy, so the windows added below do not pile up in Roots from call to call.
  std::vector<QWidget*> roots = Roots;
  if (Stab) roots.push_back(Stab);
  if (Grafy) roots.push_back(Grafy);
  if (Kresd) roots.push_back(Kresd);
  const QString name = ui::Q(item);
  for (QWidget* root : roots)
    if (auto* l = root->findChild<QLabel*>(name)) {
      paint(l, text, colour);
      return;
    }
}

// Replaces the whole line, including the first character that SetChannelMark writes, so a mark has
// to be set after the text or be part of it.
void QtCrandelView::ShowChannelLine(int channel, const std::string& text, Colour font) {
  QLabel* l = Stab ? Stab->StabLabelOf(channel) : nullptr;
  if (!l) return;
  l->setText(ui::Q(text));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor((font >> 16) & 0xFF, (font >> 8) & 0xFF, font & 0xFF));
  l->setPalette(p);
}

// Overwrites the first character only. TFormStab::LayoutLines starts each line with a blank, which
// leaves that place free; an empty line has no such place and is skipped.
void QtCrandelView::SetChannelMark(int channel, char mark) {
  QLabel* l = Stab ? Stab->StabLabelOf(channel) : nullptr;
  if (!l || l->text().isEmpty()) return;
  QString t = l->text();
  t[0] = QChar(mark);
  l->setText(t);
}

// Setting the box from here does not emit clicked, so TFormStab::BoxClicked does not run and the
// change is not sent back to the logic.
void QtCrandelView::SetChannelBox(int channel, bool checked, bool enabled) {
  QCheckBox* box = Stab ? Stab->StabCheckBoxOf(channel) : nullptr;
  if (!box) return;
  box->setChecked(checked);
  box->setEnabled(enabled);
}

// Marks the radio button of the channel's line. Checking it in code emits no idClicked, so neither
// Program_State.StabChannel nor the chart changes here.
void QtCrandelView::SelectStabChannel(int channel) {
  if (!Stab) return;
  const int row = ChannelDefs[static_cast<size_t>(channel)].Row;
  // Rows count from 1 and RadioItems from 0: row 3 is RadioItems[2]. A row below 1 has no line,
  // hence no button.
  if (row >= 1 && row <= static_cast<int>(Stab->RadioItems.size())) Stab->RadioItems[static_cast<size_t>(row - 1)]->setChecked(true);
}

void QtCrandelView::ShowStabilityWindow() {
  if (Stab) Stab->ShowChart();
}

void QtCrandelView::TemperatureProfile(bool voltages) {
  if (Stab) Stab->ShowProfile(voltages);
}

// Graphs are numbered 1 to 6; a point for another number is dropped.
void QtCrandelView::AddGraphPoint(int graph, double x, double value) {
  if (Grafy && graph >= 1 && graph <= 6) Grafy->Graph(graph)->Series(0)->AddXY(x, value);
}

void QtCrandelView::LayoutStabWindow() {
  if (Stab) Stab->LayoutLines();
}

void QtCrandelView::ClearGraphs() {
  if (Grafy) Grafy->ClearGraphs();
}

// A missing graphs window counts as empty.
bool QtCrandelView::GraphsEmpty() { return !Grafy || Grafy->GraphsEmpty(); }

void QtCrandelView::SelectGraphQuantity(int graph, int row) {
  if (Grafy) Grafy->SelectGraphQuantity(graph, row);
}

void QtCrandelView::GraphsFill(bool on) {
  if (Grafy) Grafy->ShowFill(on);
}

void QtCrandelView::AddMeasuredPoint(int point) {
  if (Kresd) Kresd->AddMeasuredPoint(point);
}

void QtCrandelView::LayoutMeasuredWindow() {
  if (Kresd) Kresd->LayoutMeasuredWindow();
}

void QtCrandelView::ClearMeasuredData() {
  if (Kresd) Kresd->ClearMeasuredData();
}

void QtCrandelView::PrepareResultRows(int first, int rows, const std::vector<std::array<std::string, 3>>& cells) {
  if (Kresd) Kresd->PrepareResultRows(first, rows, cells);
}

// Both values are forced into a valid range: n = 12 of 10 shows 10, and of = 0 gives a maximum of
// 1.
void QtCrandelView::SegmentProgress(int n, int of) {
  if (!Stab) return;
  // A range of 0 to 0 would turn the Qt bar into its endless busy display, hence at least 1.
  Stab->GaugeSegDat->setMaximum(std::max(of, 1));
  Stab->GaugeSegDat->setValue(std::clamp(n, 0, std::max(of, 1)));
}

// A change of the tick emits toggled, which TFormStab connects to StabilityChart.FitTV, so this
// call also changes the chart's setting.
void QtCrandelView::FitTVBox(bool checked, bool enabled) {
  if (!Stab) return;
  Stab->FitTV->setChecked(checked);
  Stab->FitTV->setEnabled(enabled);
}

void QtCrandelView::GraphsPauseEnabled(bool on) {
  if (Grafy) Grafy->tbPaus->setEnabled(on);
}

void QtCrandelView::FastReadingBox(bool checked) {
  if (Seeb) Seeb->cbSebUFast->setChecked(checked);
}

void QtCrandelView::SeebeckParameters(const std::string& current, const std::string& fastCount) {
  if (!Seeb) return;
  Seeb->EditH->setText(ui::Q(current));
  Seeb->EditFastR->setText(ui::Q(fastCount));
}

void QtCrandelView::SeebeckBusy(bool busy) {
  if (!Seeb) return;
  Seeb->setAutoFillBackground(true);
  QPalette p = Seeb->palette();
  // The idle colour is read afresh from the application palette, so no earlier colour has to be
  // remembered.
  p.setColor(QPalette::Window, busy ? QColor(0xD9, 0xFF, 0xD9) : QApplication::palette().color(QPalette::Button));
  Seeb->setPalette(p);
}

void QtCrandelView::SeebeckControls(bool on) {
  if (Seeb) Seeb->EnableControls(on);
}

void QtCrandelView::OdporSource(bool open) {
  if (OdporDialog) OdporDialog->ShowSource(open);
}

void QtCrandelView::OdporControls(bool on) {
  if (OdporDialog) OdporDialog->EnableControls(on);
}

void QtCrandelView::lbProudMer(const std::string& text) {
  if (OdporDialog) OdporDialog->lbProudMer->setText(ui::Q(text));
}

void QtCrandelView::AddCalibrationPoint(double kelvin, double diodeVolt, const std::array<double, 4>& inputs) {
  if (Kresd) Kresd->AddCalibrationPoint(kelvin, diodeVolt, inputs);
}

void QtCrandelView::SampleCaption(const std::string& text) {
  if (Samp) Samp->SetCaption(text);
}

void QtCrandelView::ClearSampleMemo() {
  if (Samp) Samp->Memo1->clear();
}

void QtCrandelView::SampleMemoLine(const std::string& line) {
  if (Samp) Samp->Memo1->appendPlainText(ui::Q(line));
}

void QtCrandelView::DiffusChartClear(int chart, int series) {
  if (Seeb) Seeb->ClearChartSeries(chart, series);
}

void QtCrandelView::DiffusChartPoint(int chart, int series, double x, double y) {
  // A missing dialog and a series the dialog does not have both end as a null pointer here, and
  // the point is dropped.
  if (ui::TChartSeries* s = Seeb ? Seeb->ChartSeries(chart, series) : nullptr) s->AddXY(x, y);
}

void QtCrandelView::DiffusChartTitle(int chart, int series, const std::string& title) {
  if (ui::TChartSeries* s = Seeb ? Seeb->ChartSeries(chart, series) : nullptr) s->SetTitle(title);
}

}  // namespace crandel
