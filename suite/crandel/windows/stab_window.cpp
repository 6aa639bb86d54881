// The reading/stability window (stab_window.h).
#include "suite/crandel/windows/stab_window.h"

#include <QFont>
#include <QHBoxLayout>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/ui/qchartu.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Component names of the channel labels and boxes ("" where none).
const char* const Label_Names[Reading_Channels] = {
    "LabelReg1", "LabelReg2", "LabelRegOP", "LabelTabs", "LabelMagH", "LabelTdn", "LabelTup", "LabelTheat",
    "LabelTsink", "LabelVNano", "LabelVdelt", "LabelTdelt", "LabelSeb", "LabelVup", "LabelVdn", "LabelVheat",
    "LabelVsink", "", "LabelV1", "LabelV2", "LabelV3", "LabelV4", "LabelSebV1", "LabelVsum", "LabelTsamp"};
// Indexed by channel number, like Label_Names, so both lists must keep the channel order and have
// Reading_Channels entries. A missing entry would be a null pointer, which the constructor
// dereferences.
const char* const Box_Names[Reading_Channels] = {
    "cbReg1", "cbReg2", "", "cbTabs", "cbMagH", "cbTdn", "cbTup", "cbTheat", "cbTsink", "cbVNano", "cbVdelt", "", "",
    "cbVup", "cbVdn", "cbVheat", "cbVsink", "", "cbV1", "cbV2", "cbV3", "cbV4", "", "", ""};

// The line sizes at 96 pixels per inch; a larger screen scale (Program_State.ScreenScale,
// set by the main window) multiplies them.
int scaled(int pixels) {
  // A scale of 1 or less leaves the sizes alone; 1.5 turns the line height of 16 into 24.
  const double f = Program_State.ScreenScale;
  return f > 1 ? static_cast<int>(std::lround(pixels * f)) : pixels;
}
int line_height() { return scaled(16); }
int label_left() { return scaled(26); }
int box_left() { return scaled(6); }
// Rows count from 1, so row 1 starts at 18 and row 3 at 50 when unscaled. The height is rounded
// before it is multiplied, which keeps the rows evenly spaced.
int line_top(int k) { return line_height() * k + scaled(2); }

// The columns are aligned with blanks, so the header and the lines need the same fixed-pitch font;
// the style hint asks for another one where Consolas is absent.
QFont line_font() {
  QFont f("Consolas", 8);
  f.setStyleHint(QFont::Monospace);
  return f;
}

}  // namespace

