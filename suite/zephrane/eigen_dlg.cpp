// The "Eigen Values" window.
#include "suite/zephrane/eigen_dlg.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/zephrane/brantel_form.h"
#include "suite/zephrane/eigen_window.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/zephrane_state.h"

namespace zephrane {

using morvelan::FormatText;

namespace {
// Drives the eigenvalue solver from a window: the buttons run, step, reset or check the shared
// Jacobi state and the grids show the outcome. sgJacobiA holds the input matrix, while sgJacobiR1
// and sgJacobiR2 are filled by each action with its own pair of matrices. Handlers work on Jacobi
// first and then copy cells to the widgets; the solver buttons do nothing while JacobiOrder is 0.
// Mouse events on the grids pass through ColumnSizer to GridMouseUp, which evens out the column
// widths.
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
  // 700 x 700, or what the screen holds (an 800 x 600 screen).
  setMinimumSize(ui::MinimumWithinScreen(this, QSize(700, 700)));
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

  StoredWidthA = sgJacobiA->horizontalHeader()->defaultSectionSize();
  StoredWidthR1 = sgJacobiR1->horizontalHeader()->defaultSectionSize();
  StoredWidthR2 = sgJacobiR2->horizontalHeader()->defaultSectionSize();
  for (ui::TStringGrid* g : {sgJacobiA, sgJacobiR1, sgJacobiR2}) EnableColumnSizing(g, [this, g] { GridMouseUp(g); });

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
    // Runs after a cancelled dialog too; after a read it brings up what ReadMatrixFile queued,
    // such as the note on a truncated matrix.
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
    // A file that cannot be written is said at once.
    morvelan::ShowMessages();
  };
  // save is copied into each connection because the local lambda ends with the constructor.
  connect(btnSaveA, &QPushButton::clicked, this, [save] { save(true); });
  connect(btnSaveEigv, &QPushButton::clicked, this, [save] { save(false); });

  // Order 0 means that no matrix is loaded, the state the button handlers test; a matrix left in
  // the shared Jacobi by earlier use is no longer offered.
  Jacobi.JacobiOrder = 0;
  Jacobi.RotationCount = 0;
  // u is in radians and shown in degrees, so pi / 4 reads 45.000000. With ShowSteps off the label
  // stays as it was.
  OnRotationStep = [this](double u, int p, int q) {
    if (Zephrane.ShowSteps) LabelR1->setText(QString::fromStdString(FormatText("u(°):%10.6f p:%3d q:%3d ", u * 180 / kPi, p, q)));
  };
}

// The hook captured this window, so it is cleared here; a later rotation would otherwise call into
// a destroyed object.
TEigenDlg::~TEigenDlg() { OnRotationStep = nullptr; }

namespace {

// The drag of a column edge in the fixed row, on the grid's viewport.
class ColumnSizer : public QObject {
public:
  ColumnSizer(ui::TStringGrid* grid, std::function<void()> released)
      : QObject(grid), grid_(grid), released_(std::move(released)) {}

protected:
  // column_ tells whether a drag is on: the press sets it, moves act only while it is 0 or more,
  // and the release puts it back to -1. Returning true keeps the event from the grid, false passes
  // it on.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        column_ = -1;
        const QPoint at = e->position().toPoint();
        const int row = grid_->rowAt(at.y());
        if (e->button() != Qt::LeftButton || row < 0 || row >= grid_->FixedRows()) return false;
        for (int c = 0; c < grid_->ColCount(); ++c) {
          const int right = grid_->columnViewportPosition(c) + grid_->ShownColWidth(c);
          // The first edge within 3 pixels wins: with an edge at x = 200, presses at 197 to 203
          // grab that column.
          if (std::abs(at.x() - right) <= 3) {
            column_ = c;
            startX_ = at.x();
            startWidth_ = grid_->ColWidth(c);
            return true;
          }
        }
        return false;
      }
      case QEvent::MouseMove:
        if (column_ < 0) return false;
        // The width is counted from the press, not from the last move: a column 80 wide, pressed
        // at x = 200 and moved to 230, becomes 110. The floor of 4 keeps the column from
        // vanishing.
        grid_->SetColWidth(column_,
                           std::max(4, startWidth_ + static_cast<int>(static_cast<QMouseEvent*>(event)->position().x()) - startX_));
        return true;
      case QEvent::MouseButtonRelease: {
        const bool sizing = column_ >= 0;
        column_ = -1;
        // Called for plain clicks as well; the moves have already set the final width by now.
        if (released_) released_();
        return sizing;
      }
      default:
        return false;
    }
  }

