// The small tool dialogs of the main window: "Displacement, Zero", "Change
// Intensity in Zoom", "Labels for OPJ" and "Save List of Files".
#pragma once
#include <array>
#include <string>

#include "suite/ui/forms.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class TSpinEdit;
}

namespace morvelan::tarvello::forms {

class TDispZeroDlg : public ui::TForm {
public:
  explicit TDispZeroDlg(QWidget* parent = nullptr);
  ui::TSpinEdit *seDisp, *seZero;
  QLabel *lbDisp, *lbZero;
  QPushButton *btnApplDisp, *btnApplZero, *CancelBtn;
  double PendingDisp = 0, PendingZero = 0;
  void FormShow();
  void seDispChange();
  void seZeroChange();
  void btnApplDispClick();
  void btnApplZeroClick();
};
TDispZeroDlg& DispZeroDlg();

class TChangeIntDlg : public ui::TForm {
public:
  explicit TChangeIntDlg(QWidget* parent = nullptr);
  QButtonGroup* RadioGroup1;
  std::array<QRadioButton*, 3> MethodButtons{};
  QCheckBox* CheckBoxAll;
  QLineEdit* Edit1;
  QPushButton *OKBtn, *CancelBtn;
  // Shown modally for the slot; on OK the intensities inside the zoom change.
  void Ukaz(int slot);
};
TChangeIntDlg& ChangeIntDlg();

class TRefOpjLabelDlg : public ui::TForm {
public:
  explicit TRefOpjLabelDlg(QWidget* parent = nullptr);
  QLineEdit *EditWidth, *EditIntShift, *EditThetaShift;
  QPushButton *OKBtn, *CancelBtn;
  void Proved();
};
TRefOpjLabelDlg& RefOpjLabelDlg();

class TSavSevDlg : public ui::TForm {
public:
  explicit TSavSevDlg(QWidget* parent = nullptr);
  QLineEdit* EditFile;
  QPlainTextEdit* Memo1;
  QButtonGroup *RadioGroup1, *RadioGroup2;  // path, save
  std::array<QRadioButton*, 3> PathButtons{}, SaveButtons{};
  QPushButton *OKBtn, *CancelBtn;
  std::string FileName;  // chosen in the save dialog; empty: none
  void FormShow();
  void NactiRadia();
  bool Uloz(const std::string& fileName);
  int Proved();
};
TSavSevDlg& SavSevDlg();

void DestroySmallTools();
// The operation-table entry of the chart's "Zoom&&Change Intensity" ('k').
void ConnectSmallTools();

}  // namespace morvelan::tarvello::forms