// Creates every channel's label and box once, hidden; LayoutLines then decides which of them show
// and where. It runs last because it needs Lines, RadioGroup and the channel widgets.
TFormStab::TFormStab(QWidget* parent) : ui::TForm(parent, "FormStab") {
  SetCaption(" READING");
  lbStabHead = new QLabel("  MCX N=X              Actual  Average (sdave;avesd;slope)   .", this);
  lbStabHead->setObjectName("lbStabHead");
  lbStabHead->setFont(line_font());
  Layout()->addWidget(lbStabHead);
  auto* row = new QHBoxLayout;
  Layout()->addLayout(row);
  Lines = new QWidget(this);
  Lines->setObjectName("Lines");
  // The children of Lines are placed by coordinates, not by a layout, so the space has to be
  // reserved explicitly.
  Lines->setMinimumSize(520, line_top(17));
  row->addWidget(Lines);
  RadioGroup = new QButtonGroup(this);
  for (int c = 0; c < Reading_Channels; ++c) {
    // A channel without a name keeps the null pointer of the empty array, which StabLabelOf hands
    // out as "none".
    if (*Label_Names[c]) {
      labels_[static_cast<size_t>(c)] = new QLabel(Lines);
      labels_[static_cast<size_t>(c)]->setObjectName(Label_Names[c]);
      labels_[static_cast<size_t>(c)]->setFont(line_font());
      labels_[static_cast<size_t>(c)]->setAutoFillBackground(true);
      labels_[static_cast<size_t>(c)]->hide();
    }
    if (*Box_Names[c]) {
      auto* box = new QCheckBox(Lines);
      box->setObjectName(Box_Names[c]);
      box->hide();
      boxes_[static_cast<size_t>(c)] = box;
      // Connected to clicked rather than toggled, so only the user's action reaches BoxClicked,
      // not the setChecked calls of LayoutLines and the view.
      connect(box, &QCheckBox::clicked, this, [this, c] { BoxClicked(c); });
    }
  }
  auto* charts = new QVBoxLayout;
  row->addLayout(charts);
  ChartStab = new ui::TChart(this, "ChartStab");
  ChartStab->setMinimumSize(320, 200);
  // The order fixes the series numbers 0 to 5, which ShowChart fills by position.
  for (const char* name : {"Smer", "Save12", "Savexm", "Sslim", "Sdave", "Swei"}) {
    const int k = ChartStab->AddSeries(ui::skLine, false);
    ChartStab->Series(k)->SetTitle(name);
  }
  ui::SeriesPointerStyle(ChartStab, 0, 1);
  charts->addWidget(ChartStab);
  chgt = new ui::TChart(this, "chgt");
  chgt->setMinimumSize(320, 120);
  // ShowProfile picks these by number: 0 and 1 for temperatures, 2 and 3 for voltages.
  for (const char* name : {"temp", "lintemp", "volt", "linvolt"}) {
    const int k = chgt->AddSeries(ui::skLine, false);
    chgt->Series(k)->SetTitle(name);
  }
  charts->addWidget(chgt);
  auto label = [this, charts](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    charts->addWidget(l);
    return l;
  };
  LabelStab = label("LabelStab");
  LabelWSP = label("LabelWSP");
  LabelSetpRamp = label("LabelSetpRamp");
  LabelPID = label("LabelPID");
  lbRS = label("lbRS");
  FitTV = new QCheckBox(ui::Q(morvelan::FormatText("Fit(%d)", Fit_Count)), this);
  FitTV->setObjectName("FitTV");
  BoxA = new QCheckBox("A", this);
  BoxA->setObjectName("BoxA");
  charts->addWidget(FitTV);
  charts->addWidget(BoxA);
  GaugeSegDat = new QProgressBar(this);
  GaugeSegDat->setObjectName("GaugeSegDat");
  GaugeSegDat->setRange(0, 1);
  GaugeSegDat->setValue(0);
  charts->addWidget(GaugeSegDat);
  // Connected to toggled, so a tick set by code reaches StabilityChart as well.
  connect(BoxA, &QCheckBox::toggled, this, [](bool on) { StabilityChart.BoxA = on; });
  connect(FitTV, &QCheckBox::toggled, this, [](bool on) { StabilityChart.FitTV = on; });
  connect(RadioGroup, &QButtonGroup::idClicked, this, [this](int id) { StabChannelFromRadio(id); });
  // A double click on either chart opens the chart menu for ChartStab.
  for (ui::TChart* chart : {ChartStab, chgt})
    chart->OnDblClick = [this, chart](int x, int y) {
      ui::ActiveChart = ChartStab;
      // The position is relative to the chart that was clicked, so that chart converts it, even
      // though the menu acts on ChartStab.
      const QPoint at = chart->mapToGlobal(QPoint(x, y));
      ui::ChartPopup(at.x(), at.y());
    };
  StopReadingOnEscape(this);
  LayoutLines();
}

QLabel* TFormStab::StabLabelOf(int channel) const {
  return channel >= 0 && channel < Reading_Channels ? labels_[static_cast<size_t>(channel)] : nullptr;
}

QCheckBox* TFormStab::StabCheckBoxOf(int channel) const {
  return channel >= 0 && channel < Reading_Channels ? boxes_[static_cast<size_t>(channel)] : nullptr;
}

