// "Save List of Files": the open files as a list of files (.sev), their
// paths as none, relative or absolute.
#pragma once
#include <array>
#include <string>

#include "suite/ui/forms.h"

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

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

}  // namespace morvelan::tarvello::forms
