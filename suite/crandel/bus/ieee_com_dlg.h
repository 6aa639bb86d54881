// The bus monitor (TIEEEComDlg, caption "IEEEcom", stays on top): the send
// and read traces with their last-transfer labels, the NI error box, and the
// counters of handle slots 1..5. Tracing runs only while it is shown.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TIEEEComDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TIEEEComDlg(QWidget* parent = nullptr);
  ~TIEEEComDlg() override;

  QCheckBox* CheckBoxW;
  QLabel* LabelW;
  ui::TMemo* MemoW;
  QCheckBox* CheckBoxR;
  QLabel* LabelR;
  ui::TMemo* MemoR;
  ui::TMemo* MemoErr;
  ui::TStringGrid* StringGrid1;
  QPushButton* Button1;
  QPushButton* CancelBtn;

  // Grid row 1..5 from slot 1..5: address + 700, W-OK, R-OK, W-ERR, R-ERR
  // (an error count of 1 or more followed by " !!!").
  void IeeeUpdateMonitorRow(int slot);
  // "Clear": counters of slots 1..5 (not their addresses), rows, the three boxes.
  void Button1Click();

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void changed(int kind, int32_t slot);
};

}  // namespace crandel
