// The stacking-fault input dialog: the keyword text of the outside
// stacking-fault program built block by block from the structure on screen
// (cell and instrument, layers cut by slices of z, atom lines), edited,
// copied to the clipboard or saved as a .flts1 file.
#pragma once
#include <string>
#include <vector>

#include "suite/structure/vzd_record.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ui {

// The radiation of the "Cell" block from the control file's Job: Job modulo
// 2 (0 X-ray, 1 neutron) for Job >= 0; a negative Job (the engine's
// time-of-flight jobs) is a neutron job.
int FaultRadiation(int job);

class TFaultsDlg : public TForm {
  Q_OBJECT
public:
  explicit TFaultsDlg(QWidget* parent = nullptr);

  QListWidget* ListBox1;
  QPushButton *Button3, *Button2, *Button1, *Button4;
  TSpinEdit *SpinEdit1, *SpinEdit2;
  QCheckBox* cbShiftZ;
  TMemo* Memo1;
  QPushButton *BtnCopy, *btnSave, *btnClear, *CancelBtn;
  QLabel* Label2;

  int FaultAtomCount = 0;
  int FaultLayerCount = 0;
  std::string FaultsFileName;
  static constexpr const char* RadiationName[2] = {"X-Ray", "Neutron"};

  // Lists the structure's atoms and shows the dialog; true when closed with OK.
  bool Proved(const morvelan::tvzd& v, const std::string& fileName);
  // One line per atom, the first selected.
  void ListAtoms(const morvelan::tvzd& v);
  void ClearFaults();
  void NastavDlg() { ClearFaults(); }
  // The selected list line (1-based), 0 when none.
  int PrectiDlg() const;
  void BtnCopyClick();
  // The save chooser, then the memo text written to the chosen file.
  bool Uloz();
  void SpinEdit2Change();
  void CellClick();
  void LayerClick();
  void AtomClick();
  void P1fltsClick();
  void WriteFaultAtoms(int a, int j0, int m, int n);
  void WriteLayerHeader(int count);
  void WriteStackingBlock();

private:
  void Add(const std::string& line);
  // Layers m0 only, or 1..n when m0 is 0.
  std::vector<int> ChosenLayers(int& n) const;
  bool painted_ = false;
};

}  // namespace ui
