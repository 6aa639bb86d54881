// The Eurotherm dialog (eurotherm_dlg.h).
#include "suite/crandel/instruments/eurotherm_dlg.h"

#include <QGridLayout>
#include <QGroupBox>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/instruments/dialog_helpers.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/ui/qt_text.h"

namespace crandel {

TEthermDlg::TEthermDlg(QWidget* parent) : ui::TForm(parent, "EthermDlg") {
  SetCaption("Eurotherm");
  SetStayOnTop(true);
  auto* grid = new QGridLayout;
  Layout()->addLayout(grid);
  QGridLayout* readings = nullptr;
  GroupEuro = group(this, "", "GroupEuro", readings);
  grid->addWidget(GroupEuro, 0, 0, 2, 4);
  int row = 0;
  for (QLabel** l : {&lbETP_Process_Variable, &lbETP_Target_Setpoint, &lbETP_Working_Setpoint, &lbETP_Setpoint_Rate_Limit,
                     &lbETP_confUnit, &lbETP_confDec, &lbETP_confTermajz}) {
    *l = new QLabel(this);
    readings->addWidget(*l, row / 4, row % 4);
    ++row;
  }
  lbETP_Process_Variable->setObjectName("lbETP_Process_Variable");
  auto* meas = new QGroupBox(" Meas ", this);
  auto* ml = new QGridLayout(meas);
  MemoW = new ui::TMemo(meas, "MemoW");
  MemoR = new ui::TMemo(meas, "MemoR");
  btnMemo = named(new QPushButton("Send", meas), "btnMemo");
  ml->addWidget(MemoW, 0, 0);
  ml->addWidget(MemoR, 0, 1);
  ml->addWidget(btnMemo, 1, 0);
  grid->addWidget(meas, 2, 0, 1, 4);
  auto* comm = new QGroupBox(" Communication ", this);
  auto* cl = new QGridLayout(comm);
  MemoCommW = new ui::TMemo(comm, "MemoCommW");
  MemoCommR = new ui::TMemo(comm, "MemoCommR");
  cl->addWidget(MemoCommW, 0, 0);
  cl->addWidget(MemoCommR, 0, 1);
  grid->addWidget(comm, 3, 0, 1, 4);
  Edit1 = named(new QLineEdit("1", this), "Edit1");
  Edit2 = named(new QLineEdit("10", this), "Edit2");
  Edit3 = named(new QLineEdit("7", this), "Edit3");
  Label1 = named(new QLabel(this), "Label1");
  Button1 = named(new QPushButton("Scan", this), "Button1");
  Button2 = named(new QPushButton("STOP", this), "Button2");
  Button3 = named(new QPushButton("COM set", this), "Button3");  // does nothing
  CancelBtn = named(new QPushButton("Cancel", this), "CancelBtn");
  int column = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, Label1, Button1, Button2, Button3, CancelBtn})
    grid->addWidget(w, 4, column++);
  Button2->setEnabled(false);
  for (const std::string& line : DeviceCommandNotes(morvelan::JoinPath(Program_State.ParametersFolder, "Device.ini"), "Eurotherm"))
    MemoW->Lines.Add(line);

  connect(btnMemo, &QPushButton::clicked, this, [this] {
    btnMemo->setEnabled(false);
    std::vector<std::string> lines = MemoW->Lines.All();
    EuroRunRegisterLines(lines, static_cast<size_t>(MemoW->textCursor().blockNumber()));
    btnMemo->setEnabled(true);
    Refresh();
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    int a = 0, b = 0, c = 0;
    if (!morvelan::StrToIntOk(ui::S(Edit1->text()), a) || !morvelan::StrToIntOk(ui::S(Edit2->text()), b) ||
        !morvelan::StrToIntOk(ui::S(Edit3->text()), c))
      return;
    Button1->setEnabled(false);
    Button2->setEnabled(true);
    ScanMatches.clear();
    EuroScan(ui::S(Edit1->text()), ui::S(Edit2->text()), ui::S(Edit3->text()), ScanFound, ScanMatches, &StopRequested);
    StopRequested = false;
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Refresh();
  });
  connect(Button2, &QPushButton::clicked, this, [this] { StopRequested = true; });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
}

void TEthermDlg::ShowModel() {
  const int m = Eurotherm.EuroModel;
  if (m <= 0 || m >= static_cast<int>(EuroModels.size())) return;
  const std::string name = EuroModels[static_cast<size_t>(m)].Name;
  SetCaption(morvelan::FormatText("Eurotherm %s", name));
  GroupEuro->setTitle(ui::Q(morvelan::FormatText(" Eurotherm %s ", name)));
}

void TEthermDlg::showEvent(QShowEvent* e) {
  Eurotherm.DialogVisible = true;
  ShowModel();
  ui::TForm::showEvent(e);
}

void TEthermDlg::hideEvent(QHideEvent* e) {
  Eurotherm.DialogVisible = false;
  ui::TForm::hideEvent(e);
}

void TEthermDlg::Refresh() {
  ShowModel();
  lbETP_Process_Variable->setText(ui::Q(EuroLabels.PV));
  lbETP_Target_Setpoint->setText(ui::Q(EuroLabels.TSP));
  lbETP_Working_Setpoint->setText(ui::Q(EuroLabels.WSP));
  lbETP_Setpoint_Rate_Limit->setText(ui::Q(EuroLabels.Rate));
  lbETP_confUnit->setText(ui::Q(EuroLabels.Unit));
  lbETP_confDec->setText(ui::Q(EuroLabels.Decimal));
  lbETP_confTermajz->setText(ui::Q(EuroLabels.TC));
  show_lines(MemoR, Eurotherm.MemoR);
  show_lines(MemoCommW, Eurotherm.MemoCommW);
  show_lines(MemoCommR, Eurotherm.MemoCommR);
}

}  // namespace crandel
