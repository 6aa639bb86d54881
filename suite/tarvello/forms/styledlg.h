// The "Styles Series" dialog for a diffractogram or a reference: drawing
// kind, colour, line style and width, point mark, mark size and open marks,
// each with its "Apply to all".
#pragma once
#include <array>
#include <cstdint>

#include "suite/tarvello/styles.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace morvelan::tarvello::forms {

class TStyleDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TStyleDlg(QWidget* parent = nullptr);
  // The dialog for a diffractogram / reference slot; the modal result.
  int StyleXrd(int slot);
  int StylePnt(int slot);
  // The controls as a choice, and a choice into the controls.
  StyleChoice Choice() const;
  void StyleInic(int slot);

  std::array<QRadioButton*, 3> RBKind;
  QButtonGroup* RGKind;
  QGroupBox *GroupKind, *GroupLine;
  QCheckBox *CBKindAll, *CBColorAll, *CBLineAll, *CBWidthAll, *CBMarkAll, *CBMarkSizeAll, *CBOpen, *CBOpenAll;
  QPushButton* ColorButton;
  QLabel* ColorSample;
  QComboBox *ComboLine, *ComboMark;
  ui::TSpinEdit *SpinEditWidth, *SpinEditMarkX;
  QPushButton *OKBtn, *CancelBtn;

private:
  void SetSample(uint32_t color);
  void NaplnComboLine();
  void NaplnComboMark();
  uint32_t color_ = 0;
};

TStyleDlg& StyleDlg();
void DestroyStyleDlg();

}  // namespace morvelan::tarvello::forms
