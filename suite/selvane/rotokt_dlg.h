// The octahedron local rotation matrix: for an atom with six neighbours, the
// local frame whose a, b and c axes point to three of them, its angles to
// the Cartesian axes and the rotation matrix text a WIEN2k structure file
// keeps in its "LOCAL ROT MATRIX:" lines (the atom's LocalRot).
#pragma once
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <string>

#include "suite/selvane/selvane_view.h"
#include "suite/structure/generated_atoms.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

struct OctahedronStateType {
  int OctahedronCentre = -1;
  std::array<TDistEntry, 6> OctahedronBonds{};  // NeighbourCart in the primitive frame
  Vec3 OctahedronCentreCart{};
  std::array<Vec3, 6> BondAxisAngles{};         // degrees to x, y, z
  std::array<int, 3> OctahedronAxes{-1, -1, -1};  // neighbours 1..6 of a, b, c
  Vec3 OctahedronAxisAngles{};
  void reset() { *this = OctahedronStateType(); }
};
inline OctahedronStateType OctahedronState;

// Angles of every bond to x, y, z; with projection the neighbour's
// coordinate `along` (0 x, 1 y, 2 z) is first replaced by the centre's.
void OctahedronAngleTable(bool projection, int along);
// c: the smallest angle to z; a: within 30 degrees of 90 to c, the smallest
// to x; b: within 45 degrees of 90 to c and a, the smallest to y. Ties go
// to the lower neighbour.
void ChooseOctahedronAxes();
// The matrix text of the rows u_a, u_b, u_c (transposed when written).
std::string LocalRotMatrixText(const Vec3& ua, const Vec3& ub, const Vec3& uc);
// The text of the chosen axes; empty when an axis has no neighbour.
std::string OctahedronMatrixText();

class TRotOktDlg : public ui::TForm {
  Q_OBJECT
public:
  explicit TRotOktDlg(QWidget* parent = nullptr);
  ~TRotOktDlg() override;
  ui::TStringGrid* StringGrid1;
  ui::TMemo *MemoUhly, *MemoLocRotMat, *MemoGrid1;
  QPushButton *BtnReset, *ButtonA, *ButtonB, *ButtonC, *Button1, *Button2, *Button3, *Button5, *Button4, *btnPict,
      *OKBtn;
  QCheckBox* cbProjection;
  QRadioButton *RadioX, *RadioY, *RadioZ;
  TSelvaneView* View = nullptr;

  // For the atom selected in the main window; false (with the messages
  // collected) when it is no octahedron of a primitive cell.
  bool RotOktaedr();
  // The angle table into the main window's pane, the grid and MemoGrid1.
  void ShowAngleTable();
  // Marks, axis angles and matrix again after an axis change.
  void AxesChanged();
  void SetAxis(int axis);  // 0 a, 1 b, 2 c: the selected grid row
  void SwapAB();
  void RotateABC();
  void ResetAxes();
  void ClearMatrix();
  void FormClose();

private:
  void SetMarks();
  void AxisAngles();
  void Matrix();
  int Along() const;
};

inline TRotOktDlg* RotOktDlgInstance = nullptr;

}  // namespace morvelan::selvane
