// The items of the structure picture: axis arrows, cell edges, the edges of
// a transformed cell and every generated atom position in the chosen range
// of cells (or, in the octahedron mode, one atom and its neighbours), each in
// fractional, centred and Cartesian coordinates with its view coordinates
// after rotation.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "suite/structure/structure_arrays.h"

namespace morvelan { struct tvzd; struct tvzdgen; }

namespace morvelan::selvane {

constexpr int MaxPictItems = 10000;

// Item kinds: n > 0 atom n; 0 lattice axis; -11 Cartesian axis (already
// Cartesian); -1 cell edge; -2 transformed-cell edge.
constexpr int KindLatticeAxis = 0, KindCartesianAxis = -11, KindCellEdge = -1, KindCell2Edge = -2;

// Items 1..ItemCount; the arrays hold MaxPictItems + 1 entries (index 0
// unused), allocated once.
struct TPictModel {
  TPictModel();
  int32_t AxesCartStart = 0, CellStart = 0, Cell2Start = 0, AtomStart = 0, ItemCount = 0;
  std::vector<Vec3> Frac, FracCentred, Cart, CartCentred;
  std::vector<double> ViewX, ViewY, ViewZ;
  std::vector<std::string> ItemLabel;  // at most 50 characters
  std::vector<int32_t> ItemKind, ItemEq, ItemPoint, ItemBonds;
  // Every field cleared in place.
  void reset();
  // Swaps every field of two items.
  void SwapItems(int i, int j);
};
inline TPictModel PictModel;

struct PictStateType {
  Vec3 CellRangeFrom{0, 0, 0}, CellRangeTo{1, 1, 1};
  Vec3 PictCentre{};
  int32_t CentreItem = -1;
  int32_t PictOctahedronAtom = 0;
  bool PictureDrawn = false;
  // The transformed cell of the cell-matrix dialog (rows: the new vectors in
  // old units) and whether the picture shows it.
  Mat3 CellMatrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  bool CellMatPictureOn = false;
  void reset() { *this = PictStateType(); }
};
inline PictStateType PictState;

// Rounding of the picture: to the nearest integer, halves to the even one.
int RoundPict(double x);
// Items 1..count: kinds below -10 copied, others through OrthoMatrix.
void FracToCart(const std::vector<Vec3>& source, std::vector<Vec3>& target, int count, const TPictModel& m,
                const tvzd& v);
// Stable sort of items first..last by (ItemKind, ItemEq).
void SortPictAtoms(TPictModel& m, int first, int last);
void BuildPictModel(const tvzd& v, tvzdgen& g, TPictModel& m);
// The transformed-cell edges from Cell2Start on, into the work area
// (FracCentred); nothing unless CellMatPictureOn.
void AddCell2Edges(TPictModel& m);
// "Reset center": the centre of the range, no centred atom.
void RecentreOnRange(const tvzd& v, TPictModel& m);
// The picture centred on an atom item (the axis groups stay uncentred).
void CentreOnItem(const tvzd& v, TPictModel& m, int item);
// The transformed-cell group rewritten in place; false when the group is
// empty and the whole picture must be rebuilt.
bool RefreshCell2Edges(const tvzd& v, TPictModel& m);

}  // namespace morvelan::selvane
