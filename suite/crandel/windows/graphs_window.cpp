// The reading-graphs window (graphs_window.h).
#include "suite/crandel/windows/graphs_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <algorithm>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace crandel {

namespace {

std::string row_name(int row) {
  return row >= 0 && row < Channel_Rows ? ChannelDefs[static_cast<size_t>(row)].Name : std::string();
}

}  // namespace

// The charts and their series are made before the handlers that use them are connected.
// ApplyGraphPoints and ClearGraphs come last because both go through series 0 of all six graphs.
TFormGrafy::TFormGrafy(QWidget* parent) : ui::TForm(parent, "FormGrafy") {
  SetCaption("GRAPHS");
  setMinimumSize(400, 400);
  auto* bar = new QHBoxLayout;
  Layout()->addLayout(bar);
  auto button = [&](const char* name, const char* caption, const char* hint, bool toggle) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setCheckable(toggle);
    ui::KeepCaptionWhole(b);
    bar->addWidget(b);
    return b;
  };
  tbSave = button("tbSave", " Save ", "Save data from all graphs to a file", false);
  tbFill = button("tbFill", "OFF", "On/Off reading to graphs", true);
  tbPoints = button("tbPoints", " Points ", "Points/Lines", true);
  tbClear = button("tbClear", " Clear! ", "Clear graphs now", false);
  tbSet = button("tbSet", " Set ", "Enable to change the types of data to be plotted", true);
  tbIni = button("tbIni", " Ini ", "Save the current configuration to Ini file", false);
  tbResetXY = button("tbResetXY", "ResetXY", "Reset X and Y axes for all graphs", false);
  tbManX = button("tbManX", " ManX ", "Set the X axes range for all graphs", false);
  tbPaus = button("tbPaus", " Paus", "Delay between reading cycles [ms]", false);
  // Never narrower than its row of buttons, whose captions stay whole.
  const QMargins m = Layout()->contentsMargins();
  setMinimumWidth(std::max(minimumWidth(), bar->minimumSize().width() + m.left() + m.right()));
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  for (int g = 1; g <= 6; ++g) {
    auto* cell = new QVBoxLayout;
    auto* chart = new ui::TChart(this, morvelan::FormatText("Chart%d", g));
    chart->setMinimumSize(180, 110);
    graphs_[static_cast<size_t>(g)] = chart;
    cell->addWidget(chart);
    auto* choice = new QComboBox(this);
    choice->setObjectName(QString("ComboBox%1").arg(g));
    // Rows without a name still get an entry, an empty one; skipping them would shift the later
    // entries away from their row numbers.
    for (int r = 0; r <= 28; ++r) choice->addItem(ui::Q(row_name(r)));
    choice->setFixedWidth(128);
    choice->hide();
    choices_[static_cast<size_t>(g)] = choice;
    cell->addWidget(choice, 0, Qt::AlignHCenter);
    // Two graphs to a line: graph 1 goes to (0,0), 2 to (0,1), 3 to (1,0) and 6 to (2,1).
    grid->addLayout(cell, (g - 1) / 2, (g - 1) % 2);
    const int row = Settings.GraphSet[static_cast<size_t>(g)];
    SetupGraphChart(g, row);
    // Set before the signal is connected, so filling the box does not count as a choice. The clamp
    // keeps the index within the list: -1 selects entry 0 and 40 selects entry 28.
    choice->setCurrentIndex(std::clamp(row, 0, 28));
    connect(choice, &QComboBox::currentIndexChanged, this, [this, g](int row) {
      // filling_ is true while SelectGraphQuantity itself moves the box, which keeps that change
      // from calling it again.
      if (!filling_) SelectGraphQuantity(g, row);
    });
  }
  connect(tbSave, &QPushButton::clicked, this, [this] { SaveGraphsData(); });
  // Connected to clicked, not toggled: ShowFill calls setChecked, which emits toggled, and that
  // would switch the filling over once more.
  connect(tbFill, &QPushButton::clicked, this, [] { ToggleFillGraphs(); });
  connect(tbPoints, &QPushButton::toggled, this, [this](bool on) {
    GraphPoints = on;
    ApplyGraphPoints();
  });
  connect(tbClear, &QPushButton::clicked, this, [this] {
    if (morvelan::GetPrompter().MessageDlg("Clear all graphs now?", morvelan::mtConfirmation, morvelan::mbYesNo) ==
        morvelan::mrYes)
      ClearGraphs();
  });
  connect(tbSet, &QPushButton::toggled, this, [this](bool on) {
    for (int g = 1; g <= 6; ++g) Choice(g)->setVisible(on);
  });
  connect(tbIni, &QPushButton::clicked, this, [] { SaveGraphSet(); });
  connect(tbResetXY, &QPushButton::clicked, this, [this] {
    for (int g = 1; g <= 6; ++g) ResetGraphAxes(g);
  });
  connect(tbManX, &QPushButton::clicked, this, [this] {
    std::string answer;
    // Input that cannot be used leaves the axes as they were, since ManualXRange checks it all
    // before it touches one.
    if (morvelan::GetPrompter().InputQuery("Set axis minimum and maximum", "Minimum Maximum", answer))
      ManualXRange(answer);
  });
  connect(tbPaus, &QPushButton::clicked, this, [] {
    // The box opens with the present delay. Cancelling, text that is no number, or a value outside
    // 0 to 60000 ms keeps it.
    std::string answer = std::to_string(ReadingLoopState.ReadingInterval);
    int v = 0;
    if (morvelan::GetPrompter().InputQuery("Delay between reading cycles", "Delay(msec)", answer) &&
        morvelan::StrToIntOk(morvelan::DelBlanks(answer), v) && v >= 0 && v <= 60000)
      ReadingLoopState.ReadingInterval = v;
  });
  // A double click on a graph opens the chart menu for it; ESC stops the reading.
  for (int g = 1; g <= 6; ++g) AttachChartPopup(Graph(g));
  StopReadingOnEscape(this);
  ApplyGraphPoints();
  ClearGraphs();
}

