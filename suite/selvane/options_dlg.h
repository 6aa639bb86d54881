// The options dialog "Options": four pages whose controls edit the program's
// Options record (Nastav fills them, Proved takes them back), the widened
// distance limit and the anode's wavelength.
#pragma once
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

// A titled group of radio buttons addressed by item index.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TRadioGroup(QWidget* parent, const std::string& name, const std::string& caption,
              const std::vector<std::string>& items);
  int ItemIndex() const { return buttons_->checkedId(); }
  void SetItemIndex(int i);

private:
  QButtonGroup* buttons_;
};

class TOptionsDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TOptionsDlg(QWidget* parent = nullptr);
  QTabWidget* PageControl1;
  // Distances
  ui::TSpinEdit *seDecimalDis, *seDecimalAng, *seHLimAdj, *seNLimAdj;
  QLineEdit *Edit1, *EditMinDist, *EditLimEqDist, *EditRMToutlim;
  TRadioGroup *rgVzca, *rgVzall, *rgVzout;
  QCheckBox *cbVzout23Dif, *cbLimAdjOut, *cbVypisNdist, *cbSortDist, *cbSingleCell;
  QLabel* Label22;
  // Files
  QCheckBox *cbOpenWienSym, *cbSaveWienSym, *cbSaveWienZ, *cbVzeDec, *cbVzeEsd, *CheckBox1;
  // Misc
  ui::TSpinEdit *SpinEditDeep, *SpinEditSubgDivide;
  QLineEdit *EditSubgOrigin, *Edit3, *Edit2, *EditLam, *EditThs, *EditThe;
  QCheckBox *cbHledejSymBezInv, *cbCoordfull, *cbBVSsearchVal;
  QLabel *Label8, *Label9;
  QComboBox* cbDifAnode;
  // Decimal
  ui::TSpinEdit *seDec_as, *seDec_au, *seDec_V, *seDec_xyz, *seDec_biso, *seDec_obs, *seDec_cg, *ssDecimalFormula;
  QPushButton *OKBtn, *CancelBtn, *SaveBtn;

  // The main window's size shown on the Misc page.
  int MainHeight = 0, MainWidth = 0;

  void InicOpt();
  // Fills the controls from Options and shows the dialog modally; OK and
  // Save take the values back.
  int Nastav();
  void Fill();
  void Proved();
  void NastavEditLimEqDist();
  void ShowFinalLimit();
  void ApplyAnodeRule();
  // The wavelength of the chosen anode (AnodeLambda with EditLam).
  bool AnodeLambda(double& lambda, std::string& text);
  // "Save": asks "Accept and save in %s?"; Yes takes the values and writes
  // the settings file.
  void SaveClick();

private:
  std::string ownLambda_ = "2.0";  // the wavelength typed for "N" and "X"
};

}  // namespace morvelan::selvane
