// The "Eigen Values" window TEigenDlg: the solver at work on H(k) or on a
// matrix file, step by step, with the residual check and the exports.
#pragma once
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zephrane {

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
