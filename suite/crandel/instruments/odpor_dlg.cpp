// The resistivity dialog (odpor_dlg.h).
#include "suite/crandel/instruments/odpor_dlg.h"

#include <QHBoxLayout>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Gives the operator the resistivity measurement as automatic and manual commands. Start, Ohm and
// Volt run between OdporBegin and OdporEnd, which hold the program-wide ReadingOn flag and keep
// the controls off, so a second command cannot start meanwhile. Open, Meas and Close drive the
// source step by step without setting that flag. The measuring code leaves its text in Odpor.Memo,
// and ShowMemo copies it to the window.
const double Windows[5][2] = {{0.0002, 0.001}, {0.002, 0.01}, {0.02, 0.1}, {0.2, 1.0}, {0, 1.0}};

void read_status(const char* text) {
  if (Program_State.Hooks.ShowReadStatus) Program_State.Hooks.ShowReadStatus(text);
}

}  // namespace

// A true result must be paired with OdporEnd, or ReadingOn stays set and later commands are
// refused. On false nothing is left to undo: the controls are already back on if initialising the
// instruments failed.
bool OdporBegin() {
  CrandelState& st = Program_State;
  if (st.ReadingOn) return false;
  OdporEnableControls(false);
  if (!st.DevicesInitialized && st.Hooks.InitDevices) st.Hooks.InitDevices();
  if (!st.DevicesInitialized) {
    read_status("READ OFF");
    OdporEnableControls(true);
    return false;
  }
  st.ReadingOn = true;
  read_status("READ ON");
  if (st.Hooks.ShowRunState) st.Hooks.ShowRunState(1);
  Odpor.Memo.clear();
  return true;
}

void OdporEnd() {
  OdporEnableControls(true);
  Program_State.ReadingOn = false;
  read_status("READ OFF");
  morvelan::ShowMessages();
}

TOdporDlg::TOdporDlg(QWidget* parent) : ui::TForm(parent, "OdporDlg") {
  SetCaption("Resistivity");
  auto* row = new QHBoxLayout;
  Layout()->addLayout(row);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (int n = 1; n <= Odpor_Max_Index; ++n)
    ComboBox1->addItem(ui::Q(morvelan::FormatText(" %2d: %1.3gmA ", n, OdporCurrents[static_cast<size_t>(n)])));
  // Qt makes the first added item current; -1 undoes this, so the handlers see n = 0 and do
  // nothing until a current is picked. Item k stands for table index k + 1, as index 0 is not
  // listed.
  ComboBox1->setCurrentIndex(-1);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName("ComboBox2");
  // The table is in volts and the captions in millivolts: the first row reads 0.2mV-1mV.
  for (const auto& w : Windows)
    ComboBox2->addItem(ui::Q(morvelan::FormatText(" %1.4gmV-%1.4gmV ", w[0] * 1000, w[1] * 1000)));
  row->addWidget(ComboBox1);
  row->addWidget(ComboBox2);
  lbProudMer = new QLabel(this);
  lbProudMer->setObjectName("lbProudMer");
  row->addWidget(lbProudMer);
  auto* buttons = new QHBoxLayout;
  Layout()->addLayout(buttons);
  auto button = [&](const char* name, const char* caption) { return AddNamedButton(this, buttons, name, caption); };
  btnStart = button("btnStart", "Start");
  btnOhm = button("btnOhm", "Ohm");
  btnVolt = button("btnVolt", "Volt");
  btnVolt->setVisible(false);  // hidden in the form
  Button1 = button("Button1", "Reset");
  CancelBtn = button("CancelBtn", "Cancel");
  // Panel2 holds the manual source commands and its state panel, in a row
  // of its own: the dialog then fits the column right of the stability
  // window (and a small screen) instead of covering the measured data.
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  auto* manual = new QHBoxLayout(Panel2);
  manual->setContentsMargins(0, 0, 0, 0);
  Layout()->addWidget(Panel2);
  Button4 = AddNamedButton(Panel2, manual, "Button4", "Open");
  Button5 = AddNamedButton(Panel2, manual, "Button5", "Meas");
  Button6 = AddNamedButton(Panel2, manual, "Button6", "Close");
  Panel1 = new QLabel(Panel2);
  Panel1->setObjectName("Panel1");
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setMinimumWidth(20);
  Panel1->setAutoFillBackground(true);
  manual->addWidget(Panel1);
  OdporClearResults();
  // Needs the three source buttons and Panel1, so it can only come after they are created.
  ShowSource(false);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Layout()->addWidget(Memo1);
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [](int k) {
    if (k < 0 || k > 4) return;
    Odpor.Lower = Windows[k][0];
    Odpor.Upper = Windows[k][1];
  });
  ComboBox2->setCurrentIndex(0);
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btnOhm, &QPushButton::clicked, this, [this] { btnOhmClick(); });
  connect(btnVolt, &QPushButton::clicked, this, [this] { btnVoltClick(); });
  StopReadingOnEscape(this);
  connect(Button4, &QPushButton::clicked, this, [this] {
    const int n = ComboBox1->currentIndex() + 1;
    if (n < 1) return;
    // Clearing here leaves the bracketing temperatures at 0, so the Close button's results use the
    // average of Ch_Tabs.
    OdporClearResults();
    OdporOpen(Odpor.Compliance);
    double read_back = 0;
    OdporApplyCurrent(n, read_back);
  });
  connect(Button5, &QPushButton::clicked, this, [this] {
    const int n = ComboBox1->currentIndex() + 1;
    if (Program_State.ReadingOn || n < 1) return;
    OdporMeasureStep(n);
    ShowMemo();
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    OdporClose();
    OdporShowResults(-1);
    ShowMemo();
  });
  // Index 0 makes the next automatic point search from the smallest current instead of starting at
  // the last one used.
  connect(Button1, &QPushButton::clicked, this, [] { Odpor.CurrentIndex = 0; });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