private:
  ui::TStringGrid* grid_;
  std::function<void()> released_;
  int column_ = -1, startX_ = 0, startWidth_ = 0;
};

}  // namespace

void EnableColumnSizing(ui::TStringGrid* grid, std::function<void()> released) {
  // The filter has the grid as its parent, so Qt deletes it with the grid. A second call for the
  // same grid would leave two filters at work.
  grid->viewport()->installEventFilter(new ColumnSizer(grid, std::move(released)));
}

bool ApplyColumnWidthRule(ui::TStringGrid* grid, int& stored, int start) {
  for (int c = start; c < grid->ColCount(); ++c) {
    const int w = grid->ColWidth(c);
    if (w == stored) continue;
    // With 64 stored, widths 64, 90, 64 from start on become 90, 90, 90 and 90 is stored.
    for (int k = start; k < grid->ColCount(); ++k) grid->SetColWidth(k, w);
    stored = w;
    return true;
  }
  return false;
}

void TEigenDlg::GridMouseUp(ui::TStringGrid* grid) {
  if (!cbColSizing->isChecked()) return;
  if (grid == sgJacobiA) {
    ApplyColumnWidthRule(sgJacobiA, StoredWidthA, 1);
  } else if (grid == sgJacobiR1) {
    ApplyColumnWidthRule(sgJacobiR1, StoredWidthR1, 1);
    // Column 1 is the first one the rule looks at, so the width given here spreads to the rest of
    // sgJacobiR2. With 64 stored for both grids, dragging a column of sgJacobiR1 to 90 thus sets
    // both to 90. A grid with only its head column has no column 1 to set.
    if (sgJacobiR2->ColCount() > 1) sgJacobiR2->SetColWidth(1, StoredWidthR1);
    ApplyColumnWidthRule(sgJacobiR2, StoredWidthR2, 1);
  } else if (grid == sgJacobiR2) {
    ApplyColumnWidthRule(sgJacobiR2, StoredWidthR2, 1);
  }
}

void TEigenDlg::RefreshGrids() {
  LabelA->setText(QString::fromStdString(FormatText(" %d ", Jacobi.RotationCount)));
  morvelan::TGridCells r1, r2;
  // The qualified name is needed because RefreshGrids alone means this method here. The cells of
  // sgJacobiA are passed for their heads only.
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
  // Disabled for the run so that its buttons take no clicks meanwhile. The order is tested inside
  // instead of by an early return, which would leave the window disabled.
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
  // With ShowSteps off the result grids keep their old contents until the next action that fills
  // them.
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
  // The cells must be shown first because RefreshGrids copies its heads from sgJacobiA.
  ShowCells(sgJacobiA, a);
  if (Zephrane.ShowSteps) RefreshGrids();
  return true;
}

bool TEigenDlg::SaveMatrix(const std::string& path) {
  // Saves the cells as the grid holds them, not HamReal.
  return Jacobi.JacobiOrder != 0 && WriteMatrixFile(path, CellsOf(sgJacobiA));
}

bool TEigenDlg::SaveEigenvectors(const std::string& path) {
  return Jacobi.JacobiOrder != 0 && WriteEigenvectorFile(path);
}

void TEigenDlg::btnCheckClick() {
  // ResidualCheck leaves r1 and r2 untouched for order 0, and showing them would empty the grids.
  if (Jacobi.JacobiOrder == 0) return;
  morvelan::TGridCells r1, r2;
  ResidualCheck(r1, r2);
  ShowCells(sgJacobiR1, r1);
  ShowCells(sgJacobiR2, r2);
}

}  // namespace zephrane
