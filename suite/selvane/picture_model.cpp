// Building the picture's item list and its centring.
#include "suite/selvane/picture_model.h"

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

// Builds the flat item list behind the picture and keeps its coordinate sets in step.
// BuildPictModel appends the groups in a fixed order (lattice axes, Cartesian axes, cell edges,
// transformed-cell edges, atoms) and records where the later ones start. FracCentred first serves
// as the work area for raw positions; these are then copied to Frac, converted to Cart, and
// replaced by centred values that give CartCentred. The recentring functions repeat only that last
// step from Frac, so they need a built list. The range, the centre and the centred item are shared
// through PictState.
TPictModel::TPictModel()
    : Frac(MaxPictItems + 1), FracCentred(MaxPictItems + 1), Cart(MaxPictItems + 1), CartCentred(MaxPictItems + 1),
      ViewX(MaxPictItems + 1), ViewY(MaxPictItems + 1), ViewZ(MaxPictItems + 1), ItemLabel(MaxPictItems + 1),
      ItemKind(MaxPictItems + 1), ItemEq(MaxPictItems + 1), ItemPoint(MaxPictItems + 1),
      ItemBonds(MaxPictItems + 1) {}

void TPictModel::reset() {
  AxesCartStart = CellStart = Cell2Start = AtomStart = ItemCount = 0;
  for (auto* v : {&Frac, &FracCentred, &Cart, &CartCentred}) std::fill(v->begin(), v->end(), Vec3{});
  for (auto* v : {&ViewX, &ViewY, &ViewZ}) std::fill(v->begin(), v->end(), 0.0);
  std::fill(ItemLabel.begin(), ItemLabel.end(), std::string());
  for (auto* v : {&ItemKind, &ItemEq, &ItemPoint, &ItemBonds}) std::fill(v->begin(), v->end(), 0);
}

// The arrays are parallel, so a field left out here would end up with another item after sorting.
void TPictModel::SwapItems(int i, int j) {
  for (auto* v : {&Frac, &FracCentred, &Cart, &CartCentred}) std::swap((*v)[i], (*v)[j]);
  for (auto* v : {&ViewX, &ViewY, &ViewZ}) std::swap((*v)[i], (*v)[j]);
  std::swap(ItemLabel[i], ItemLabel[j]);
  for (auto* v : {&ItemKind, &ItemEq, &ItemPoint, &ItemBonds}) std::swap((*v)[i], (*v)[j]);
}

int RoundPict(double x) { return static_cast<int>(std::nearbyint(x)); }  // the default mode rounds halves to even

// Cartesian axis items already hold Cartesian lengths, and the matrix would distort them. ItemKind
// must therefore be set before this call.
void FracToCart(const std::vector<Vec3>& source, std::vector<Vec3>& target, int count, const TPictModel& m,
                const tvzd& v) {
  for (int i = 1; i <= count; ++i)
    target[i] = m.ItemKind[i] < -10 ? source[i] : MatVec3(v.OrthoMatrix, source[i]);
}

// Bubble sort that ends each pass at the last swap, since everything beyond it is already in
// order. A pass without swaps sets upper below first and ends the loop, as does an empty or
// one-item range. The strict comparison keeps equal items in their order.
void SortPictAtoms(TPictModel& m, int first, int last) {
  auto greater = [&m](int i, int j) {
    return m.ItemKind[i] > m.ItemKind[j] || (m.ItemKind[i] == m.ItemKind[j] && m.ItemEq[i] > m.ItemEq[j]);
  };
  int upper = last - 1;
  while (upper >= first) {
    int lastSwap = first - 1;
    for (int e = first; e <= upper; ++e)
      if (greater(e, e + 1)) {
        m.SwapItems(e, e + 1);
        lastSwap = e;
      }
    upper = lastSwap - 1;
  }
}