void TOdporDlg::ShowMemo() {
  QStringList lines;
  for (const std::string& line : Odpor.Memo) lines << ui::Q(line);
  Memo1->setPlainText(lines.join("\n"));
}

void TOdporDlg::ShowSource(bool open) {
  Button4->setEnabled(!open);
  Button5->setEnabled(open);
  Button6->setEnabled(open);
  Panel1->setText(open ? "O" : "C");
  QPalette p = Panel1->palette();
  p.setColor(QPalette::Window, open ? QColor(Qt::green) : QColor(Qt::white));
  Panel1->setPalette(p);
}

void TOdporDlg::EnableControls(bool on) {
  btnStart->setEnabled(on);
  btnOhm->setEnabled(on);
  btnVolt->setEnabled(on);
  Panel2->setVisible(on);
}

void TOdporDlg::OdporPlaceWindow(int stabWidth, int resultsBottom) {
  // The frame's top is found from its bottom row: with resultsBottom 799 and a height of 300 it is
  // 500, and the frame covers rows 500 to 799.
  move(stabWidth, resultsBottom + 1 - ui::ExpectedFrameGeometry(this).height());
  ui::KeepOnScreen(this);
}

void TOdporDlg::btnVoltClick() {
  const int n = ComboBox1->currentIndex() + 1;
  // The choice is tested first, so that OdporBegin does not switch reading on for a command that
  // then returns without OdporEnd.
  if (n < 1 || !OdporBegin()) return;
  MeasureDiodeVoltage(n);
  ShowMemo();
  OdporEnd();
}

void TOdporDlg::btnStartClick() {
  if (!OdporBegin()) return;
  MerOdpor2p(6);
  // The -1 stands for a point outside a Seebeck step: the fallback temperature is the Ch_Tabs
  // average, and the channels are enabled again after each sample temperature reading.
  MerOdpor(-1);
  ShowMemo();
  OdporEnd();
}

void TOdporDlg::btnOhmClick() {
  const int n = ComboBox1->currentIndex() + 1;
  if (n < 1 || !OdporBegin()) return;
  OdporClearResults();
  OdporOpen(Odpor.Compliance);
  // The chosen index stays in Odpor.CurrentIndex, so a later Start begins from this current unless
  // Reset is pressed.
  OdporMeasureStep(n);
  OdporClose();
  OdporShowResults(-1);
  ShowMemo();
  OdporEnd();
}

}  // namespace crandel