// Removes the chart's old series first, so that the one added here becomes series 0.
void TFormGrafy::SetupGraphChart(int graph, int row) {
  ui::TChart* chart = Graph(graph);
  ui::ClearChartSeries(chart);
  const int k = ui::AddPointLineSeries(chart, 0xFF0000u, ui::psDiagCross, 2);
  // The legend names the quantity drawn.
  chart->Series(k)->SetTitle(row_name(row));
  chart->BottomAxis().SetTitle(morvelan::FormatText("%s / sec", row_name(row)));
  ui::SetAxisMinimum(chart->BottomAxis(), 0);
}

// Makes a graph draw another channel row and stores the choice in Settings; a graph or row out of
// range is ignored. The combo box is brought in line first, so a call from code shows there as
// well.
void TFormGrafy::SelectGraphQuantity(int graph, int row) {
  if (graph < 1 || graph > 6 || row < 0 || row > 28) return;
  filling_ = true;
  Choice(graph)->setCurrentIndex(row);
  filling_ = false;
  int& slot = Settings.GraphSet[static_cast<size_t>(graph)];
  // Choosing the row already drawn keeps the points collected so far.
  if (slot == row) return;
  slot = row;
  // The old points belong to another quantity and cannot share a curve with the new one.
  Graph(graph)->Series(0)->Clear();
  Graph(graph)->BottomAxis().SetTitle(morvelan::FormatText("%s / sec", row_name(row)));
}

void TFormGrafy::ApplyGraphPoints() {
  // Style 7 draws the diagonal crosses and 0 hides the markers, leaving the line alone.
  for (int g = 1; g <= 6; ++g) ui::SetSeriesPointerStyle(Graph(g), 0, GraphPoints ? 7 : 0);
}

// Empties all six graphs and starts their time at zero again. The clock is read once and the value
// used for both fields, so the reading start and the graphs' origin cannot differ.
void TFormGrafy::ClearGraphs() {
  for (int g = 1; g <= 6; ++g) Graph(g)->Series(0)->Clear();
  ChannelStats.ReadingStartTime = morvelan::TimeSec();
  ReadingGraphs.TimeOrigin = ChannelStats.ReadingStartTime;
}

