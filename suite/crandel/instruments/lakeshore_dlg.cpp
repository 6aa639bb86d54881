// The Lake Shore dialogs (lakeshore_dlg.h).
#include "suite/crandel/instruments/lakeshore_dlg.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/dialog_helpers.h"
#include "suite/crandel/instruments/lakeshore_zones.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Builds the two controller dialogs and turns their button clicks into instrument calls. The base
// constructor creates the PID, command, zone and curve groups and connects their buttons; each
// derived constructor adds its own groups and lays out both sets in one grid. Longer actions run
// synchronously between Busy(false) and Busy(true), while some 331 actions lock a single button.
// Handle and loop live in the global records Lake336 and Lake331, not in the dialog, and showing a
// dialog connects when its record has no handle yet. Number fields that cannot be parsed count as
// 0.
double real_of(QLineEdit* e) {
  double v = 0;
  return morvelan::StrToRealOk(ui::S(e->text()), v) ? v : 0;
}

// Follows the same rule as real_of: text that is no integer gives 0. For the 331 heater range an
// unreadable entry therefore becomes 0, which the dialog labels as off.
int int_of(QLineEdit* e) {
  int v = 0;
  return morvelan::StrToIntOk(ui::S(e->text()), v) ? v : 0;
}

ui::TSpinEdit* spin(QWidget* parent, const char* name, int min, int max, int value) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(min);
  s->SetMaxValue(max);
  s->SetValue(value);
  s->setMinimumWidth(60);
  return s;
}

// Starts on the first item. The handlers turn the index straight into an input letter or a command
// code, so the order of the items is part of the protocol and must not be changed for looks.
QComboBox* combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* c = named(new QComboBox(parent), name);
  for (const char* item : items) c->addItem(item);
  c->setCurrentIndex(0);
  // Its items whole where the dialog is narrow (a small screen).
  ui::KeepItemsWhole(c);
  return c;
}

// A menu entry by name, whether a command or a submenu.
QAction* menu_item(QObject* root, const char* name) {
  // Plain commands are looked up first, then submenus. A submenu is represented by its
  // menuAction(), so callers can enable or disable both kinds the same way. The result is null
  // when neither lookup finds the name, and Busy and showEvent test for that.
  if (QAction* a = ui::FindMenuItem(root, name)) return a;
  QMenu* m = ui::FindSubMenu(root, name);
  return m ? m->menuAction() : nullptr;
}

}  // namespace

QAction* TLake336Dlg::MenuItem(const char* name) { return menu_item(this, name); }

