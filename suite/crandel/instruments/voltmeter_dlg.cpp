// The voltmeter and source-meter dialogs (voltmeter_dlg.h).
#include "suite/crandel/instruments/voltmeter_dlg.h"

#include <QRadioButton>

#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/instruments/dialog_helpers.h"
#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/common/pascal_format.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/ui/colors.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Builds the dialogs of the voltmeters, the source meter and the heater, and passes the operator's
// input on to the instrument functions. A typical handler reads the boxes, calls one of these
// functions and then brings the results into the window; in the Keithley and heater dialogs
// Refresh does this from the shared instrument objects. Text labels there are made on first use
// and found again by name, so the instrument code can name a label that the constructor does not
// know. Showing a meter's dialog connects the instrument if it has no open handle yet.
QLabel* label_of(QWidget* parent, QGridLayout* grid, std::map<std::string, QLabel*>& labels, const std::string& name) {
  auto it = labels.find(name);
  if (it != labels.end()) return it->second;
  auto* l = new QLabel(parent);
  l->setObjectName(ui::Q(name));
  // The count before insertion is the new label's place, three to a row: the fifth label has n = 4
  // and goes to row 1, column 1.
  const int n = static_cast<int>(labels.size());
  grid->addWidget(l, n / 3, n % 3);
  labels[name] = l;
  return l;
}

constexpr Colour Colour_MoneyGreen = 0xC0DCC0u;  // a single measurement succeeded

ui::TSpinEdit* spin_edit(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(lo);
  s->SetMaxValue(hi);
  s->SetValue(value);
  return s;
}

void set_background(QLabel* label, Colour c) {
  label->setAutoFillBackground(true);
  // Padding to six digits matters: 0x00FF00 must become #00ff00, whereas unpadded it would be the
  // four-digit #ff00.
  label->setStyleSheet(QString("background-color: #%1").arg(c, 6, 16, QChar('0')));
}

}  // namespace

