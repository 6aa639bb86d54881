// The "Eigen Values" window.
#include "suite/zephrane/eigen_dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/zephrane/brantel_form.h"
#include "suite/zephrane/eigen_window.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/zephrane_state.h"

namespace zephrane {

using morvelan::FormatText;

namespace {
constexpr double kPi = 3.141592653589793;

QPushButton* Button(QWidget* parent, QLayout* row, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  row->addWidget(b);
  return b;
}
}  // namespace

TEigenDlg::TEigenDlg(QWidget* parent) : TForm(parent, "EigenDlg") {
  SetCaption("Eigen Values");
  setMinimumSize(700, 700);
  auto* top = new QHBoxLayout;
  seIter = new ui::TSpinEdit(this, "seIter");
  seIter->SetMinValue(1);
  seIter->SetMaxValue(500);
  seIter->SetValue(50);
  LabelA = new QLabel(this);
  LabelA->setObjectName("LabelA");
  const struct {
    QPushButton** button;
    const char* name;
    const char* caption;
  } buttons[] = {{&btnIteration, "btnIteration", "Iteration"}, {&btnIterReset, "btnIterReset", "Reset"},
                 {&btnVypRotMat, "btnVypRotMat", "Calc Rpq"},  {&btnRotace, "btnRotace", "R-1 A R"},
                 {&btnOpenA, "btnOpenA", "Open"},              {&btnSaveA, "btnSaveA", "Save"},
                 {&btnSaveEigv, "btnSaveEigv", "Save Eigv"},   {&CancelBtn, "CancelBtn", "Cancel"}};
  for (const auto& b : buttons) {
    *b.button = Button(this, top, b.name, b.caption);
    if (*b.button == btnIteration) top->addWidget(seIter);
    if (*b.button == btnIterReset) top->addWidget(LabelA);
  }
  Layout()->addLayout(top);
  sgJacobiA = new ui::TStringGrid(this, "sgJacobiA");
  sgJacobiA->SetEditable(true);
  Layout()->addWidget(sgJacobiA);
  auto* mid = new QHBoxLayout;
  LabelR1 = new QLabel(this);
  LabelR1->setObjectName("LabelR1");
  mid->addWidget(LabelR1);
  btnCheck = Button(this, mid, "btnCheck", "Check");
  cbColSizing = new QCheckBox("col. sizing", this);
  cbColSizing->setObjectName("cbColSizing");
  cbColSizing->setChecked(true);
  mid->addWidget(cbColSizing);
  Layout()->addLayout(mid);
  sgJacobiR1 = new ui::TStringGrid(this, "sgJacobiR1");
  sgJacobiR2 = new ui::TStringGrid(this, "sgJacobiR2");
  for (ui::TStringGrid* g : {sgJacobiR1, sgJacobiR2}) {
    g->SetEditable(true);
    Layout()->addWidget(g);
  }
  Memo1 = new ui::TMemo(this, "Memo1");
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  Memo1->setFont(fixed);
  Layout()->addWidget(Memo1);

  connect(btnIteration, &QPushButton::clicked, this, [this] { btnIterationClick(); });
  connect(btnIterReset, &QPushButton::clicked, this, [this] { btnIterResetClick(); });
  connect(btnVypRotMat, &QPushButton::clicked, this, [this] { btnVypRotMatClick(); });
  connect(btnRotace, &QPushButton::clicked, this, [this] { btnRotaceClick(); });
  connect(btnCheck, &QPushButton::clicked, this, [this] { btnCheckClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(btnOpenA, &QPushButton::clicked, this, [this] {
    morvelan::FileDialogRequest rq;
    rq.filter = "Zephrane matrix (*.tbm)|*.tbm|All Files (*.*)|*.*";
    rq.defaultExt = "tbm";
    morvelan::FileDialogResult res;
    if (morvelan::GetPrompter().OpenFileDialog(rq, res) && !res.files.empty()) OpenMatrix(res.files[0]);
    morvelan::ShowMessages();
  });
  auto save = [this](bool matrix) {
    if (Jacobi.JacobiOrder == 0) return;
    morvelan::FileDialogRequest rq;
    rq.filter = matrix ? "Zephrane matrix (*.tbm)|*.tbm" : "Text file (*.txt)|*.txt";
    rq.defaultExt = matrix ? "tbm" : "txt";
    rq.overwritePrompt = true;
    morvelan::FileDialogResult res;
    if (!morvelan::GetPrompter().SaveFileDialog(rq, res) || res.files.empty()) return;
    if (matrix) SaveMatrix(res.files[0]);
    else SaveEigenvectors(res.files[0]);
  };
  connect(btnSaveA, &QPushButton::clicked, this, [save] { save(true); });
  connect(btnSaveEigv, &QPushButton::clicked, this, [save] { save(false); });

  Jacobi.JacobiOrder = 0;
  Jacobi.RotationCount = 0;
  OnRotationStep = [this](double u, int p, int q) {
    if (Zephrane.ShowSteps) LabelR1->setText(QString::fromStdString(FormatText("u(°):%10.6f p:%3d q:%3d ", u * 180 / kPi, p, q)));
  };
}

TEigenDlg::~TEigenDlg() { OnRotationStep = nullptr; }

void TEigenDlg::RefreshGrids() {
  LabelA->setText(QString::fromStdString(FormatText(" %d ", Jacobi.RotationCount)));
  morvelan::TGridCells r1, r2;
  zephrane::RefreshGrids(CellsOf(sgJacobiA), r1, r2);
  ShowCells(sgJacobiR1, r1);
  ShowCells(sgJacobiR2, r2);
}

void TEigenDlg::ShowInput() {
  morvelan::TGridCells a;
  FillInputGrid(a);
  ShowCells(sgJacobiA, a);
}

void TEigenDlg::btnIterationClick() {
  setEnabled(false);
  if (Jacobi.JacobiOrder != 0) {
    JacobiRun(ui::SpinEditValue(seIter, 1));
    RefreshGrids();
    Memo1->Lines.Clear();
    for (const std::string& line : MemoTable()) Memo1->Lines.Add(line);
  }
  setEnabled(true);
}

void TEigenDlg::btnIterResetClick() {
  if (Jacobi.JacobiOrder == 0) return;
  JacobiReset();
  if (Zephrane.ShowSteps) RefreshGrids();
}

void TEigenDlg::btnVypRotMatClick() {
  if (Jacobi.JacobiOrder == 0) return;
  RotationStep();
  morvelan::TGridCells r1, r2;
  ShowRotation(r1, r2);
  ShowCells(sgJacobiR1, r1);
  ShowCells(sgJacobiR2, r2);
}

void TEigenDlg::btnRotaceClick() {
  if (Jacobi.JacobiOrder == 0) return;
  ApplyRotation();
  RefreshGrids();
}

bool TEigenDlg::OpenMatrix(const std::string& path) {
  morvelan::TGridCells a;
  if (ReadMatrixFile(path, a) != 0) return false;
  ShowCells(sgJacobiA, a);
  if (Zephrane.ShowSteps) RefreshGrids();
  return true;
}

bool TEigenDlg::SaveMatrix(const std::string& path) {
  return Jacobi.JacobiOrder != 0 && WriteMatrixFile(path, CellsOf(sgJacobiA));
}

bool TEigenDlg::SaveEigenvectors(const std::string& path) {
  return Jacobi.JacobiOrder != 0 && WriteEigenvectorFile(path);
}

void TEigenDlg::btnCheckClick() {
  if (Jacobi.JacobiOrder == 0) return;
  morvelan::TGridCells r1, r2;
  ResidualCheck(r1, r2);
  ShowCells(sgJacobiR1, r1);
  ShowCells(sgJacobiR2, r2);
}

}  // namespace zephrane
