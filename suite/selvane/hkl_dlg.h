// The structure-factor window THklDlg: the five index triples and the
// single-reflection listing, the hkl table of a box of indices with its
// reduction stages, its outputs as a reference pattern or a tab-separated
// text, the anode and form-factor choices, and the Ewald construction.
#pragma once
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "suite/selvane/ewald_dlg.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

class THklDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit THklDlg(QWidget* parent = nullptr);
  ~THklDlg() override;

  ui::TStringGrid* StringGridhkl;
  std::array<QRadioButton*, 4> FormFactor{};  // X-ray, Neutron, Z, 1
  ui::TSpinEdit *SpinEdith, *SpinEditk, *SpinEditl;
  QPushButton *btnCalc1hkl, *btnFhkl, *btnFhklcalc, *btnFhklred, *btnSaveUxp, *btnSaveTab, *btnEwald, *btnCancel;
  QLabel *Label1, *lbProgress, *lbLamAn;
  ui::TMemo* Memo1;
  ui::TStringGrid* sgFhkl;
  QComboBox *ComboBoxAnoda, *ComboBox1;
  TEwaldDlg* Ewald = nullptr;  // the Ewald window the "Ewald" button fills

  int Kind() const;
  void FormShow();
  // What the listing's pane lacks in width for its widest line (0 when the
  // lines show whole), and, on a shown window, the window widened by it
  // within the screen's work area.
  int ListingWidthLacking() const;
  void FitListingWidth();
  void Calc1hkl();
  void FhklCalc();
  void FhklRed();
  void Fhkl();
  void SaveUxp();
  void SaveTab();
  void UpdateEstimate();
  void ShowTable();
  void SetListingMode(bool on);
  // Progress and result texts: a text other than the last finished one is
  // shown marked ("  => %s <=  " on money green), the finished one plain.
  void ShowProgress(const std::string& text);
  void ShowFinished(const std::string& text);
  void SetHklButtons(bool on);
  // A click on the heading of table column c.
  void HeadingClick(int c);

private:
  std::string finishedText_ = "FINI";
  bool sorting_ = false;
};

}  // namespace morvelan::selvane