// Serves both Keithley voltmeters; having a scanner tells the 2001 from the 2182A. Some widgets
// exist for one model only (the ACAL group, or the channel box and the two-point resistance
// button), so code shared by both tests those pointers before using them.
TKeitVoltDlg::TKeitVoltDlg(BufferedVoltmeter& meter, QWidget* parent, const char* name)
    : ui::TForm(parent, name), Meter(meter) {
  const bool nano = !meter.F->HasScanner;
  SetCaption(nano ? "Keithley 2182A" : "Keithley 2001");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  QGridLayout* meas = nullptr;
  GroupMeas = group(this, " Meas ", "GroupMeas", meas);
  grid->addWidget(GroupMeas, 0, 0, 1, 8);
  MemoW = new ui::TMemo(this, "MemoW");
  MemoR = new ui::TMemo(this, "MemoR");
  meas->addWidget(MemoW, 0, 0, 1, 4);
  meas->addWidget(MemoR, 0, 4, 1, 4);
  btnMemoPzy = named(new QPushButton("Send", this), "btnMemoPzy");
  btnMemoPz1 = named(new QPushButton("Row", this), "btnMemoPz1");
  btnMemoPzyLoop = named(new QPushButton("Loop", this), "btnMemoPzyLoop");
  btnMemoPzyStop = named(new QPushButton("STOP", this), "btnMemoPzyStop");
  btnMemoPzErrors = named(new QPushButton("Errors", this), "btnMemoPzErrors");
  btnSave = named(new QPushButton("Save", this), "btnSave");
  btnBuffer = named(new QPushButton("Buffer", this), "btnBuffer");
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
  Edit1 = named(new QLineEdit(this), "Edit1");
  add_row(meas, 1, {btnMemoPzy, btnMemoPz1, btnMemoPzyLoop});
  // STOP stays outside the groups: it is the one button a running loop needs.
  add_row(grid, 1, {btnMemoPzyStop, btnMemoPzErrors, btnBuffer, btnSave, CancelBtn}, 3);
  grid->addWidget(Edit1, 2, 0, 1, 4);
  if (nano) {
    QGridLayout* acal = nullptr;
    GroupAcal = group(this, " ACAL ", "GroupAcal", acal);
    grid->addWidget(GroupAcal, 2, 4, 1, 3);
    Button3 = named(new QPushButton("TEMP", this), "Button3");
    Button4 = named(new QPushButton("ACAL", this), "Button4");
    Button5 = named(new QPushButton("DONE", this), "Button5");
    acal->addWidget(Button3, 0, 0);
    acal->addWidget(Button4, 0, 1);
    acal->addWidget(Button5, 0, 2);
    Button4->setEnabled(false);
    Button5->setEnabled(false);
    // The ACAL buttons form a fixed sequence: TEMP unlocks ACAL, a successful start locks ACAL and
    // unlocks DONE, and DONE locks itself. The next round has to begin with TEMP again.
    connect(Button3, &QPushButton::clicked, this, [this] {
      NanoKeitAcalTemp();
      Button4->setEnabled(true);
      Refresh();
    });
    connect(Button4, &QPushButton::clicked, this, [this] {
      // After a failed start the buttons stay as they are, so ACAL can be tried again.
      if (!NanoKeitAcalStart()) return;
      Button4->setEnabled(false);
      Button5->setEnabled(true);
    });
    connect(Button5, &QPushButton::clicked, this, [this] {
      NanoKeitAcalDone();
      Button5->setEnabled(false);
    });
  } else {
    CheckBox2 = named(new QCheckBox("read,time", this), "CheckBox2");
    grid->addWidget(CheckBox2, 2, 4);
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) { Meter.ReadWithTime = on; });
  }
  // " Measure Volts ": single measurement, defaults, range.
  QGridLayout* measure = nullptr;
  GroupMeasure = group(this, " Measure Volts ", "GroupMeasure", measure);
  Layout()->addWidget(GroupMeasure);
  btnMeasVolt = named(new QPushButton("Send", this), "btnMeasVolt");
  Button1 = named(new QPushButton("SET", this), "Button1");
  btnSetRange = named(new QPushButton("Set range", this), "btnSetRange");
  btnInit = named(new QPushButton("Init", this), "btnInit");
  seDefTrig = spin_edit(this, "seDefTrig", 2, Voltmeter_Buffer_Size, 10);
  seDefNplc = spin_edit(this, "seDefNplc", 1, meter.F->NplcMax, meter.F->DefaultNplc);
  rgRange = new QButtonGroup(this);
  rgRange->setObjectName("rgRange");
  auto* ranges = new QGridLayout;
  // The button's id is the range index, with 0 for automatic; Refresh relies on this to find the
  // button for Meter.RangeIndex.
  for (int k = 0; k <= 5; ++k) {
    const std::string caption =
        k == 0 ? std::string("Auto") : morvelan::FormatText("%g", meter.F->Ranges[static_cast<size_t>(k)]);
    auto* item = new QRadioButton(ui::Q(caption), this);
    rgRange->addButton(item, k);
    ranges->addWidget(item, k / 3, k % 3);  // three columns
  }
  measure->addWidget(btnMeasVolt, 0, 0);
  measure->addWidget(new QLabel("Trig:", this), 0, 1);
  measure->addWidget(seDefTrig, 0, 2);
  measure->addWidget(new QLabel("NPLC:", this), 0, 3);
  measure->addWidget(seDefNplc, 0, 4);
  measure->addWidget(Button1, 0, 5);
  measure->addWidget(btnInit, 0, 6);
  measure->addLayout(ranges, 1, 0, 1, 5);
  measure->addWidget(btnSetRange, 1, 5);
  Edit2 = named(new QLineEdit(ui::Q(std::to_string(meter.Access.TimeoutMs)), this), "Edit2");
  Button2 = named(new QPushButton("Send", this), "Button2");
  QGridLayout* timeout = nullptr;
  GroupTimeOut = group(this, " Set TimeOut  ", "GroupTimeOut", timeout);
  Layout()->addWidget(GroupTimeOut);
  timeout->addWidget(Edit2, 0, 0);
  timeout->addWidget(Button2, 0, 1);
  SpinEditLoop = spin_edit(this, "SpinEditLoop", 0, 100000, nano ? 10 : 0);
  SpinEditPaus = spin_edit(this, "SpinEditPaus", 0, 2000, 50);
  SpinEditBufPaus = spin_edit(this, "SpinEditBufPaus", 0, 2000, 0);
  CheckBoxSTB = named(new QCheckBox("Check STB", this), "CheckBoxSTB");
  CheckBoxSTB->setChecked(true);
  CheckBoxSTB->setEnabled(false);
  measure->addWidget(new QLabel("Loop:", this), 3, 0);
  measure->addWidget(SpinEditLoop, 3, 1);
  measure->addWidget(new QLabel("Pause:", this), 3, 2);
  measure->addWidget(SpinEditPaus, 3, 3);
  measure->addWidget(new QLabel("Poll:", this), 3, 4);
  measure->addWidget(SpinEditBufPaus, 3, 5);
  measure->addWidget(CheckBoxSTB, 3, 6);
  if (!nano) {
    seChan = spin_edit(this, "seChan", 1, 10, 1);
    Button2pres = named(new QPushButton("2p Res", this), "Button2pres");
    measure->addWidget(new QLabel("Chan:", this), 4, 0);
    measure->addWidget(seChan, 4, 1);
    measure->addWidget(Button2pres, 4, 2);
    connect(Button2pres, &QPushButton::clicked, this, [this] {
      const int ch = ui::SpinEditValue(seChan, 1);
      const double ohms = MultKeitMeasureResistance(ch);
      // Refresh comes first because it fills MemoR from the meter's reply box and would wipe out
      // the resistance line added below.
      Refresh();
      MemoR->Lines.Clear();
      MemoR->Lines.Add(morvelan::FormatText("%2d: %9.6g", ch, ohms));
    });
  }
  Chart = new ui::TChart(this, nano ? "ChartNanoKeit" : "ChartMultKeit");
  // Series 1 and 2 stay empty: no legend entries; series 0 has one once
  // it holds a burst with its title.
  for (int k = 0; k < 3; ++k) Chart->Series(Chart->AddSeries(ui::skPoint, false))->SetShowInLegend(false);
  Chart->setMinimumHeight(160);
  Layout()->addWidget(Chart);
  Chart->OnDblClick = [this](int x, int y) {
    ui::ActiveChart = Chart;
    ui::ChartPopup(x, y);
  };
  labels_grid_ = new QGridLayout;
  Layout()->addLayout(labels_grid_);
  // The starting state: no loop is running, and neither a new range nor new defaults are waiting
  // to be sent.
  btnMemoPzyStop->setEnabled(false);
  btnSetRange->setEnabled(false);
  Button1->setEnabled(false);
  const std::string entry = nano ? "Keithley 2182A NanoVoltmeter" : "Keithley 2001 Multimeter";
  for (const std::string& line : DeviceCommandNotes(morvelan::JoinPath(Program_State.ParametersFolder, "Device.ini"), entry))
    MemoW->Lines.Add(line);

  // The number selects the terminal's mode: 0 for Send, 1 for Row, 2 for Loop.
  connect(btnMemoPzy, &QPushButton::clicked, this, [this] { terminal(0); });
  connect(btnMemoPz1, &QPushButton::clicked, this, [this] { terminal(1); });
  connect(btnMemoPzyLoop, &QPushButton::clicked, this, [this] { terminal(2); });
  // Only raises a flag; the command in progress ends when it looks at it. The next call of
  // enable() clears it.
  connect(btnMemoPzyStop, &QPushButton::clicked, this, [this] { Meter.Stop = true; });
  connect(btnMemoPzErrors, &QPushButton::clicked, this, [this] {
    // Each query takes one entry from the instrument's error queue. The loop ends at the "no
    // error" reply, at the first failed transfer, or after ten entries, so a faulty link cannot
    // hold it.
    for (int k = 0; k < 10; ++k) {
      std::string reply;
      if (!VoltmeterSend(Meter, ":SYST:ERR?") || !VoltmeterRead(Meter, reply)) break;
      MemoR->Lines.Add(reply);
      if (reply == "0,\"No error\"") break;
    }
  });
  connect(btnMeasVolt, &QPushButton::clicked, this, [this] { measureVolt(); });
  connect(Button1, &QPushButton::clicked, this, [this] {
    // A box that does not hold a valid number keeps the old default.
    Meter.DefaultTrig = ui::SpinEditValue(seDefTrig, Meter.DefaultTrig);
    Meter.DefaultNplc = ui::SpinEditValue(seDefNplc, Meter.DefaultNplc);
    VoltmeterSetDefaults(Meter);
    // The boxes are filled from the meter again, so they show what is in force when an entry was
    // invalid or VoltmeterSetDefaults changed a value.
    seDefTrig->SetValue(Meter.DefaultTrig);
    seDefNplc->SetValue(Meter.DefaultNplc);
    // Last on purpose: writing the boxes above can fire textChanged, whose handler enables this
    // button again.
    Button1->setEnabled(false);
  });
  // Connected after the boxes have received their first values, so building the dialog does not
  // itself offer SET.
  for (ui::TSpinEdit* s : {seDefTrig, seDefNplc})
    connect(s->Edit(), &QLineEdit::textChanged, this, [this] {
      Button1->setEnabled(true);
      showReadingTime();
    });
  // idClicked comes from the operator's clicks only, not from the setChecked in Refresh. Choosing
  // the range already in force leaves nothing to send.
  connect(rgRange, &QButtonGroup::idClicked, this, [this](int id) { btnSetRange->setEnabled(id != Meter.RangeIndex); });
  connect(btnSetRange, &QPushButton::clicked, this, [this] {
    const int item = rgRange->checkedId();
    // checkedId is -1 while no range is marked.
    if (item < 0) return;
    VoltmeterSetRange(Meter, item);
    // The range also becomes the default, so later measurements that start from DefaultRange use
    // it too.
    Meter.DefaultRange = item;
    Refresh();
  });
  connect(Button2, &QPushButton::clicked, this, [this] {
    // The timeout is left alone while a reading runs, as that reading may be waiting on it.
    if (Program_State.ReadingOn) return;
    int ms = 0;
    if (!morvelan::StrToIntOk(ui::S(Edit2->text()), ms)) return;
    VoltmeterSetTimeout(Meter, ms);
    Refresh();
  });
  connect(btnInit, &QPushButton::clicked, this, [this] {
    // The initialising routine is a hook chosen by model; when none is installed the progress
    // display just opens and closes.
    const auto& init = Meter.F->HasScanner ? Program_State.Hooks.InitVoltsMultKeit : Program_State.Hooks.InitVoltsNanoKeit;
    View().ProgressStart(Caption(), 4);
    if (init) init(true);
    View().ProgressClose();
    morvelan::ShowMessages();
    Refresh();
  });
  connect(btnBuffer, &QPushButton::clicked, this, [this] {
    enable(false);
    Meter.PollPauseMs = ui::SpinEditValue(SpinEditBufPaus, 0);
    // The loop box doubles as the trigger count here, with 10 taken when it holds no valid number.
    VoltmeterSetTrigCount(Meter, ui::SpinEditValue(SpinEditLoop, 10));
    // The three values are not used here; what the window shows comes from the meter object
    // through Refresh.
    double mean = 0, deviation = 0, time = 0;
    VoltmeterReadBuffer(Meter, mean, deviation, time);
    enable(true);
    Refresh();
  });
  connect(btnSave, &QPushButton::clicked, this, [this] { VoltmeterSave(Meter, ui::S(Edit1->text())); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

QLabel* TKeitVoltDlg::Label(const std::string& name) { return label_of(this, labels_grid_, labels_, name); }

// Switches the dialog between idle (true) and busy (false); calls come in pairs around a meter
// command. STOP runs opposite to the rest, being useful only while busy.
void TKeitVoltDlg::enable(bool on) {
  for (QPushButton* b : {btnMemoPzy, btnMemoPz1, btnMemoPzyLoop, btnMemoPzErrors, btnSave, btnBuffer, btnMeasVolt,
                         btnInit, Button2})
    b->setEnabled(on);
  // Button3 is missing on the 2001 and Button2pres on the 2182A.
  for (QPushButton* b : {Button3, Button2pres})
    if (b) b->setEnabled(on);
  // A group's own state covers what it holds and leaves the children's
  // states (ACAL's step buttons) as they were.
  for (QGroupBox* g : {GroupMeas, GroupMeasure, GroupTimeOut, GroupAcal})
    if (g) g->setEnabled(on);
  btnMemoPzyStop->setEnabled(!on);
  // Cleared on both edges: a STOP left from before must not end the run that is about to start,
  // and one used up by this run must not reach the next.
  Meter.Stop = false;
}

void TKeitVoltDlg::showReadingTime() {
  // With a half-typed, invalid or zero entry there is no time to compute, and the last estimate
  // stays on display.
  if (!seDefTrig->TextValid() || !seDefNplc->TextValid() || seDefTrig->Value() == 0 || seDefNplc->Value() == 0) return;
  // The estimate comes in milliseconds: 2500 is shown as "2.5s".
  const double seconds = static_cast<double>(VoltmeterReadingTime(Meter, seDefTrig->Value(), seDefNplc->Value())) / 1000;
  Label("lbTim")->setText(ui::Q(morvelan::FormatText("%3.1fs", seconds)));
}

// Makes a single measurement with the settings in the boxes. The counter label is the signal: blue
// while it runs, then green for a result of 1 and the failure colour for anything else.
void TKeitVoltDlg::measureVolt() {
  if (Program_State.MeasurementOn) return;
  btnMeasVolt->setEnabled(false);
  QLabel* counter = Label(Meter.F->HasScanner ? "lbMultN" : "lbNanoN");
  set_background(counter, Colour_SkyBlue);
  // The "SET" values apply first, as if the button had been pressed.
  Meter.DefaultTrig = ui::SpinEditValue(seDefTrig, Meter.DefaultTrig);
  Meter.DefaultNplc = ui::SpinEditValue(seDefNplc, Meter.DefaultNplc);
  VoltmeterSetDefaults(Meter);
  Button1->setEnabled(false);
  Meter.PollPauseMs = ui::SpinEditValue(SpinEditBufPaus, 0);
  // Stays 0 for the 2182A, which has no channel box; the 2001 needs 1 to 10.
  int channel = 0;
  if (seChan) {
    channel = ui::SpinEditValue(seChan, 1);
    if (channel < 1 || channel > 10) {
      // This early return has to give the button back, as the line at the end is not reached.
      btnMeasVolt->setEnabled(true);
      return;
    }
  }
  const int result = VoltmeterMeasureVolt(Meter, channel);
  set_background(counter, result == 1 ? Colour_MoneyGreen : Colour_Failed);
  Refresh();
  btnMeasVolt->setEnabled(true);
}

// Runs the commands in MemoW. The text is copied before the run, so the meter code works on a
// fixed list, and the caret's line number goes along with it.
void TKeitVoltDlg::terminal(int mode) {
  std::vector<std::string> lines = MemoW->Lines.All();
  // The same fallbacks as the starting values of the boxes: 0 loops for the 2001, 10 for the
  // 2182A.
  Meter.LoopCount = ui::SpinEditValue(SpinEditLoop, Meter.F->HasScanner ? 0 : 10);
  Meter.TerminalPauseMs = ui::SpinEditValue(SpinEditPaus, 50);
  // Must come before the terminal call: it clears an old stop request and makes the STOP button
  // available.
  enable(false);
  VoltmeterTerminal(Meter, mode, lines, static_cast<size_t>(MemoW->textCursor().blockNumber()));
  enable(true);
  Refresh();
  // MemoW lies in a group that was disabled for the run, which takes the keyboard focus from it;
  // without this the operator would have to click back into the text.
  MemoW->setFocus();
}

// A handle above 0 means the instrument is already connected, so opening the dialog again does not
// repeat the connection or replace the text in MemoR.
void TKeitVoltDlg::showEvent(QShowEvent* e) {
  Meter.DialogVisible = true;
  if (Meter.Access.Handle <= 0) {
    std::vector<std::string> box;
    InstrumentConnect(Meter.Access, box);
    show_lines(MemoR, box);
    // The 2182A shows the timeout it opened with; the 2001's is not shown.
    if (!Meter.F->HasScanner) Label("lbTimeOut")->setText(ui::Q(morvelan::FormatText("%d ms", Meter.Access.TimeoutMs)));
  }
  ui::TForm::showEvent(e);
}

void TKeitVoltDlg::hideEvent(QHideEvent* e) {
  Meter.DialogVisible = false;
  ui::TForm::hideEvent(e);
}

// Brings the window up to date with the meter object. It replaces the reply text and the chart
// data completely, so anything a handler adds itself has to follow this call.
void TKeitVoltDlg::Refresh() {
  for (const auto& [name, text] : Meter.Labels) Label(name)->setText(ui::Q(text));
  // The entries are used up here; a label keeps its text until the meter code writes a new entry
  // for it.
  Meter.Labels.clear();
  show_lines(MemoR, Meter.ReplyBox);
  btnMemoPzyLoop->setText(ui::Q(Meter.LoopCaption));
  // button() gives null for an index outside the group, and the marked range then stays as it was.
  if (QAbstractButton* item = rgRange->button(Meter.RangeIndex)) {
    item->setChecked(true);
    btnSetRange->setEnabled(false);
  }
  Label("lbOverflow")->setText(Meter.ReadingOverflow ? "Reading Overflow" : "");
  // Series 0 holds the burst (or the terminal loop); 1 and 2 stay empty.
  ui::TChartSeries* s = Chart->Series(0);
  s->SetTitle(Meter.ChartTitle);
  // A title of blanks only gets no legend entry.
  s->SetShowInLegend(Meter.ChartTitle.find_first_not_of(" \t") != std::string::npos);
  std::vector<double> x, y;
  for (const auto& [px, py] : Meter.ChartPoints) {
    x.push_back(px);
    y.push_back(py);
  }
  s->SetData(x, y);
  Chart->Series(1)->Clear();
  Chart->Series(2)->Clear();
}

// Both dialogs work on the program's shared meter objects, so settings made here also hold for the
// measurements that use them.
TNanoKeitDlg::TNanoKeitDlg(QWidget* parent) : TKeitVoltDlg(NanoKeit, parent, "NanoKeitDlg") {}
TMultKeitDlg::TMultKeitDlg(QWidget* parent) : TKeitVoltDlg(MultKeit, parent, "MultKeitDlg") {}

TSourKeitDlg::TSourKeitDlg(QWidget* parent) : ui::TForm(parent, "SourKeitDlg") {
  SetCaption("Keithley 2400");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  Button1 = named(new QPushButton("Send", this), "Button1");
  Button2 = named(new QPushButton("Send", this), "Button2");
  Button3 = named(new QPushButton("Output ?", this), "Button3");
  Button4 = named(new QPushButton("ON", this), "Button4");
  Button5 = named(new QPushButton("Errors", this), "Button5");
  Button6 = named(new QPushButton("Compliance", this), "Button6");
  Button7 = named(new QPushButton("OFF", this), "Button7");
  btnFront = named(new QPushButton("FRONT(Res)", this), "btnFront");
  btnRear = named(new QPushButton("REAR(Heat)", this), "btnRear");
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
  btnMV = named(new QPushButton("MV", this), "btnMV");
  btnMA = named(new QPushButton("MA", this), "btnMA");
  btnMemoPzy = named(new QPushButton("Send", this), "btnMemoPzy");
  btnMemoPz1 = named(new QPushButton("Curr Row", this), "btnMemoPz1");
  SpinEditPaus = spin_edit(this, "SpinEditPaus", 0, 2000, 200);
  LabeledEdit1 = named(new QLineEdit(this), "LabeledEdit1");
  LabeledEdit2 = named(new QLineEdit(this), "LabeledEdit2");
  MemoW = new ui::TMemo(this, "MemoW");
  MemoR = new ui::TMemo(this, "MemoR");
  QGridLayout *read = nullptr, *current = nullptr, *terminals = nullptr;
  GroupRead = group(this, " READ? ", "GroupRead", read);
  GroupSourceCurrent = group(this, " Source Current ", "GroupSourceCurrent", current);
  GroupFrontRear = group(this, " Front/Rear ", "GroupFrontRear", terminals);
  read->addWidget(Button1, 0, 0);
  add_row(terminals, 0, {btnFront, btnRear});
  grid->addWidget(GroupRead, 0, 0);
  add_row(grid, 0, {Button3, Button4, Button7}, 1);
  grid->addWidget(GroupFrontRear, 0, 4, 1, 2);
  add_row(grid, 0, {Button5, CancelBtn}, 6);
  current->addWidget(new QLabel("mA: ", this), 0, 0);
  current->addWidget(LabeledEdit1, 0, 1);
  current->addWidget(Button2, 0, 2);
  grid->addWidget(GroupSourceCurrent, 1, 0, 1, 3);
  grid->addWidget(new QLabel("V: ", this), 1, 3);
  grid->addWidget(LabeledEdit2, 1, 4);
  grid->addWidget(Button6, 1, 5);
  grid->addWidget(btnMV, 1, 6);
  grid->addWidget(btnMA, 1, 7);
  grid->addWidget(MemoW, 2, 0, 1, 4);
  grid->addWidget(MemoR, 2, 4, 1, 4);
  grid->addWidget(btnMemoPzy, 3, 0);
  grid->addWidget(btnMemoPz1, 3, 1);
  grid->addWidget(new QLabel("Pause (ms):", this), 3, 2);
  grid->addWidget(SpinEditPaus, 3, 3);
  labels_grid_ = new QGridLayout;
  Layout()->addLayout(labels_grid_);
  for (const std::string& line : DeviceCommandNotes(morvelan::JoinPath(Program_State.ParametersFolder, "Device.ini"),
                                                    "Keithley 2400 Current Source"))
    MemoW->Lines.Add(line);
  // Captures only the dialog and is copied into the two handlers below, so it remains valid after
  // the constructor has returned. Its argument chooses between the list and the caret's row.
  auto terminal = [this](bool all) {
    std::vector<std::string> lines = MemoW->Lines.All(), replies;
    const size_t caret = static_cast<size_t>(MemoW->textCursor().blockNumber());
    // The command buttons are off during the run, so that no second command mixes with the list;
    // Cancel is left available.
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, btnFront, btnRear,
                           btnMemoPzy, btnMemoPz1, btnMV, btnMA})
      b->setEnabled(false);
    const bool ran = SourKeitTerminal(lines, caret, all, ui::SpinEditValue(SpinEditPaus, 200), replies);
    for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, btnFront, btnRear,
                           btnMemoPzy, btnMemoPz1, btnMV, btnMA})
      b->setEnabled(true);
    // When the list did not run, the earlier replies stay visible.
    if (ran) show_lines(MemoR, replies);
    MemoW->setFocus();
  };
  connect(btnMemoPzy, &QPushButton::clicked, this, [terminal] { terminal(true); });
  connect(btnMemoPz1, &QPushButton::clicked, this, [terminal] { terminal(false); });
  connect(btnMV, &QPushButton::clicked, this, [] { SourKeitSenseFunction(true); });
  connect(btnMA, &QPushButton::clicked, this, [] { SourKeitSenseFunction(false); });
  connect(Button1, &QPushButton::clicked, this, [this] { SourKeitDlgRead(); Refresh(); });
  connect(Button3, &QPushButton::clicked, this, [this] { SourKeitShowOutput(); Refresh(); });
  connect(Button4, &QPushButton::clicked, this, [this] { SourKeitSetOutput(true); Refresh(); });
  connect(Button7, &QPushButton::clicked, this, [this] { SourKeitSetOutput(false); Refresh(); });
  connect(Button2, &QPushButton::clicked, this, [this] {
    double ma = 0;
    // Text that is not a number sends nothing, so a typing error cannot set an unintended current.
    if (morvelan::StrToRealOk(ui::S(LabeledEdit1->text()), ma)) SourKeitDlgSourceCurrent(ma);
    Refresh();
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    double v = 0;
    if (morvelan::StrToRealOk(ui::S(LabeledEdit2->text()), v)) SourKeitDlgCompliance(v);
    Refresh();
  });
  connect(btnFront, &QPushButton::clicked, this, [this] {
    btnFront->setEnabled(false);
    // The argument is true for the rear terminals, hence false here.
    SourKeitSelectTerminals(false);
    btnFront->setEnabled(true);
    Refresh();
  });
  connect(btnRear, &QPushButton::clicked, this, [this] { SourKeitSelectTerminals(true); Refresh(); });
  connect(Button5, &QPushButton::clicked, this, [this] {
    // The lines already shown are passed in, and the box is then redrawn from whatever the call
    // leaves in the vector.
    std::vector<std::string> box = MemoR->Lines.All();
    SourKeitDlgErrors(box);
    show_lines(MemoR, box);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

QLabel* TSourKeitDlg::Label(const std::string& name) { return label_of(this, labels_grid_, labels_, name); }

void TSourKeitDlg::showEvent(QShowEvent* e) {
  if (SourKeit.Access.Handle <= 0) {
    std::vector<std::string> box;
    InstrumentConnect(SourKeit.Access, box);
    show_lines(MemoR, box);
  }
  ui::TForm::showEvent(e);
}

void TSourKeitDlg::Refresh() {
  // Unlike the voltmeters' labels these entries are not cleared, so each refresh writes them all
  // again. One name belongs to the group box and changes its title; treated like the others, it
  // would create an extra label.
  for (const auto& [name, label] : SourKeit.Labels) {
    if (name == "GroupFrontRear") GroupFrontRear->setTitle(ui::Q(label.Text));
    else Label(name)->setText(ui::Q(label.Text));
  }
}

THeaterDlg::THeaterDlg(QWidget* parent) : ui::TForm(parent, "HeaterDlg") {
  SetCaption("Heater");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  Edit1 = named(new QLineEdit(this), "Edit1");
  CheckBox1 = named(new QCheckBox("Fast", this), "CheckBox1");
  seHeaterMax = named(new QSpinBox(this), "seHeaterMax");
  // The range comes before the value because a fresh QSpinBox stops at 99 and would cut a larger
  // limit. The upper end is the limit at construction: with 50 the box offers 1 to 50, so here it
  // can be lowered and raised again up to 50. The max() keeps the range valid if the limit is
  // below 1.
  seHeaterMax->setRange(1, std::max(1, Heater.MaxCurrent));
  seHeaterMax->setValue(Heater.MaxCurrent);
  ButtonSet = named(new QPushButton("Set", this), "ButtonSet");
  ButtonON = named(new QPushButton("ON", this), "ButtonON");
  ButtonOFF = named(new QPushButton("OFF", this), "ButtonOFF");
  ButtonRHeat = named(new QPushButton("Meas Res", this), "ButtonRHeat");
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
  int column = 0;
  // The list's type is spelled out because the pointers have different widget types and no common
  // one could be deduced. The order here is the order of the columns.
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, CheckBox1, ButtonSet, ButtonON, ButtonOFF, ButtonRHeat,
                                                    seHeaterMax, CancelBtn})
    grid->addWidget(w, 0, column++);
  ButtonRHeat->hide();
  // Waits for the first paint to place the window. Without a source, or when the source reports
  // failure, the window stays where it is.
  OnFirstPaint = [this] {
    HeaterPlacementInputs in;
    if (PlacementSource && PlacementSource(in)) move(HeaterDlgPosition(in));
  };
  labels_grid_ = new QGridLayout;
  Layout()->addLayout(labels_grid_);
  connect(ButtonSet, &QPushButton::clicked, this, [this] {
    double ma = 0;
    // A text that is not a number leaves the heater as it is; the box beside it chooses the fast
    // way of setting.
    if (morvelan::StrToRealOk(ui::S(Edit1->text()), ma)) HeaterSetCurrent(CheckBox1->isChecked(), ma);
    Refresh();
  });
  connect(ButtonON, &QPushButton::clicked, this, [this] {
    HeaterOn();
    // The power is read straight after switching on, so that the labels refreshed next belong to
    // the new state.
    HeaterReadPower();
    Refresh();
  });
  connect(ButtonOFF, &QPushButton::clicked, this, [this] { HeaterOff(); Refresh(); });
  connect(ButtonRHeat, &QPushButton::clicked, this, [this] { HeaterReadPower(); Refresh(); });
  // Takes effect at once, without Set: the limit is stored while the operator is still changing
  // the number.
  connect(seHeaterMax, &QSpinBox::valueChanged, this, [](int v) {
    if (v >= 1) Heater.MaxCurrent = v;
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

// Puts the dialog 4 pixels right of the stability window's width and below its height plus the
// main window's bars: width 300, height 400, top 0 and bars of 20 and 30 give the point (304,
// 490).
QPoint HeaterDlgPosition(const HeaterPlacementInputs& in) {
  return {in.StabWidth + 4, in.StabHeight + in.MainTop + in.StatusBarHeight + in.ToolBarHeight + 40};
}

QLabel* THeaterDlg::Label(const std::string& name) { return label_of(this, labels_grid_, labels_, name); }

void THeaterDlg::Refresh() {
  for (const auto& [name, label] : Heater.Labels)
    if (name != "seHeaterMax") Label(name)->setText(ui::Q(label.Text));
}

TVoltmDlg::TVoltmDlg(QWidget* parent) : ui::TForm(parent, "VoltmDlg") {
  SetCaption("HP 34401A");
  SetStayOnTop(true);
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  Label1 = named(new QLabel(this), "Label1");
  Label2 = named(new QLabel(this), "Label2");
  btnMeas = named(new QPushButton("Send", this), "btnMeas");
  MemoW = new ui::TMemo(this, "MemoW");
  MemoR = new ui::TMemo(this, "MemoR");
  btnMemo = named(new QPushButton("Send", this), "btnMemo");
  btnRow = named(new QPushButton("Curr Row", this), "btnRow");
  btnErrors = named(new QPushButton("Errors", this), "btnErrors");
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
  SpinEditPaus = spin_edit(this, "SpinEditPaus", 0, 2000, 200);
  SpinEditPaus->SetIncrement(100);
  QGridLayout *volts = nullptr, *meas = nullptr;
  GroupMeasVolt = group(this, " MeasVoltAuto ", "GroupMeasVolt", volts);
  GroupMeas = group(this, " Meas ", "GroupMeas", meas);
  add_row(volts, 0, {btnMeas, Label1, Label2});
  meas->addWidget(MemoW, 0, 0, 1, 2);
  meas->addWidget(MemoR, 0, 2, 1, 2);
  add_row(meas, 1, {btnMemo, btnRow, SpinEditPaus, btnErrors});
  grid->addWidget(GroupMeasVolt, 0, 0, 1, 4);
  grid->addWidget(GroupMeas, 1, 0, 1, 4);
  grid->addWidget(CancelBtn, 2, 3);
  for (const std::string& line :
       DeviceCommandNotes(morvelan::JoinPath(Program_State.ParametersFolder, "Device.ini"), "HP 34401A Voltmeter"))
    MemoW->Lines.Add(line);
  connect(btnMeas, &QPushButton::clicked, this, [this] {
    // The button is off during the reading, so a second click cannot start another one inside it.
    btnMeas->setEnabled(false);
    double mean = 0, deviation = 0, time = 0;
    HP34401AReadVolts(mean, deviation, time);
    Label1->setText(ui::Q(morvelan::FormatText(" V = %8.6f (%8.6f)", mean, deviation)));
    Label2->setText(ui::Q(morvelan::FormatText("uV = %5.3f (%5.3f)", mean * 1e6, deviation * 1e6)));
    show_lines(MemoR, HP34401A.ReplyBox);
    btnMeas->setEnabled(true);
  });
  connect(btnMemo, &QPushButton::clicked, this, [this] { runCommands(false); });
  connect(btnRow, &QPushButton::clicked, this, [this] { runCommands(true); });
  connect(btnErrors, &QPushButton::clicked, this, [this] {
    // The same queue reading as in the Keithley dialog, at most ten entries.
    for (int k = 0; k < 10; ++k) {
      std::string reply;
      if (!HP34401ASend(":SYST:ERR?") || !HP34401ARead(reply)) break;
      MemoR->Lines.Add(reply);
      // This instrument sends the number with a sign, so the text that ends the loop differs from
      // the Keithley one.
      if (reply == "+0,\"No error\"") break;
    }
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

// Unlike the temperature controllers' lists this one runs during a
// measurement too and leaves the instruments' initialisation state alone.
void TVoltmDlg::runCommands(bool rowOnly) {
  std::vector<std::string> lines = MemoW->Lines.All(), replies;
  // Read before the groups are disabled, together with the lines, so that the caret still marks
  // the row the operator chose.
  const size_t caret = static_cast<size_t>(MemoW->textCursor().blockNumber());
  GroupMeasVolt->setEnabled(false);
  GroupMeas->setEnabled(false);
  // The runner gets the instrument's own send and read functions, so the list handling is not tied
  // to this meter. An invalid pause counts as 0.
  RunCommandList(lines, caret, rowOnly, ui::SpinEditValue(SpinEditPaus, 0), replies, HP34401ASend, HP34401ARead);
  GroupMeasVolt->setEnabled(true);
  GroupMeas->setEnabled(true);
  show_lines(MemoR, replies);
  // The memo lost the focus when its group was disabled above.
  MemoW->setFocus();
}

void TVoltmDlg::showEvent(QShowEvent* e) {
  HP34401A.DialogVisible = true;
  // Connects only without an open handle; the reply to the attempt goes to the right-hand memo.
  if (HP34401A.Access.Handle <= 0) {
    std::vector<std::string> box;
    InstrumentConnect(HP34401A.Access, box);
    show_lines(MemoR, box);
  }
  ui::TForm::showEvent(e);
}

void TVoltmDlg::hideEvent(QHideEvent* e) {
  HP34401A.DialogVisible = false;
  ui::TForm::hideEvent(e);
}

TAgilVoltDlg::TAgilVoltDlg(QWidget* parent) : ui::TForm(parent, "AgilVoltDlg") {
  SetCaption("HP34970A");
  SetStayOnTop(true);
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  Edit1 = named(new QLineEdit("101", this), "Edit1");
  btnSet = named(new QPushButton("Set", this), "btnSet");
  btnVolt = named(new QPushButton("Send", this), "btnVolt");
  btnTemp = named(new QPushButton("Send", this), "btnTemp");
  btnMemo = named(new QPushButton("Send", this), "btnMemo");
  btnRow = named(new QPushButton("Row", this), "btnRow");
  btnErr = named(new QPushButton("Read Err", this), "btnErr");
  btnOpen = named(new QPushButton("Open", this), "btnOpen");
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
  cbHP = named(new QComboBox(this), "cbHP");
  for (QLabel** l : {&Label1, &Label2, &Label3, &Label4, &Label5, &lbVolt, &lbuVolt, &lbTemp}) *l = new QLabel(this);
  MemoW = new ui::TMemo(this, "MemoW");
  MemoR = new ui::TMemo(this, "MemoR");
  QGridLayout *chan = nullptr, *volts = nullptr, *thermo = nullptr, *meas = nullptr;
  GroupChannel = group(this, " Channel ", "GroupChannel", chan);
  GroupMeasVolt = group(this, " MeasVoltAuto ", "GroupMeasVolt", volts);
  GroupThermocouple = group(this, " Thermocouple K ", "GroupThermocouple", thermo);
  GroupMeas = group(this, " Meas ", "GroupMeas", meas);
  add_row(chan, 0, {Edit1, btnSet, Label3});
  add_row(volts, 0, {btnVolt, lbVolt, lbuVolt, Label1, Label2});
  add_row(thermo, 0, {btnTemp, lbTemp, Label4, Label5});
  meas->addWidget(MemoW, 0, 0, 1, 2);
  meas->addWidget(MemoR, 0, 2, 1, 3);
  add_row(meas, 1, {btnMemo, btnRow, btnErr});
  grid->addWidget(GroupChannel, 0, 0, 1, 3);
  grid->addWidget(cbHP, 0, 3);
  grid->addWidget(GroupMeasVolt, 1, 0, 1, 5);
  grid->addWidget(GroupThermocouple, 2, 0, 1, 5);
  grid->addWidget(GroupMeas, 3, 0, 1, 5);
  grid->addWidget(btnOpen, 4, 3);
  grid->addWidget(CancelBtn, 4, 4);
  // The first paint follows showEvent, which has tried the connection by then. The unit list thus
  // gets its entry only for an open handle, and without one the buttons are disabled.
  OnFirstPaint = [this] {
    cbHP->clear();
    if (HP34970A.Handle > 0) cbHP->addItem("9");
    if (cbHP->count() > 0) cbHP->setCurrentIndex(0);
    enable(cbHP->count() > 0);
  };
  connect(cbHP, &QComboBox::activated, this, [](int index) {
    // Units count from 1 and list items from 0, so the single item selects unit 1, the one
    // showEvent talks to.
    if (index >= 0) HP34970A.CurrentUnit = index + 1;
  });
  connect(btnOpen, &QPushButton::clicked, this, [] {
    const std::string program = morvelan::AssocProgram("ini");
    // Without an associated program nothing is started; the message is queued here and shown by
    // ShowMessages below.
    if (program.empty()) {
      morvelan::AddMessage("No program is associated with \"ini\" files");
    } else {
      morvelan::RunProgram(program, morvelan::JoinPath(Program_State.ParametersFolder, "Device.ini"), 1);
    }
    morvelan::ShowMessages();
  });
  for (const std::string& line :
       DeviceCommandNotes(morvelan::JoinPath(Program_State.IniFolder, "Device.ini"), "Agilent 34970A"))
    MemoW->Lines.Add(line);
  connect(btnSet, &QPushButton::clicked, this, [this] {
    int ch = 0;
    if (!morvelan::StrToIntOk(ui::S(Edit1->text()), ch)) return;
    enable(false);
    HP34970ASelectChannel(HP34970A.CurrentUnit, ch);
    // This label is more than a display: channel() reads the number back from it, so a measurement
    // uses the last channel set here and not an edited but unset entry.
    Label3->setText(QString::number(ch));
    enable(true);
  });
  // Shared by both Send buttons and copied into their handlers. It configures the channel first
  // and averages afterwards, as the average is taken with whatever configuration is in force; the
  // mean is in degrees Celsius for the thermocouple and in volts otherwise.
  auto measure = [this](bool thermocouple) {
    int ch = 0;
    // Tested before the buttons go off, so the early return has nothing to restore.
    if (!channel(ch)) return;
    enable(false);
    if (thermocouple) HP34970AConfigureThermocouple(HP34970A.CurrentUnit, ch);
    else HP34970AConfigureVolts(HP34970A.CurrentUnit, ch);
    double mean = 0, deviation = 0, time = 0;
    HP34970AReadAverage(HP34970A.CurrentUnit, mean, deviation, time);
    const std::string now = morvelan::FormatDateTime("hh:nn:ss", morvelan::Now());
    const std::string used = morvelan::FormatText("chan:%d (n:%d)", ch, HP34970A.ReadingsUsed);
    if (thermocouple) {
      lbTemp->setText(ui::Q(morvelan::FormatText(" T(\u00B0C) = %7.3f (%5.3f)", mean, deviation)));
      Label4->setText(ui::Q(now));
      Label5->setText(ui::Q(used));
    } else {
      lbVolt->setText(ui::Q(morvelan::FormatText(" V = %8.6f (%8.6f)", mean, deviation)));
      lbuVolt->setText(ui::Q(morvelan::FormatText("uV = %5.3f (%5.3f)", mean * 1e6, deviation * 1e6)));
      Label1->setText(ui::Q(now));
      Label2->setText(ui::Q(used));
    }
    enable(true);
  };
  connect(btnVolt, &QPushButton::clicked, this, [measure] { measure(false); });
  connect(btnTemp, &QPushButton::clicked, this, [measure] { measure(true); });
  connect(btnMemo, &QPushButton::clicked, this, [this] { run(false); });
  connect(btnRow, &QPushButton::clicked, this, [this] { run(true); });
  connect(btnErr, &QPushButton::clicked, this, [this] {
    enable(false);
    HP34970AReadErrors(HP34970A.CurrentUnit);
    // The errors arrive in the program's pending messages. They are shown in the memo and then
    // cleared, or the next ShowMessages would bring them up a second time.
    show_lines(MemoR, morvelan::PendingMessages());
    morvelan::ClearMessages();
    enable(true);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

// Until Set has been pressed the label is empty, so the operator gets the message instead of a
// measurement on an unknown channel.
bool TAgilVoltDlg::channel(int& ch) {
  const std::string text = ui::S(Label3->text());
  if (morvelan::StrToIntOk(text, ch)) return true;
  morvelan::AddMessage(morvelan::FormatText("Bad channel number: %s", text));
  morvelan::ShowMessages();
  return false;
}

void TAgilVoltDlg::enable(bool on) {
  for (QPushButton* b : {btnSet, btnVolt, btnTemp, btnMemo, btnErr}) b->setEnabled(on);
}

// Sends the lines from the caret on, or just the caret's line. Lines above the caret are not sent
// in either case.
void TAgilVoltDlg::run(bool rowOnly) {
  std::vector<std::string> lines = MemoW->Lines.All(), replies;
  const size_t first = static_cast<size_t>(MemoW->textCursor().blockNumber());
  // The end is exclusive: with the caret on index 2 of five lines, Row covers index 2 alone and
  // Send covers 2 to 4. The min() keeps Row inside the list.
  const size_t last = rowOnly ? std::min(first + 1, lines.size()) : lines.size();
  enable(false);
  for (size_t k = first; k < last; ++k) {
    const std::string line = lines[k];
    // A # anywhere in a line ends the run and that line is not sent, so text below it can stay in
    // the memo as notes. Empty lines are only skipped.
    if (line.find('#') != std::string::npos) break;
    if (line.empty()) continue;
    const double t0 = morvelan::TimeSec();
    HP34970ASend(HP34970A.CurrentUnit, line, false);
    // Only a query has an answer to fetch; reading after a plain command would wait for a reply
    // that does not come. The time shown covers sending and reading together.
    if (line.find('?') != std::string::npos) {
      std::string reply;
      HP34970ARead(HP34970A.CurrentUnit, reply);
      replies.push_back(reply);
      replies.push_back(morvelan::FormatText("= (%d) %ss =====", 1, morvelan::FormatText("%4.3f", morvelan::TimeSec() - t0)));
    }
    // Lets the window repaint and react between the lines of a long list.
    morvelan::ProcessMessages();
  }
  show_lines(MemoR, replies);
  enable(true);
}

void TAgilVoltDlg::showEvent(QShowEvent* e) {
  HP34970A.DialogVisible = true;
  if (HP34970A.Handle <= 0) {
    std::vector<std::string> box;
    std::string reply;
    // Opening the address is not enough: the instrument must also answer the identity query. The
    // && chain stops at the first failure, so nothing is sent over a handle that did not open.
    if (IeeeOpen(9, HP34970A.Handle) && HP34970ASend(1, "*IDN?", false) && HP34970ARead(1, reply)) {
      // The address is padded to two digits behind the 7, so address 9 with handle 3 reads "709:
      // 3".
      box = {reply, morvelan::FormatText("7%2.2d: %d", 9, HP34970A.Handle)};
    } else {
      // A handle that opened but gave no answer is closed again rather than kept as a connection.
      IeeeClose(HP34970A.Handle);
      box = {morvelan::FormatText("7%2.2d: %d Not Connected", 9, HP34970A.Handle)};
    }
    show_lines(MemoR, box);
  }
  ui::TForm::showEvent(e);
}

void TAgilVoltDlg::hideEvent(QHideEvent* e) {
  HP34970A.DialogVisible = false;
  ui::TForm::hideEvent(e);
}

}  // namespace crandel