namespace {

// Adds an item (a full list overwrites its last item) into the work area.
int AddItem(TPictModel& m, const Vec3& p, int kind, int eq, const std::string& label) {
  if (m.ItemCount < MaxPictItems) ++m.ItemCount;
  const int i = m.ItemCount;
  m.FracCentred[i] = p;
  m.ItemKind[i] = kind;
  m.ItemEq[i] = eq;
  m.ItemLabel[i] = label.substr(0, 50);
  m.ItemBonds[i] = 0;
  return i;
}

// The two other axes of an edge along p, the lower-numbered first.
void OtherAxes(int p, int& q, int& r) {
  q = p == 0 ? 1 : 0;
  r = p == 2 ? 1 : 2;
}

// Each axis adds two items, the tip (ItemEq 0) and then the origin with the letter (ItemEq 1).
// Item 2 is therefore the origin of the first lattice axis, which RotatePicture uses as its
// anchor.
void AddAxes(TPictModel& m, double length, int kind, const char* letters) {
  for (int k = 0; k < 3; ++k) {
    Vec3 tip{};
    tip[k] = length;
    AddItem(m, tip, kind, 0, " ");
    AddItem(m, Vec3{}, kind, 1, std::string(1, letters[k]));
  }
}

void Centre(const tvzd& v, TPictModel& m, int first, int last) {
  for (int i = first; i <= last; ++i)
    for (int k = 0; k < 3; ++k) m.FracCentred[i][k] = m.Frac[i][k] - PictState.PictCentre[k];
  FracToCart(m.FracCentred, m.CartCentred, m.ItemCount, m, v);
}

}  // namespace

void BuildPictModel(const tvzd& v, tvzdgen& g, TPictModel& m) {
  const PictStateType& st = PictState;
  std::array<int, 3> lo{}, hi{};
  for (int k = 0; k < 3; ++k) {
    // Edges and centre use the range rounded to whole cells, while atoms are tested against the
    // range as entered. A range of 0 to 1.4 draws edges up to 1 but atoms up to 1.4.
    lo[k] = RoundPict(st.CellRangeFrom[k]);
    hi[k] = RoundPict(st.CellRangeTo[k]);
  }
  m.ItemCount = 0;
  AddAxes(m, 0.3, KindLatticeAxis, "abc");
  m.AxesCartStart = m.ItemCount + 1;
  AddAxes(m, 2.0, KindCartesianAxis, "xyz");
  m.CellStart = m.ItemCount + 1;
  // For each direction p, one unit edge per cell is drawn at every grid point of the other two
  // axes. The range 0 to 1 gives 4 edges per direction, 24 items in all, so CellStart is 13 and
  // Cell2Start 37.
  for (int p = 0; p < 3; ++p) {
    int q = 0, r = 0;
    OtherAxes(p, q, r);
    for (int u = lo[q]; u <= hi[q]; ++u)
      for (int w2 = lo[r]; w2 <= hi[r]; ++w2)
        for (int w = lo[p]; w <= hi[p] - 1; ++w) {
          Vec3 start{}, end{};
          start[q] = end[q] = u;
          start[r] = end[r] = w2;
          start[p] = w + 1;
          end[p] = w;
          AddItem(m, start, KindCellEdge, 0, " ");
          AddItem(m, end, KindCellEdge, 1,
                  FormatText("         [%d%d%d]", RoundPict(start[0]), RoundPict(start[1]), RoundPict(start[2])));
        }
  }
  m.Cell2Start = m.ItemCount + 1;
  AddCell2Edges(m);
  m.AtomStart = m.ItemCount + 1;
  const int nops = v.SymOpCount;
  if (st.PictOctahedronAtom == 0) {
    // Rounding can cut up to half a cell from either end, so the windows run from lo - 1 to hi and
    // the inclusive test below picks the atoms. The range 0 to 1 visits 27 windows.
    for (int x = lo[0] - 1; x <= hi[0]; ++x)
      for (int y = lo[1] - 1; y <= hi[1]; ++y)
        for (int z = lo[2] - 1; z <= hi[2]; ++z) {
          SetGeneratedWindow(v, g, x, y, z);
          for (int i = 1; i <= v.AtomCount; ++i) {
            if (v.SiteLink[i] != 0) continue;
            for (int j = 1; j <= nops; ++j) {
              const int p = PairIndex(nops, i, j);
              if (g.GenDup[p] != 0) continue;
              const Vec3& f = g.GenFrac[p];
              bool inside = true;
              for (int k = 0; k < 3; ++k) inside = inside && f[k] >= st.CellRangeFrom[k] && f[k] <= st.CellRangeTo[k];
              if (inside) AddItem(m, f, i, j, " ");
            }
          }
        }
    // The loop leaves g in its last window. It is put back to the origin cell because the
    // octahedron branch reads GenFrac without setting a window.
    SetGeneratedWindow(v, g, 0, 0, 0);
    SortPictAtoms(m, m.AtomStart, m.ItemCount);
  } else if (st.PictOctahedronAtom <= v.AtomCount && nops > 0) {
    const int n = st.PictOctahedronAtom;
    AddItem(m, g.GenFrac[PairIndex(nops, n, 1)], n, 1, " ");
    // The distance list holds Cartesian positions, so they go back to fractions to pass through
    // the same conversion as other items. This group stays unsorted, with the central atom first.
    const Mat3 F = InvertMatrix3(v.OrthoMatrix);
    const DistanceStateType& s = DistanceState;
    for (int d = 1; d <= s.DistCount; ++d)
      AddItem(m, MatVec3(F, s.DistList[d].NeighbourCart), s.DistList[d].Neighbour, s.DistList[d].Oper, " ");
  }
  // Must come before centring, which overwrites the work area; Frac is the uncentred copy that
  // later recentring starts from.
  for (int i = 1; i <= m.ItemCount; ++i) m.Frac[i] = m.FracCentred[i];
  FracToCart(m.Frac, m.Cart, m.ItemCount, m, v);
  for (int k = 0; k < 3; ++k) PictState.PictCentre[k] = (lo[k] + hi[k]) / 2.0;
  Centre(v, m, 1, m.ItemCount);
}

