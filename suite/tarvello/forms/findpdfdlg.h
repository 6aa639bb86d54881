// The card search dialog " Search PDF by elements&d[A]" over the search
// logic (findpdf.h): five element fields with their counts, the quality
// limit, the list file, "FIND", "Cancel", "Check", "Copy", the result list
// and the four line columns with "Use d[A]" and "Ref". Tarvello and Marquel
// share it; Marquel hides "Ref".
#pragma once
#include <array>

#include "suite/common/pdf_unit.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvelan::tarvello::forms {

class TFindPDFDlg : public ui::TForm {
public:
  explicit TFindPDFDlg(QWidget* parent = nullptr);
  QLineEdit *EditAll, *EditAny;
  std::array<QLineEdit*, 3> EditOneOf;
  QLabel *LabelAll, *LabelAny, *LabelTotal, *LabelPercent, *LabelFound;
  std::array<QLabel*, 3> LabelOneOf;
  QComboBox* ComboBoxQuality;
  QPushButton *FileNameBtn, *ClearBtn, *FindBtn, *CancelBtn, *CheckBtn, *Button1;
  QLineEdit* EditFileName;
  QCheckBox *CheckBoxCopy, *CheckBoxUseD;
  std::array<QLineEdit*, 4> EditD, EditTolerance, EditIntensity;
  ui::TMemo* Memo1;
  // Fills the dialog for the catalogue and shows it modally; true when at
  // least one card was found.
  bool Proved(tPDFfile& catalogue);
  void FillComboBoxQuality();
  // The widgets into the search logic and back.
  void ToLogic();
  void FromLogic();

protected:
  // A click into the read-only name field acts as "File Name".
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool filling_ = false;
};

TFindPDFDlg& FindPDFDlg();
void DestroyFindPDFDlg();

}  // namespace morvelan::tarvello::forms