// Creates the shared groups but does not place them; the derived constructor must add them and
// CancelBtn to its own grid. Busy and ZoneLoop are pure virtual here, so they are called only
// inside the click handlers, which run once the derived object exists. highestCurve caps the curve
// number: 59 for the 336 and 41 for the 331.
TLakeDlgBase::TLakeDlgBase(LakeShore_Type& controller, const char* name, int highestCurve, QWidget* parent)
    : ui::TForm(parent, name), c_(controller) {
  SetStayOnTop(true);
  // group() hands back the layout of the new group through g, so g refers to the group made last.
  // Widgets must be added before the next group() call replaces it.
  QGridLayout* g = nullptr;
  GroupPid = group(this, " PID ", "GroupPid", g);
  EditP = named(new QLineEdit(GroupPid), "EditP");
  EditI = named(new QLineEdit(GroupPid), "EditI");
  EditD = named(new QLineEdit(GroupPid), "EditD");
  EditP->setToolTip("0 - 1000");
  EditI->setToolTip("0 - 1000");
  EditD->setToolTip("0 - 200");
  LabelP = named(new QLabel(GroupPid), "LabelP");
  LabelI = named(new QLabel(GroupPid), "LabelI");
  LabelD = named(new QLabel(GroupPid), "LabelD");
  for (QWidget* w : std::initializer_list<QWidget*>{EditP, EditI, EditD, LabelP, LabelI, LabelD}) w->setMinimumWidth(70);
  btnPidSet = named(new QPushButton("SET", GroupPid), "btnPidSet");
  btnPidRead = named(new QPushButton("Read", GroupPid), "btnPidRead");
  int column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{EditP, EditI, EditD, btnPidSet}) g->addWidget(w, 0, column++);
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelP, LabelI, LabelD, btnPidRead}) g->addWidget(w, 1, column++);

  GroupMeas = group(this, " Meas ", "GroupMeas", g);
  MemoW = new ui::TMemo(GroupMeas, "MemoW");
  MemoR = new ui::TMemo(GroupMeas, "MemoR");
  btnMemo = named(new QPushButton("Send", GroupMeas), "btnMemo");
  btnRow = named(new QPushButton("Curr Row", GroupMeas), "btnRow");
  SpinEditPaus = spin(GroupMeas, "SpinEditPaus", 0, 2000, 200);
  SpinEditPaus->SetIncrement(100);
  g->addWidget(MemoW, 0, 0, 1, 3);
  g->addWidget(MemoR, 0, 3, 1, 3);
  g->addWidget(btnMemo, 1, 0);
  g->addWidget(btnRow, 1, 1);
  g->addWidget(SpinEditPaus, 1, 2);

  GroupZones = group(this, " Zones ", "GroupZones", g);
  btnZoneWrite = named(new QPushButton("Write", GroupZones), "btnZoneWrite");
  btnZoneRead = named(new QPushButton("Read", GroupZones), "btnZoneRead");
  g->addWidget(btnZoneWrite, 0, 0);
  g->addWidget(btnZoneRead, 0, 1);

  GroupTcurve = group(this, " T curve ", "GroupTcurve", g);
  // Starts at 21, the lowest curve number that LakeCurveWrite accepts, so the Write button may
  // start enabled. Lower numbers can still be chosen because reading them is allowed.
  SpinEditTcurve = spin(GroupTcurve, "SpinEditTcurve", 1, highestCurve, 21);
  ComboBoxTcurve = combo(GroupTcurve, "ComboBoxTcurve", {"A", "B"});
  ComboBox3 = combo(GroupTcurve, "ComboBox3", {"mV/K", "V/K", "Ohm/K", "LogOhm/K"});
  ComboBox3->setCurrentIndex(3);
  LabelCRVHDR = named(new QLabel(GroupTcurve), "LabelCRVHDR");
  btnCurveWrite = named(new QPushButton("Write", GroupTcurve), "btnCurveWrite");
  btnCurveRead = named(new QPushButton("Read", GroupTcurve), "btnCurveRead");
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEditTcurve, ComboBoxTcurve, ComboBox3, btnCurveWrite, btnCurveRead})
    g->addWidget(w, 0, column++);
  g->addWidget(LabelCRVHDR, 1, 0, 1, 5);
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");

  // The command memo is filled beforehand with the notes that Device.ini holds for this device.
  // The name must match what is used in that file, and it depends on Is331 because both dialogs
  // share this constructor.
  const std::string device = c_.Is331 ? "LakeShore 331" : "LakeShore 336";
  for (const std::string& line : DeviceCommandNotes(morvelan::JoinPath(Program_State.IniFolder, "Device.ini"), device))
    MemoW->Lines.Add(line);

  connect(btnPidSet, &QPushButton::clicked, this, [this] {
    Busy(false);
    // All three edits are read before anything is sent, because ReadPid below overwrites them with
    // the values the controller reports. An empty or unreadable edit is sent on as 0.
    double p = real_of(EditP), i = real_of(EditI), d = real_of(EditD);
    LakeSetPid(c_, c_.Loop, p, i, d);
    ReadPid();
    Busy(true);
  });
  connect(btnPidRead, &QPushButton::clicked, this, [this] {
    Busy(false);
    ReadPid();
    Busy(true);
  });
  connect(btnMemo, &QPushButton::clicked, this, [this] { RunCommands(false); });
  connect(btnRow, &QPushButton::clicked, this, [this] { RunCommands(true); });
  // ZoneLoop() decides the target: the 336 takes it from its own spin edit, the 331 from its
  // controller record. The 331 constructor replaces this handler with one that locks less.
  connect(btnZoneWrite, &QPushButton::clicked, this, [this] {
    Busy(false);
    LakeZonesWrite(c_, ZoneLoop());
    Busy(true);
  });
  connect(btnZoneRead, &QPushButton::clicked, this, [this] {
    Busy(false);
    LakeZonesRead(c_, ZoneLoop());
    Busy(true);
  });
  // Runs on every keystroke, so a number being typed passes through low values: on the way to 25
  // the text is 2, which disables Write, and the second digit enables it again. The text is parsed
  // here separately, so that an entry that is no number keeps the button disabled whatever
  // SpinEditValue returns for it.
  connect(SpinEditTcurve->Edit(), &QLineEdit::textChanged, this, [this] {
    const int curve = ui::SpinEditValue(SpinEditTcurve, 21);
    int shown = 0;
    const bool above20 = morvelan::StrToIntOk(SpinEditTcurve->Text(), shown) && shown > 20;
    if (!above20) SpinEditTcurve->SetWarning(true);
    btnCurveWrite->setEnabled(above20 && curve > 20);
  });
  connect(btnCurveWrite, &QPushButton::clicked, this, [this] {
    Busy(false);
    std::string header;
    // currentIndex() is -1 when nothing is selected, and max() turns that into the first input.
    // Index 1 gives 'A' + 1 = 'B'.
    const char input = static_cast<char>('A' + std::max(0, ComboBoxTcurve->currentIndex()));
    // The header label is shown before the points are sent.
    LakeCurveWrite(c_, ui::SpinEditValue(SpinEditTcurve, 21), input, ComboBox3->currentIndex() + 1, header,
                   [this, &header](const std::string& point) {
                     LabelCRVHDR->setText(ui::Q(header));
                     btnCurveWrite->setText(ui::Q(point));
                     CurveProgress.push_back(point);
                   });
    // The button served as the progress display, so its caption is restored here. This also runs
    // when the user cancels the file choice and no point was sent.
    btnCurveWrite->setText("Write");
    Busy(true);
  });
  connect(btnCurveRead, &QPushButton::clicked, this, [this] {
    Busy(false);
    // The callback uses the button caption as a point counter. LakeCurveRead processes window
    // messages between points, which lets the caption repaint and is also why the controls have to
    // be locked during the transfer.
    LakeCurveRead(c_, ui::SpinEditValue(SpinEditTcurve, 21), [this](const std::string& point) {
      btnCurveRead->setText(ui::Q(point));
      CurveProgress.push_back(point);
    });
    btnCurveRead->setText("Read");
    Busy(true);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

// Reads the loop's PID values from the controller and puts them in both the labels and the edits.
// The SET handler calls it after writing, so the user sees what the controller holds and not what
// was typed.
void TLakeDlgBase::ReadPid() {
  double p = 0, i = 0, d = 0;
  LakeReadPid(c_, c_.Loop, p, i, d);
  LabelP->setText(ui::Q(morvelan::FormatText("P=%3.1f", p)));
  LabelI->setText(ui::Q(morvelan::FormatText(" I=%3.1f", i)));
  LabelD->setText(ui::Q(morvelan::FormatText("D=%3.1f", d)));
  EditP->setText(ui::Q(morvelan::GeneralText(p)));
  EditI->setText(ui::Q(morvelan::GeneralText(i)));
  EditD->setText(ui::Q(morvelan::GeneralText(d)));
}

// Sends the lines of the left memo, or with rowOnly just the one at the caret, and shows the
// replies in the right memo. The pause from the spin edit is passed along with them.
void TLakeDlgBase::RunCommands(bool rowOnly) {
  std::vector<std::string> lines = MemoW->Lines.All(), replies;
  // blockNumber() counts text blocks from 0, which matches the index into lines. With the caret in
  // the third line it is 2.
  const size_t caret = static_cast<size_t>(MemoW->textCursor().blockNumber());
  Busy(false);
  const int pause = ui::SpinEditValue(SpinEditPaus, 0);
  // The replies replace the right memo only when the run reports success; otherwise the earlier
  // text stays.
  if (LakeRunCommands(c_, lines, caret, rowOnly, pause, replies)) show_lines(MemoR, replies);
  Busy(true);
  // Busy(false) disabled the group that holds the memo, and a disabled widget loses the keyboard
  // focus. It can take it back only after Busy(true), so this line has to come last.
  MemoW->setFocus();
}

// Connects on showing when the controller has no handle yet. A failed attempt that leaves the
// handle at 0 or below is repeated the next time the dialog is shown, while a handle that is
// already open is used as it is.
void TLakeDlgBase::showEvent(QShowEvent* e) {
  if (c_.Handle <= 0) {
    InstrumentAccess access;
    // The connection settings are copied into a separate access record, and only the handle is
    // copied back afterwards. The connection messages go to the right memo, so the user sees there
    // how the attempt went.
    access.Address = c_.Address;
    access.Handle = c_.Handle;
    access.Threshold = 0;
    access.TimeoutMs = 2000;
    access.SendWaitMs = c_.SendWait;
    access.ReadWaitMs = c_.ReadWait;
    std::vector<std::string> box;
    InstrumentConnect(access, box);
    c_.Handle = access.Handle;
    show_lines(MemoR, box);
  }
  ui::TForm::showEvent(e);
}

// ------------------------------------------------------------------ 336

TLake336Dlg::TLake336Dlg(QWidget* parent) : TLakeDlgBase(Lake336, "Lake336Dlg", 59, parent) {
  SetCaption("LakeShore 336");
  // The base offers inputs A and B, which is all the 331 has. The 336 adds C and D, and they must
  // follow in this order because the curve handler computes the letter from the index.
  ComboBoxTcurve->addItem("C");
  ComboBoxTcurve->addItem("D");
  QGridLayout* g = nullptr;
  GroupReadT = group(this, " Read Temperature ", "GroupReadT", g);
  ComboBox2 = combo(GroupReadT, "ComboBox2", {"A", "B", "C", "D"});
  btnReadT = named(new QPushButton("Send", GroupReadT), "btnReadT");
  LabelT = named(new QLabel(GroupReadT), "LabelT");
  LabelS = named(new QLabel(GroupReadT), "LabelS");
  g->addWidget(ComboBox2, 0, 0);
  g->addWidget(btnReadT, 0, 1);
  g->addWidget(LabelT, 1, 0);
  g->addWidget(LabelS, 1, 1);

  GroupSetT = group(this, " Set Temperature, Ramp ", "GroupSetT", g);
  SpinEditSETP = spin(GroupSetT, "SpinEditSETP", 1, 2, 1);
  Edit1 = named(new QLineEdit(GroupSetT), "Edit1");
  Edit2 = named(new QLineEdit(GroupSetT), "Edit2");
  Edit1->setPlaceholderText("Temp (K)");
  Edit2->setPlaceholderText("Rate (K/min)");
  Edit1->setMinimumWidth(70);
  Edit2->setMinimumWidth(70);
  btnSetT = named(new QPushButton("Send", GroupSetT), "btnSetT");
  int column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEditSETP, Edit1, Edit2, btnSetT}) g->addWidget(w, 0, column++);

  GroupPower = group(this, " Read Power ", "GroupPower", g);
  SpinEditHTR = spin(GroupPower, "SpinEditHTR", 1, 2, 1);
  btnPower = named(new QPushButton("Send", GroupPower), "btnPower");
  Label1 = named(new QLabel(GroupPower), "Label1");
  btnTunest = named(new QPushButton("TUNEST?", GroupPower), "btnTunest");
  btnOutmode = named(new QPushButton("OUTMODE?", GroupPower), "btnOutmode");
  LabelAtune = named(new QLabel(GroupPower), "LabelAtune");
  LabelOutmode = named(new QLabel(GroupPower), "LabelOutmode");
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEditHTR, btnPower, Label1}) g->addWidget(w, 0, column++);
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{btnTunest, LabelAtune, btnOutmode, LabelOutmode}) g->addWidget(w, 1, column++);

  GroupRange = group(this, " Set Heater Range ", "GroupRange", g);
  SpinEditSetRange = spin(GroupRange, "SpinEditSetRange", 1, 2, 1);
  // The index is itself the range code passed to Lake336SetHeaterRange: Off is 0, Low 1, Med 2 and
  // High 3.
  ComboBox1 = combo(GroupRange, "ComboBox1", {"Off", "Low", "Med", "High"});
  btnRange = named(new QPushButton("Send", GroupRange), "btnRange");
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{SpinEditSetRange, ComboBox1, btnRange}) g->addWidget(w, 0, column++);

  GroupDisplay = group(this, " Display field ", "GroupDisplay", g);
  cbDisplayTabs = named(new QCheckBox("Tabs", GroupDisplay), "cbDisplayTabs");
  cbDisplaySensor = named(new QCheckBox("Sensor", GroupDisplay), "cbDisplaySensor");
  cbDisplayTabs->setChecked(true);
  btnDisplay = named(new QPushButton("SET", GroupDisplay), "btnDisplay");
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{cbDisplayTabs, cbDisplaySensor, btnDisplay}) g->addWidget(w, 0, column++);

  GroupInput = group(this, " Input, curve ", "GroupInput", g);
  ComboBox4 = combo(GroupInput, "ComboBox4", {"A", "B", "C", "D"});
  // Only the index of the entry goes to Lake336SetSensorType, not the curve number in brackets.
  // Choosing "Cernox [22]" passes 2, so this list has to stay in step with that function.
  ComboBox5 = combo(GroupInput, "ComboBox5",
                    {"DT-670 [02]", "Cernox [21]", "Cernox [22]", "Cernox [23]", "Cernox [24]", "Cernox [25]"});
  btnInput = named(new QPushButton("Send", GroupInput), "btnInput");
  column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox4, ComboBox5, btnInput}) g->addWidget(w, 0, column++);

  // The zone group's loop and its ramp edit (the zone ramp stays the constant 1.0 K/min).
  SpinEditZone = spin(GroupZones, "SpinEditZone", 1, 2, 1);
  Edit3 = named(new QLineEdit("1.0", GroupZones), "Edit3");
  // g has moved on to later groups by now, so the zone grid is fetched from the group itself. The
  // cast relies on group() having installed a QGridLayout. Row 0 already holds the base's Write
  // and Read buttons.
  auto* zl = static_cast<QGridLayout*>(GroupZones->layout());
  zl->addWidget(SpinEditZone, 1, 0);
  zl->addWidget(new QLabel("Ramp (K/min):", GroupZones), 1, 1);
  zl->addWidget(Edit3, 1, 2);

  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  grid->addWidget(GroupReadT, 0, 0);
  grid->addWidget(GroupSetT, 0, 1);
  grid->addWidget(GroupPower, 1, 0);
  grid->addWidget(GroupRange, 1, 1);
  grid->addWidget(GroupPid, 2, 0);
  grid->addWidget(GroupDisplay, 2, 1);
  grid->addWidget(GroupInput, 3, 0);
  grid->addWidget(GroupZones, 3, 1);
  grid->addWidget(GroupTcurve, 4, 0, 1, 2);
  grid->addWidget(GroupMeas, 5, 0, 1, 2);
  grid->addWidget(CancelBtn, 6, 1);

  // Sends the queries one at a time and reads each reply before the next is sent, so question and
  // answer stay paired. The list appears in the right memo only when all the replies are in.
  auto query_all = [this](const std::vector<std::string>& queries) {
    std::vector<std::string> box;
    for (const std::string& q : queries) {
      std::string reply;
      Lake336Send(q);
      Lake336Read(reply);
      box.push_back(morvelan::FormatText("%s: %s", q, reply));
    }
    show_lines(MemoR, box);
  };
  // The helper lambdas are captured by value here and in the menu table, because they are locals
  // of the constructor while the menu actions run long after it has returned. For INCRV the
  // queries are "INCRV? A" to "INCRV? D".
  auto per_input = [query_all](const char* word) {
    std::vector<std::string> queries;
    for (const char* letter : {"A", "B", "C", "D"}) queries.push_back(morvelan::FormatText("%s? %s", std::string(word), std::string(letter)));
    query_all(queries);
  };
  // The mode counts up with the terms being tuned: 0 for P, 1 for PI and 2 for PID. The label
  // changes only when Lake336AutoTune reports success.
  auto autotune = [this](int mode) {
    std::string state;
    if (Lake336AutoTune(mode, state)) LabelAtune->setText(ui::Q(morvelan::FormatText("%s", state)));
  };
  ui::BuildMenuBar(MenuBar(), {
      {0, "MenuSensor", "Sensor", nullptr},
      {1, "MenuIncrv", "Input Curve Number", [per_input] { per_input("INCRV"); }},
      {1, "MenuIntype", "Input Type Parameter", [per_input] { per_input("INTYPE"); }},
      {1, "MenuInname", "Sensor Input Name", [per_input] { per_input("INNAME"); }},
      {0, "MenuTcurve", "T curve", nullptr},
      {1, "MenuCrvhdr", "Curve Header", [query_all] {
         std::vector<std::string> queries;
         for (int k = 1; k <= 59; ++k) queries.push_back(morvelan::FormatText("CRVHDR? %d", k));
         query_all(queries);
       }},
      {0, "MenuAutotune", "Autotune", nullptr},
      {1, "MenuAtunePid", "AutoTune PID", [autotune] { autotune(2); }},
      {1, "MenuAtunePi", "AutoTune PI", [autotune] { autotune(1); }},
      {1, "MenuAtuneP", "AutoTune P", [autotune] { autotune(0); }},
  });

  connect(btnReadT, &QPushButton::clicked, this, [this] {
    Busy(false);
    std::string t, s;
    Lake336ReadTemperatureTexts(static_cast<char>('A' + std::max(0, ComboBox2->currentIndex())), t, s);
    LabelT->setText(ui::Q(t));
    LabelS->setText(ui::Q(s));
    Busy(true);
    // The focus goes back to the input choice only after Busy(true), since the combo cannot take
    // it while its group is disabled. The next input can then be picked from the keyboard.
    ComboBox2->setFocus();
  });
  connect(btnSetT, &QPushButton::clicked, this, [this] {
    Busy(false);
    // The argument order is set point number, rate, temperature, the reverse of the edits on
    // screen: Edit2 holds the rate and Edit1 the temperature.
    Lake336SetRampSetpoint(ui::SpinEditValue(SpinEditSETP, 1), real_of(Edit2), real_of(Edit1));
    Busy(true);
  });
  connect(btnPower, &QPushButton::clicked, this, [this] {
    Busy(false);
    double heater = 0;
    int range = 0;
    LakeReadHeater(Lake336, ui::SpinEditValue(SpinEditHTR, 1), heater, range);
    Label1->setText(ui::Q(morvelan::FormatText("OP=%3.2f  Range=%d", heater, range)));
    Busy(true);
  });
  connect(btnTunest, &QPushButton::clicked, this, [this] {
    std::string reply;
    Lake336Send("TUNEST?");
    Lake336Read(reply);
    LabelAtune->setText(ui::Q(reply));
  });
  connect(btnOutmode, &QPushButton::clicked, this, [this] {
    std::string reply;
    // Asks about the loop set in the controller record, independent of the heater number in the
    // spin edit above it.
    Lake336Send(morvelan::FormatText("OUTMODE? %d", Lake336.Loop));
    Lake336Read(reply);
    LabelOutmode->setText(ui::Q(reply));
  });
  connect(btnRange, &QPushButton::clicked, this, [this] {
    Busy(false);
    Lake336SetHeaterRange(ui::SpinEditValue(SpinEditSetRange, 1), std::max(0, ComboBox1->currentIndex()));
    Busy(true);
  });
  connect(btnDisplay, &QPushButton::clicked, this,
          [this] { Lake336SetDisplay(cbDisplayTabs->isChecked(), cbDisplaySensor->isChecked()); });
  connect(btnInput, &QPushButton::clicked, this, [this] {
    Lake336SetSensorType(static_cast<char>('A' + std::max(0, ComboBox4->currentIndex())), std::max(0, ComboBox5->currentIndex()));
  });
}

