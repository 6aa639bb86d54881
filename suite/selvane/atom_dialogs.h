// Dialogs that edit the atoms of the structure on screen (slot 0): the atom
// editor grid (label, position, occupancy, charge, RMT in bohr), the
// supercell and the empty cells around a P1 structure.
#pragma once
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QGroupBox>
#include <string>
#include <vector>

#include "suite/structure/structure_arrays.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

class TSelvaneView;

// Angstrom per bohr: the structure keeps RMT in Angstrom, the grid shows bohr.
constexpr double BohrAngstrom = 0.529177;

// The grid texts of atom i: position, label, x, y, z, occupancy, charge, RMT.
std::vector<std::string> EditAtomRowTexts(const tvzd& v, int i);
// Row r of the texts goes to atom r (r = 1..count): the label (its element
// changed resets NuclearCharge), each number only when it parses, RMT from
// bohr. rows[0] is the heading row.
void ReadEditAtomRows(tvzd& v, const std::vector<std::vector<std::string>>& rows);

// The cell of a P1 structure grown by p cells in the + and m cells in the -
// direction of each axis (fractions of cells allowed); atoms keep their
// Cartesian places inside the old cell's box. Nothing unless P1, a factor
// below 1 or all factors 1.
void AddEmptyCells(tvzd& v, const Vec3& p, const Vec3& m);

class TEditAtomDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TEditAtomDlg(QWidget* parent = nullptr);
  ui::TStringGrid* EditGridVzd;
  QPushButton *OKBtn, *CancelBtn;
  // Fills the grid from slot 0 with the current row; heights follow the
  // main window's atom grid when one is given.
  void FormShow(int currentRow, int atomGridHeight = 0);
  void PrectiEditGridVzd();
};

class TSuperCellDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TSuperCellDlg(QWidget* parent = nullptr);
  ui::TSpinEdit *SpinEdit1, *SpinEdit2, *SpinEdit3;
  QCheckBox *CheckBox1, *CheckBox2;
  QPushButton *OKBtn, *CancelBtn;
  // OK: slot 0 becomes its supercell, the view recomputes, spins back to 1.
  void OKClick(TSelvaneView& view);
};

class TAddCellDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TAddCellDlg(QWidget* parent = nullptr);
  QRadioButton *RadioButton1, *RadioButton2;
  QGroupBox *GroupBox1, *GroupBox2;
  ui::TSpinEdit *SpinEdit1, *SpinEdit2, *SpinEdit3, *SpinEdit4, *SpinEdit5, *SpinEdit6, *SpinEdit7, *SpinEdit8,
      *SpinEdit9;
  QLineEdit *Editap, *Editbp, *Editcp, *Editam, *Editbm, *Editcm;
  QPushButton *OKBtn, *CancelBtn;
  // The + and - amounts in cells of each axis from the chosen mode.
  void Amounts(const tvzd& v, Vec3& p, Vec3& m) const;
  // OK: AddEmptyCells on slot 0, the view recomputes, direction spins back to 0.
  void OKClick(TSelvaneView& view);
};

}  // namespace morvelan::selvane