void AddCell2Edges(TPictModel& m) {
  if (!PictState.CellMatPictureOn) return;
  const Mat3& M = PictState.CellMatrix;
  // Writing starts at Cell2Start with its own index instead of through AddItem, so the same code
  // can fill the group during a build and rewrite it later without touching the atoms behind it.
  int index = m.Cell2Start - 1;
  auto put = [&m, &index](const Vec3& p, int eq, const std::string& label) {
    index = std::min(index + 1, MaxPictItems);
    m.FracCentred[index] = p;
    m.ItemKind[index] = KindCell2Edge;
    m.ItemEq[index] = eq;
    m.ItemLabel[index] = label;
    m.ItemBonds[index] = 0;
  };
  for (int p = 0; p < 3; ++p) {
    int q = 0, r = 0;
    OtherAxes(p, q, r);
    for (int k = 0; k <= 1; ++k)
      for (int l = 0; l <= 1; ++l) {
        Vec3 start{}, end{};
        // The rows of M are the new cell vectors. For p = 2, k = 1, l = 0 the edge runs from row 0
        // to row 0 + row 2, and its label [101] names the far corner.
        for (int c = 0; c < 3; ++c) {
          end[c] = k * M[q][c] + l * M[r][c];
          start[c] = end[c] + M[p][c];
        }
        std::array<int, 3> mult{};
        mult[q] = k;
        mult[r] = l;
        mult[p] = 1;
        put(start, 0, " ");
        put(end, 1, FormatText("[%d%d%d]        ", mult[0], mult[1], mult[2]));
      }
  }
  // During a build this takes in the 24 new items; in a refresh the atoms already reach further
  // and the count stays.
  m.ItemCount = std::max(m.ItemCount, index);
}

void RecentreOnRange(const tvzd& v, TPictModel& m) {
  for (int k = 0; k < 3; ++k)
    PictState.PictCentre[k] = (RoundPict(PictState.CellRangeFrom[k]) + RoundPict(PictState.CellRangeTo[k])) / 2.0;
  // With no centred item, RotatePicture places the axes near the chart corner instead of moving
  // the whole picture.
  PictState.CentreItem = -1;
  Centre(v, m, 1, m.ItemCount);
}

void CentreOnItem(const tvzd& v, TPictModel& m, int item) {
  if (item < 1 || item > m.ItemCount) return;
  PictState.CentreItem = item;
  PictState.PictCentre = m.Frac[item];
  // The axis groups keep their origin at zero, which is also where the chosen atom lands, so the
  // axes are drawn from that atom. An item outside the list changes nothing.
  for (int i = 1; i < m.CellStart; ++i) m.FracCentred[i] = m.Frac[i];
  for (int i = m.CellStart; i <= m.ItemCount; ++i)
    for (int k = 0; k < 3; ++k) m.FracCentred[i][k] = m.Frac[i][k] - PictState.PictCentre[k];
  FracToCart(m.FracCentred, m.CartCentred, m.ItemCount, m, v);
}

bool RefreshCell2Edges(const tvzd& v, TPictModel& m) {
  if (m.Cell2Start == m.AtomStart) return false;
  AddCell2Edges(m);
  // The rewritten corners are uncentred, so they are saved to Frac before the current centre is
  // subtracted, whether that centre is an atom or the middle of the range.
  for (int i = m.Cell2Start; i < m.AtomStart; ++i) {
    m.Frac[i] = m.FracCentred[i];
    for (int k = 0; k < 3; ++k) m.FracCentred[i][k] = m.Frac[i][k] - PictState.PictCentre[k];
  }
  FracToCart(m.FracCentred, m.CartCentred, m.ItemCount, m, v);
  return true;
}

}  // namespace morvelan::selvane