// The 336 lets the user choose the zone loop, 1 or 2, apart from the loop that the PID group uses.
int TLake336Dlg::ZoneLoop() { return ui::SpinEditValue(SpinEditZone, 1); }

// Locks or frees the groups and menu entries that talk to the controller. The Autotune submenu
// itself is not in the list, because its state comes from AutoTuneAllowed in showEvent and
// enabling it here would override that; its three commands are switched instead.
void TLake336Dlg::Busy(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{GroupRange, GroupMeas, GroupReadT, GroupSetT, GroupPower, GroupInput,
                                                    GroupZones, GroupTcurve, GroupPid})
    w->setEnabled(on);
  for (const char* item : {"MenuSensor", "MenuTcurve", "MenuAtunePid", "MenuAtunePi", "MenuAtuneP"})
    if (QAction* a = menu_item(this, item)) a->setEnabled(on);
}

void TLake336Dlg::showEvent(QShowEvent* e) {
  // Taken from the controller record at each showing, so a change to AutoTuneAllowed takes effect
  // the next time the dialog is opened.
  if (QAction* a = menu_item(this, "MenuAutotune")) a->setEnabled(Lake336.AutoTuneAllowed);
  TLakeDlgBase::showEvent(e);
}

// ------------------------------------------------------------------ 331