// Lays the lines out from the current ChannelDefs and ChannelBoxes and can be repeated whenever
// these change. Labels and boxes are only moved, shown or hidden, while the radio buttons are made
// anew and start unchecked. Each line's text goes back to its blank form, so readings shown before
// are lost.
void TFormStab::LayoutLines() {
  for (QRadioButton* r : RadioItems) {
    RadioGroup->removeButton(r);
    // Deleted at once, so a pointer to an old button must not be kept across a layout.
    delete r;
  }
  RadioItems.clear();
  int lines = 0;
  for (int c = 0; c < Reading_Channels; ++c) {
    // A row below 1 means the channel has no line in this layout.
    const int k = ChannelDefs[static_cast<size_t>(c)].Row;
    if (QCheckBox* box = StabCheckBoxOf(c)) {
      box->setVisible(k >= 1);
      if (k >= 1) box->move(box_left(), line_top(k));
      box->setChecked(ChannelBoxes.Checked[static_cast<size_t>(c)]);
      box->setEnabled(ChannelBoxes.Enabled[static_cast<size_t>(c)]);
    }
    QLabel* l = StabLabelOf(c);
    if (!l) continue;
    l->setVisible(k >= 1);
    if (k < 1) continue;
    l->move(label_left(), line_top(k));
    l->resize(scaled(480), line_height());
    QPalette p = l->palette();
    // White marks a channel whose Stab flag is set, grey the others.
    p.setColor(QPalette::Window, ChannelDefs[static_cast<size_t>(c)].Stab ? QColor(255, 255, 255) : QColor(240, 240, 240));
    l->setPalette(p);
    // The result is " -  X " followed by the channel's name.
    l->setText(ui::Q(morvelan::FormatText(" %1s %2s %s", "-", "X", ChannelDefs[static_cast<size_t>(c)].Name)));
    // This is the highest row, not the number of channels: rows 1, 2 and 5 give five radio
    // buttons.
    lines = std::max(lines, k);
  }
  for (int k = 0; k < lines; ++k) {
    auto* r = new QRadioButton(Lines);
    r->setObjectName(QString("Radio%1").arg(k));
    r->move(label_left() + scaled(486), line_top(k + 1));
    // A child added to a window already on the screen stays hidden until it is shown explicitly.
    r->show();
    // The button's id is its row less one; StabChannelFromRadio adds the one back.
    RadioGroup->addButton(r, k);
    RadioItems.push_back(r);
  }
  // Leaves room below the last line: with 17 lines, unscaled, that line ends at 290 and the height
  // is 292.
  Lines->setMinimumHeight(line_top(lines + 1) + 2);
}

// Turns a button id back into the channel on that row. If several channels share the row, the last
// one wins; if none has it, StabChannel keeps its value, and the chart is shown either way.
void TFormStab::StabChannelFromRadio(int item) {
  int chosen = -1;
  for (int c = 0; c < Reading_Channels; ++c)
    if (ChannelDefs[static_cast<size_t>(c)].Row == item + 1) chosen = c;
  if (chosen >= 0) Program_State.StabChannel = chosen;
  ShowStabilityWindow();
}

// Redraws from scratch: each series is cleared and refilled from StabilityChart, so repeated calls
// do not double the points.
void TFormStab::ShowChart() {
  const StabilityChart_Type& d = StabilityChart;
  // Must list the data in the order in which the constructor added the series.
  const std::vector<std::pair<double, double>>* series[6] = {&d.Smer, &d.Save12, &d.Savexm, &d.Sslim, &d.Sdave, &d.Swei};
  for (int k = 0; k < 6; ++k) {
    ui::TChartSeries* s = ChartStab->Series(k);
    s->Clear();
    for (const auto& [x, y] : *series[k]) s->AddXY(x, y);
  }
  ChartStab->BottomAxis().SetTitle(d.AxisTitle);
}

// Both kinds are drawn from the same CycleState vectors, so the flag has to match what they hold
// at the time. The other kind's pair of series is left as it was.
void TFormStab::ShowProfile(bool voltages) {
  ui::TChartSeries* points = chgt->Series(voltages ? 2 : 0);
  ui::TChartSeries* line = chgt->Series(voltages ? 3 : 1);
  points->Clear();
  line->Clear();
  for (const auto& [x, y] : CycleState.ProfilePoints) points->AddXY(x, y);
  for (const auto& [x, y] : CycleState.ProfileLine) line->AddXY(x, y);
}

void TFormStab::BoxClicked(int channel) {
  QCheckBox* box = StabCheckBoxOf(channel);
  if (!box) return;
  // The box has already changed when clicked arrives, so isChecked gives the new state.
  SetChannelBox(channel, box->isChecked() ? 1 : 0, -1);
  // Outside a run of an LT cell the thermocouple channels follow Tabs.
  if (channel == Ch_Tabs && !Program_State.MeasurementOn && Program_State.CellType <= Cell_LT_SSE) {
    // The condition above relies on the order of the cell-type numbers: a type numbered after
    // Cell_LT_SSE is not treated as an LT cell here.
    const bool on = box->isChecked();
    for (int c : {Ch_Tup, Ch_Tdown, Ch_Theat}) SetChannelBox(c, on ? -1 : 0, on ? 1 : 0);
  }
}

}  // namespace crandel
