// The CS-4 and TM-600 dialogs (cryomagnet_forms.h).
#include "suite/crandel/instruments/cryomagnet_forms.h"

#include <QGridLayout>
#include <QGroupBox>

#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/ui/qt_text.h"

namespace crandel {

namespace {

// Builds the two instrument dialogs and ties their buttons to the driver functions. Small helpers
// create named widgets in group boxes stacked in one column, and both dialogs share the manual
// command memo and the connection made on showing. In the CS-4 dialog the driver functions leave
// their texts in CryoMagnet, and Refresh copies them to the labels, so it has to run after an
// action. The TM-600 dialog instead puts the raw replies straight into its labels. Handlers run to
// their end within the click, with the button disabled where a second click would get in the way.
QPushButton* push(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QLabel* label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

// The box gets its own grid at once, which layout_of() relies on, and takes the given row in
// column 0 of the dialog's grid.
QGroupBox* group(QWidget* parent, QGridLayout* grid, const char* title, int row) {
  auto* g = new QGroupBox(title, parent);
  g->setLayout(new QGridLayout);
  grid->addWidget(g, row, 0);
  return g;
}

// The unchecked cast holds only for boxes made by group(), whose layout is a QGridLayout. A box
// with another layout must not be passed here.
QGridLayout* layout_of(QGroupBox* g) { return static_cast<QGridLayout*>(g->layout()); }

// The " Meas " group: command box, reply box and its "Send".
void meas_group(QWidget* parent, QGridLayout* grid, int row, ui::TMemo*& memoW, ui::TMemo*& memoR, QPushButton*& send) {
  QGroupBox* meas = group(parent, grid, " Meas ", row);
  memoW = new ui::TMemo(meas, "MemoW");
  memoR = new ui::TMemo(meas, "MemoR");
  send = push(meas, "btnMemo", "Send");
  layout_of(meas)->addWidget(memoW, 0, 0);
  layout_of(meas)->addWidget(memoR, 0, 1);
  layout_of(meas)->addWidget(send, 1, 0);
}

// Connects on showing when the handle is not open; the lines go to the reply memo.
void connect_on_show(InstrumentAccess& d, ui::TMemo* memoR) {
  // Showing an already connected dialog again does nothing. Only a handle above 0 counts as open,
  // so a failed connection is tried again at the next showing.
  if (d.Handle > 0) return;
  std::vector<std::string> lines;
  InstrumentConnect(d, lines);
  for (const std::string& line : lines) memoR->Lines.Add(line);
}

// The manual command memo of a dialog over its instrument.
void run_memo(InstrumentAccess& d, ui::TMemo* memoW, ui::TMemo* memoR, QPushButton* send, QPushButton* cancel) {
  std::vector<std::string> commands = memoW->Lines.All(), replies;
  // The block number is the caret's line counted from 0, so it serves as an index into commands:
  // with the caret on the third line it is 2.
  const int caret = memoW->textCursor().blockNumber();
  // Both buttons follow the flag given to the callback, so Cancel cannot close the dialog while
  // they are switched off. The reply memo keeps its former text until the run has returned.
  RunManualCommands(d, commands, static_cast<size_t>(caret), replies, [&](bool on) {
    send->setEnabled(on);
    cancel->setEnabled(on);
  });
  memoR->Lines.Clear();
  for (const std::string& r : replies) memoR->Lines.Add(r);
}

}  // namespace

TMagnetDlg::TMagnetDlg(QWidget* parent) : ui::TForm(parent, "MagnetDlg") {
  SetCaption("CS-4");
  SetStayOnTop(true);
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  QGroupBox* field = group(this, grid, " Field ", 0);
  Button2 = push(field, "Button2", "Send");
  Label2 = label(field, "Label2");
  layout_of(field)->addWidget(Button2, 0, 0);
  layout_of(field)->addWidget(Label2, 0, 1);
  QGroupBox* limits = group(this, grid, " Field Limits ", 1);
  EditULIM = new QLineEdit(limits);
  EditULIM->setObjectName("EditULIM");
  EditLLIM = new QLineEdit(limits);
  EditLLIM->setObjectName("EditLLIM");
  Button3 = push(limits, "Button3", "Send");
  lbULIM = label(limits, "lbULIM");
  lbLLIM = label(limits, "lbLLIM");
  layout_of(limits)->addWidget(EditULIM, 0, 0);
  layout_of(limits)->addWidget(lbULIM, 0, 1);
  layout_of(limits)->addWidget(EditLLIM, 1, 0);
  layout_of(limits)->addWidget(lbLLIM, 1, 1);
  layout_of(limits)->addWidget(Button3, 2, 0);
  QGroupBox* sweep = group(this, grid, " SWEEP ", 2);
  ButtonUp = push(sweep, "ButtonUp", "UP");
  ButtonDown = push(sweep, "ButtonDown", "DOWN");
  ButtonZero = push(sweep, "ButtonZero", "ZERO");
  ButtonPause = push(sweep, "ButtonPause", "Pause");
  lbSweep = label(sweep, "lbSweep");
  int column = 0;
  // The four buttons take columns 0 to 3, and the label below spans all four. Another button here
  // needs a wider span there.
  for (QPushButton* b : {ButtonUp, ButtonDown, ButtonZero, ButtonPause}) layout_of(sweep)->addWidget(b, 0, column++);
  layout_of(sweep)->addWidget(lbSweep, 1, 0, 1, 4);
  QGroupBox* rates = group(this, grid, " Rates ", 3);
  Button1 = push(rates, "Button1", "Send");
  lbRates1 = label(rates, "lbRates1");
  lbRates2 = label(rates, "lbRates2");
  layout_of(rates)->addWidget(Button1, 0, 0);
  layout_of(rates)->addWidget(lbRates1, 0, 1);
  layout_of(rates)->addWidget(lbRates2, 1, 1);
  QGroupBox* fast = group(this, grid, " Rate Fast (T/s) ", 4);
  EditRateFast = new QLineEdit(fast);
  EditRateFast->setObjectName("EditRateFast");
  Button5 = push(fast, "Button5", "Send");
  lbRateA = label(fast, "lbRateA");
  layout_of(fast)->addWidget(EditRateFast, 0, 0);
  layout_of(fast)->addWidget(Button5, 0, 1);
  layout_of(fast)->addWidget(lbRateA, 0, 2);
  meas_group(this, grid, 5, MemoW, MemoR, btnMemo);
  CancelBtn = push(this, "CancelBtn", "Cancel");
  Layout()->addWidget(CancelBtn);

  // The command notes are loaded once, when the dialog is built; later changes to Device.ini
  // appear only in a newly built dialog.
  for (const std::string& line : DeviceCommandNotes(morvelan::JoinPath(Program_State.ParametersFolder, "Device.ini"),
                                                    DeviceNames[Dev_CS4]))
    MemoW->Lines.Add(line);
  OnShow = [this] { connect_on_show(CryoMagnet.CS4, MemoR); };
  // A group's "Send" is disabled while its action runs.
  auto busy = [this](QPushButton* b, auto action) {
    b->setEnabled(false);
    action();
    b->setEnabled(true);
    Refresh();
  };
  connect(Button2, &QPushButton::clicked, this, [this, busy] {
    busy(Button2, [this] {
      std::string iout, vout;
      // The read is skipped when the send fails, and the text then stays empty. Replies of "1.0000
      // T" and "1.500 V" join to "1.0000 T 1.500 V ".
      CS4Send("IOUT?") && CS4Read(iout);
      CS4Send("VOUT?") && CS4Read(vout);
      CryoMagnet.FieldLabel = iout + " " + vout + " ";
    });
  });
  // The edits are passed on as typed; CS4SendLimits does the parsing and range checks, and the
  // labels then show what the supply reports.
  connect(Button3, &QPushButton::clicked, this,
          [this, busy] { busy(Button3, [this] { CS4SendLimits(ui::S(EditULIM->text()), ui::S(EditLLIM->text())); }); });
  for (QPushButton* b : {ButtonUp, ButtonDown, ButtonZero, ButtonPause})
    connect(b, &QPushButton::clicked, this, [this, b] {
      // The caption itself selects the command, so it is more than display text: a button renamed
      // from "UP" would send "SWEEP PAUSE". The lambda copies b because the loop variable is gone
      // by the time of a click.
      CS4Sweep(ui::S(b->text()));
      Refresh();
    });
  connect(Button1, &QPushButton::clicked, this, [this, busy] { busy(Button1, [] { CS4ReadRates(); }); });
  connect(Button5, &QPushButton::clicked, this, [this, busy] {
    // The edit is overwritten with the rate as taken: a typed 1 comes back as the upper limit,
    // while text that is no number comes back unchanged.
    busy(Button5, [this] { EditRateFast->setText(ui::Q(CS4SendRateFast(ui::S(EditRateFast->text())))); });
  });
  connect(btnMemo, &QPushButton::clicked, this, [this] {
    // The check also marks the instruments as not initialised, so it belongs here, directly before
    // a run, and must not be called just to set the button's state.
    if (CS4CommandMemoAllowed()) run_memo(CryoMagnet.CS4, MemoW, MemoR, btnMemo, CancelBtn);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

// Only copies the stored texts and sends nothing to the supply. The edits are left alone, so typed
// input survives.
void TMagnetDlg::Refresh() {
  const CryoMagnet_Type& c = CryoMagnet;
  Label2->setText(ui::Q(c.FieldLabel));
  lbULIM->setText(ui::Q(c.lbULIM));
  lbLLIM->setText(ui::Q(c.lbLLIM));
  lbSweep->setText(ui::Q(c.lbSweep));
  lbRates1->setText(ui::Q(c.lbRates1));
  lbRates2->setText(ui::Q(c.lbRates2));
  lbRateA->setText(ui::Q(c.lbRateA));
}

TTM600Dlg::TTM600Dlg(QWidget* parent) : ui::TForm(parent, "TM600Dlg") {
  SetCaption("TM-600");
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  QGroupBox* temperature = group(this, grid, " Temperature ", 0);
  Button1 = push(temperature, "Button1", "Send");
  Label1 = label(temperature, "Label1");
  Label2 = label(temperature, "Label2");
  layout_of(temperature)->addWidget(Button1, 0, 0);
  layout_of(temperature)->addWidget(Label1, 0, 1);
  layout_of(temperature)->addWidget(Label2, 1, 1);
  meas_group(this, grid, 1, MemoW, MemoR, btnMemo);  // no Device.ini section: MemoW stays empty
  CancelBtn = push(this, "CancelBtn", "Cancel");
  Layout()->addWidget(CancelBtn);
  OnShow = [this] { connect_on_show(CryoMagnet.TM600, MemoR); };
  connect(Button1, &QPushButton::clicked, this, [this] {
    Button1->setEnabled(false);
    std::string reply;
    TM600Send("MEAS? 1") && TM600Read(reply);
    Label1->setText(ui::Q(reply));
    // Without this a failed second send would leave channel 1's reply in the string and show it as
    // channel 2.
    reply.clear();
    TM600Send("MEAS? 2") && TM600Read(reply);
    Label2->setText(ui::Q(reply));
    Button1->setEnabled(true);
  });
  connect(btnMemo, &QPushButton::clicked, this, [this] { run_memo(CryoMagnet.TM600, MemoW, MemoR, btnMemo, CancelBtn); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

}  // namespace crandel