TLake331Dlg::TLake331Dlg(QWidget* parent) : TLakeDlgBase(Lake331, "Lake331Dlg", 41, parent) {
  SetCaption("LakeShore 331");
  QGridLayout* g = nullptr;
  GroupReadT = group(this, " Read Temperature ", "GroupReadT", g);
  btnReadT = named(new QPushButton("Send", GroupReadT), "btnReadT");
  LabelTA = named(new QLabel(GroupReadT), "LabelTA");
  LabelTB = named(new QLabel(GroupReadT), "LabelTB");
  g->addWidget(btnReadT, 0, 0);
  g->addWidget(LabelTA, 1, 0);
  g->addWidget(LabelTB, 2, 0);

  GroupSetT = group(this, "Set Temperature,Rate ", "GroupSetT", g);
  Edit1 = named(new QLineEdit(GroupSetT), "Edit1");
  Edit2 = named(new QLineEdit(GroupSetT), "Edit2");
  Edit1->setPlaceholderText("Temp (K)");
  Edit2->setPlaceholderText("Rate (K/min)");
  btnSetT = named(new QPushButton("Send", GroupSetT), "btnSetT");
  g->addWidget(Edit1, 0, 0);
  g->addWidget(Edit2, 0, 1);
  g->addWidget(btnSetT, 0, 2);

  GroupRange = group(this, " Set Heater Range ", "GroupRange", g);
  Edit3 = named(new QLineEdit(GroupRange), "Edit3");
  btnRange = named(new QPushButton("Send", GroupRange), "btnRange");
  g->addWidget(new QLabel("0=off 1=Low", GroupRange), 0, 0);
  g->addWidget(new QLabel("2=Med 3=high", GroupRange), 1, 0);
  g->addWidget(Edit3, 0, 1);
  g->addWidget(btnRange, 1, 1);

  GroupPower = group(this, " Read Power ", "GroupPower", g);
  btnPower = named(new QPushButton("Send", GroupPower), "btnPower");
  Label1 = named(new QLabel(GroupPower), "Label1");
  g->addWidget(btnPower, 0, 0);
  g->addWidget(Label1, 0, 1);
  Label2 = named(new QLabel(ui::Q(morvelan::FormatText("LOOP: %d", Lake331.Loop)), this), "Label2");

  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  grid->addWidget(GroupReadT, 0, 0);
  grid->addWidget(GroupSetT, 0, 1);
  grid->addWidget(GroupRange, 1, 0);
  grid->addWidget(GroupPower, 1, 1);
  grid->addWidget(GroupPid, 2, 0);
  grid->addWidget(Label2, 2, 1);
  grid->addWidget(GroupZones, 3, 0);
  grid->addWidget(GroupTcurve, 3, 1);
  grid->addWidget(GroupMeas, 4, 0, 1, 2);
  grid->addWidget(CancelBtn, 5, 1);

  // These actions lock only their own button.
  auto own = [this](QPushButton* b, std::function<void()> action) {
    // The action is copied into the handler, because own and its arguments are gone once the
    // constructor returns. The button is disabled while the action runs, so it cannot be started a
    // second time from the same button.
    connect(b, &QPushButton::clicked, this, [b, action] {
      b->setEnabled(false);
      action();
      b->setEnabled(true);
    });
  };
  own(btnReadT, [this] {
    // Both inputs are read first and then stamped with one common time, so the two labels show the
    // same moment. The time that LakeReadKelvin delivers is not used here.
    double ta = 0, tb = 0, time = 0;
    LakeReadKelvin(Lake331, 'A', ta, time);
    LakeReadKelvin(Lake331, 'B', tb, time);
    const std::string now = morvelan::DateTimeText(morvelan::Now());
    LabelTA->setText(ui::Q(morvelan::FormatText("%s: T=%3.2f", now, ta)));
    LabelTB->setText(ui::Q(morvelan::FormatText("%s: T=%3.2f", now, tb)));
  });
  own(btnSetT, [this] { Lake331SetRampSetpoint(Lake331.Loop, real_of(Edit2), real_of(Edit1)); });
  own(btnRange, [this] { Lake331SetHeaterRange(int_of(Edit3)); });
  own(btnPower, [this] {
    double heater = 0;
    int range = 0;
    LakeReadHeater(Lake331, Lake331.Loop, heater, range);
    Label1->setText(ui::Q(morvelan::FormatText("OP=%3.2f  Range=%d", heater, range)));
  });
  // The zone "Write" locks only its own button as well.
  disconnect(btnZoneWrite, &QPushButton::clicked, nullptr, nullptr);
  own(btnZoneWrite, [this] { LakeZonesWrite(Lake331, Lake331.Loop); });
}

// Used by the handlers inherited from the base, such as those for curves and the command list.
// Unlike the 336 version it also locks Cancel, so that button cannot close the dialog during such
// an action.
void TLake331Dlg::Busy(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{GroupRange, GroupMeas, GroupReadT, GroupSetT, GroupPower, GroupZones,
                                                    GroupTcurve, CancelBtn})
    w->setEnabled(on);
}

}  // namespace crandel