bool TFormGrafy::GraphsEmpty() const {
  for (int g = 1; g <= 6; ++g)
    if (Graph(g)->Series(0)->Count() > 0) return false;
  return true;
}

// Puts the left end of the time axis back to 0 and lets the left axis fit the data, which undoes a
// range set by ManualXRange.
void TFormGrafy::ResetGraphAxes(int graph) {
  ui::SetAxisMinimum(Graph(graph)->BottomAxis(), 0);
  ui::AxisAutomatic(Graph(graph)->LeftAxis());
}

// Returns the sample header, one heading line and then one line per point index, as many as the
// longest series has. Each graph keeps its own time column, since the series may differ in length
// and times.
std::vector<std::string> TFormGrafy::GraphsDataLines() const {
  std::vector<std::string> lines{Program_State.Sample.Header};
  std::string head;
  int rows = 0;
  for (int g = 1; g <= 6; ++g) {
    head += morvelan::FormatText("  %10s %10s", "time[s]", row_name(Settings.GraphSet[static_cast<size_t>(g)]));
    rows = std::max(rows, Graph(g)->Series(0)->Count());
  }
  lines.push_back(head);
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int g = 1; g <= 6; ++g) {
      const ui::TChartSeries* s = Graph(g)->Series(0);
      // A series that has run out is filled with "0" in the same widths, 10 and 10, so the columns
      // of the graphs after it stay in place.
      line += r < s->Count() ? morvelan::FormatText("  %10.2f %10.4f", s->XValue(r), s->YValue(r))
                             : morvelan::FormatText("  %10s %10s", "0", "0");
    }
    lines.push_back(line);
  }
  return lines;
}

// Returns true only when the file was committed. Empty graphs, a cancelled dialog and a failed
// opening all give false, and only the last of these shows a message.
bool TFormGrafy::SaveGraphsData() {
  if (GraphsEmpty()) return false;
  morvelan::FileDialogRequest r;
  r.title = "Save";
  r.filter = morvelan::FormatText("%s (*.%s)|*.%s|All files (*.*)|*.*", "data", "dat", "dat");
  r.defaultExt = "dat";
  r.overwritePrompt = true;
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().SaveFileDialog(r, result) || result.files.empty()) return false;
  std::string text;
  for (const std::string& line : GraphsDataLines()) text += line + "\r\n";
  morvelan::OutFile out;
  // Open returns 0 on success; another value is the error number shown to the user.
  if (const int code = out.Open(result.files.front()); code != 0) {
    morvelan::AddMessage(morvelan::FormatText("%s: File access error #%d", result.files.front(), code));
    morvelan::ShowMessages();
    return false;
  }
  out.Write(text);
  return out.Commit();
}

// Takes "min max" or just "min" and applies it to all six time axes. "10 20" sets both ends, "10"
// only the lower one, and "10 5" is refused. A second word that is no number counts as left out.
bool TFormGrafy::ManualXRange(const std::string& answer) {
  std::string rest = morvelan::CompactSpaces(answer), first, second;
  if (rest.empty()) return false;
  morvelan::CutHead(rest, first, ' ');
  morvelan::CutHead(rest, second, ' ');
  double lo = 0, hi = 0;
  if (!morvelan::StrToRealOk(first, lo)) return false;
  const bool both = morvelan::StrToRealOk(second, hi);
  // Gives a lone minimum an upper value that passes the order check below: "10" is compared as 10
  // and 11, but the 11 never reaches an axis.
  if (!both) hi = lo + 1;
  if (hi <= lo) return false;
  for (int g = 1; g <= 6; ++g) {
    if (both) ui::SetAxisMinMax(Graph(g)->BottomAxis(), lo, hi);
    else ui::SetAxisMinimum(Graph(g)->BottomAxis(), lo);
  }
  return true;
}

// Only displays the state of the filling, in the window caption and on the button; it does not
// switch it.
void TFormGrafy::ShowFill(bool on) {
  const std::string word = on ? "ON" : "OFF";
  SetCaption("GRAPHS " + word);
  tbFill->setChecked(on);
  tbFill->setText(ui::Q(word));
}

}  // namespace crandel
