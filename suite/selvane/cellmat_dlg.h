// The cell-transformation matrix dialog: the 3x3 matrix of a new cell (rows:
// the new vectors in old units) with the new cell's constants, a list of
// candidate cells ("Reduce cell" or the slab search) or an hkl/uvw table of
// transformed indices, the .mat33 and .mat33hkl files, the inversion and the
// space-group search of a listed cell.
#pragma once
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <array>
#include <string>

#include "suite/selvane/selvane_view.h"
#include "suite/structure/structure_arrays.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

struct CellMatStateType {
  Mat3 CellMatVectors{};           // rows: the new vectors in Cartesian Angstrom
  bool CellMatHklMode = false;
  std::array<int, 3> CellListSelection{};
  std::string MatrixFolder;        // the folder of the last "Open Matrix"
  void reset() { *this = CellMatStateType(); }
};
inline CellMatStateType CellMatState;

class TCellMatDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TCellMatDlg(QWidget* parent = nullptr);
  ~TCellMatDlg() override;
  ui::TStringGrid *sGridMat, *sGridList, *sGridListBad, *sghkl1;
  QLineEdit* Edit1;
  QLabel *LabelDet, *Labelas, *Labelbs, *Labelcs, *Labelau, *Labelbu, *Labelcu, *Label1, *Label3;
  // The radio group "hkl" / "uvw": the kind of indices in sghkl1.
  QGroupBox* rgHklUvw;
  QRadioButton *RadioHkl, *RadioUvw;
  QCheckBox* cbPicture;
  QPushButton *btnPict, *OKBtn, *CancelBtn;
  TSelvaneView* View = nullptr;

  double Det1();
  void PripravTransCellMat();
  void ZrusTransCellMat();
  void CellMatPict();
  void LattVekt(int axis);
  void UpdateHklTransform();
  void LoadCellFromList();
  void MatrixInversion();
  void SearchListedCell();
  void SortListBy(int column);
  bool SaveMat33(const std::string& fileName);
  bool LoadMat33(const std::string& fileName);
  bool SaveMat33Hkl(const std::string& fileName);
  bool LoadMat33Hkl(const std::string& fileName);
  void FormShow();
  void FormClose();
  void OKClick();
  void SetHklHeadings();
  QAction* Item(const std::string& name) const;

private:
  void BuildMenus();
  void FileCommand(bool save, bool hkl, bool morvelanFolder = false);
  bool closingByOk_ = false;
};

inline TCellMatDlg* CellMatDlgInstance = nullptr;

}  // namespace morvelan::selvane
