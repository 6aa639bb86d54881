// The "Eigen Values" window TEigenDlg: the solver at work on H(k) or on a
// matrix file, step by step, with the residual check and the exports.
#pragma once
#include <functional>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zephrane {

// Lets the columns of a grid be sized by dragging the right edge of a
// fixed-row cell, and calls `released` after every mouse release on the
// grid (also the one that ends such a drag).
void EnableColumnSizing(ui::TStringGrid* grid, std::function<void()> released);

// The column-width rule of "col. sizing": the first column from `start` on
// whose width differs from `stored` gives its width to every column from
// `start` on and becomes the stored width. False when none differs.
bool ApplyColumnWidthRule(ui::TStringGrid* grid, int& stored, int start);

class TEigenDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TEigenDlg(QWidget* parent = nullptr);
  ~TEigenDlg() override;

  QPushButton *btnIteration, *btnIterReset, *btnVypRotMat, *btnRotace, *btnOpenA, *btnSaveA, *btnSaveEigv,
      *CancelBtn, *btnCheck;
  ui::TSpinEdit* seIter;
  QLabel *LabelA, *LabelR1;
  QCheckBox* cbColSizing;
  ui::TStringGrid *sgJacobiA, *sgJacobiR1, *sgJacobiR2;
  ui::TMemo* Memo1;
  // The stored column widths of sgJacobiA, sgJacobiR1 and sgJacobiR2.
  int StoredWidthA = 0, StoredWidthR1 = 0, StoredWidthR2 = 0;
  // The mouse released on a grid: the column-width rule when "col. sizing"
  // is ticked (sgJacobiR2 follows sgJacobiR1).
  void GridMouseUp(ui::TStringGrid* grid);

  void btnIterationClick();
  void btnIterResetClick();
  void btnVypRotMatClick();
  void btnRotaceClick();
  // Reads or writes a matrix file (the dialogs come first in the buttons).
  bool OpenMatrix(const std::string& path);
  bool SaveMatrix(const std::string& path);
  bool SaveEigenvectors(const std::string& path);
  void btnCheckClick();
  // The grids after a reset, a run or an applied rotation.
  void RefreshGrids();
  // The input grid showing HamReal (after H(k) was built).
  void ShowInput();
};

}  // namespace zephrane
