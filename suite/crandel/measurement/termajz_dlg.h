// The tables dialog (TTermajzDlg, caption "Temperature - Volts"): the
// interpolation settings of thermocouples and diodes, the " Test " lists of
// table points against the conversions and the " Graph " of a conversion
// over a range with the first table point of each window used.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "suite/crandel/measurement/thermocouple_tables.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace crandel {

class TTermajzDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TTermajzDlg(QWidget* parent = nullptr);

  QLineEdit *EditTCP, *EditTCN, *EditDiP, *EditDiN;
  QLabel *LabelTCP, *LabelTCN, *LabelDiP, *LabelDiN;
  QLabel *Label2, *Label3, *Label4;
  ui::TMemo* Memo1;
  QComboBox* ComboBox1;
  // Test ranges (Edit1, Edit2) and graph ranges: diode Edit3..Edit5,
  // voltage Edit7..Edit9, temperature Edit10..Edit12.
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12;
  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *CancelBtn;
  ui::TChart* Chart2;

  // The diode table list from the loaded tables, the first selected.
  void FillDiodeList();

 private:
  void takeTcSettings();
  void takeDiodeSettings();
  void showList(const TableTestList& list);
  void showGraph(const TableGraph& graph);
};

}  // namespace crandel
