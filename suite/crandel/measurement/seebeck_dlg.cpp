// The evaluation dialog (seebeck_dlg.h).
#include "suite/crandel/measurement/seebeck_dlg.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/control/options_dlg.h"
#include "suite/ui/qt_text.h"

namespace crandel {

TSeebeckDlg::TSeebeckDlg(QWidget* parent) : ui::TForm(parent, "SeebeckDlg") {
  SetCaption("Seebeck & Thermal conductivity & Diffusivity");
  auto* params = new QFormLayout;
  Layout()->addLayout(params);
  EditH = new QLineEdit("0.5", this);
  EditH->setObjectName("EditH");
  params->addRow("Gradient Heater (mA):", EditH);
  cbSebUFast = new QCheckBox("Fast Reading", this);
  cbSebUFast->setObjectName("cbSebUFast");
  EditFastR = new QLineEdit(QString::number(Settings.Diffusivity_Fast_NTRIG), this);
  EditFastR->setObjectName("EditFastR");
  EditFastR->setToolTip(QString("Maximum %1").arg(800));
  params->addRow(cbSebUFast, EditFastR);
  auto* methods = new QHBoxLayout;
  Layout()->addLayout(methods);
  const char* names[3] = {"Dif+Thc+Seb", "Dif+Thc", "Dif only"};
  for (int k = 0; k < 3; ++k) {
    Method[static_cast<size_t>(k)] = new QRadioButton(names[k], this);
    methods->addWidget(Method[static_cast<size_t>(k)]);
  }
  Method[0]->setChecked(true);
  for (int k = 1; k <= 8; ++k) {
    auto* l = new QLabel(this);
    l->setObjectName(QString("StaticText%1").arg(k));
    StaticText[static_cast<size_t>(k)] = l;
    Layout()->addWidget(l);
  }
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName("Memo2");
  Memo2->setReadOnly(true);
  Layout()->addWidget(Memo2);
  auto* buttons = new QHBoxLayout;
  Layout()->addLayout(buttons);
  auto button = [&](const char* name, const char* caption) { return AddNamedButton(this, buttons, name, caption); };
  btnStartSeb1 = button("btnStartSeb1", "START");
  btnShowFit = button("btnShowFit", "Show Fit");
  btnFitStab = button("btnFitStab", "Fit Stab");
  btnOpen = button("btnOpen", "Open");
  ButtonSave = button("ButtonSave", "Save As");
  CancelBtn = button("CancelBtn", "Cancel");
  btnFitStab->hide();
  btnOpen->hide();
  connect(btnStartSeb1, &QPushButton::clicked, this, [this] { btnStartSeb1Click(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(btnShowFit, &QPushButton::clicked, this, [this] { if (ShowFit) ShowFit(); });
  connect(btnFitStab, &QPushButton::clicked, this, [this] { if (FitStab) FitStab(); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { if (Open) Open(); });
  connect(ButtonSave, &QPushButton::clicked, this, [this] { if (Save) Save(); });
}

void TSeebeckDlg::btnStartSeb1Click() {
  int method = 0;
  for (int k = 0; k < 3; ++k)
    if (Method[static_cast<size_t>(k)]->isChecked()) method = k;
  std::string fast = ui::S(EditFastR->text());
  btnStartSeb1->setEnabled(false);
  SeebeckManualStart(ui::S(EditH->text()), fast, cbSebUFast->isChecked(), method);
  EditFastR->setText(ui::Q(fast));
  btnStartSeb1->setEnabled(true);
  ShowStatus();
}

void TSeebeckDlg::ShowStatus() {
  for (int k = 1; k <= 8; ++k) StaticText[static_cast<size_t>(k)]->setText(ui::Q(Seebeck.Status[static_cast<size_t>(k)]));
  QStringList memo;
  for (const std::string& line : Seebeck.Memo) memo << ui::Q(line);
  Memo2->setPlainText(memo.join("\n"));
}

}  // namespace crandel
