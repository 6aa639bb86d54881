// Dipole density for an origin shift and the grid and coordinate searches.
#include "suite/structure/polarisation.h"

#include <cmath>
#include <cstdlib>

#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

namespace {

// Sums occupancy-weighted charges or bond valences times position into a dipole vector per cell
// volume, and searches for the origin shift that makes its length smallest. Both calculations pass
// shifted positions to AddDipole, one from the generated positions, the other from the record's
// own atoms. The searches evaluate many shifts, let Best keep the winner and end in Finish, which
// hands back the result and writes the log if wanted. The calculations overwrite their shift
// argument with P, so the searches pass a copy.
constexpr double FaceTolerance = 0.001;  // an atom on a cell face counts half at each side

double Weight(const tvzd& v, int i, int kind) { return std::abs(kind) == 1 ? v.Charge[i] : v.Bvs[i]; }

// Weight takes bond valences for whatever is not +-1, so a kind has to pass this test before
// Weight is used.
bool KnownKind(int kind) { return std::abs(kind) == 1 || std::abs(kind) == 2; }

// Adds the contribution of one position shifted by t.
void AddDipole(const tvzd& v, const Vec3& x, const Vec3& t, double wq, Vec3& P) {
  Vec3 f{};
  for (size_t k = 0; k < 3; ++k) {
    double c = ReduceToCell(0, x[k] + t[k]);
    // The copies at 0 and 1 average to 0.5, so 0.0004 and 0.9995 both become 0.5. Otherwise
    // rounding could throw a face atom across the whole cell and make P jump.
    if (std::fabs(c) <= FaceTolerance || std::fabs(c - 1) <= FaceTolerance) c = 0.5;
    f[k] = c;
  }
  const Vec3 r = MatVec3(v.OrthoMatrix, f);
  // A volume of zero or less leaves P unchanged instead of dividing by it.
  const double factor = v.Volume > 0 ? PolarisationUnit / v.Volume : 0;
  for (size_t k = 0; k < 3; ++k) P[k] += factor * wq * r[k];
}

double Length(const Vec3& P) { return std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]); }

std::string PolarLine(const Vec3& t, const Vec3& P, double p) {
  return FormatText("%6.3f\t%6.3f\t%6.3f\t%7.2f\t%7.2f\t%7.2f\t%7.2f", t[0], t[1], t[2], P[0], P[1], P[2], p) +
         StructureFileEol;
}

// Keeps the best shift of a search: the first, then any whose |P| is smaller
// by more than the margin.
struct Best {
  bool found = false;
  double p = 0;
  Vec3 P{}, t{};
  void Offer(double q, const Vec3& Pq, const Vec3& tq, double margin) {
    // With a margin of 0.001, 4.9995 does not replace 5.0: near ties keep the earlier shift.
    if (found && !(p - q > margin)) return;
    found = true;
    p = q;
    P = Pq;
    t = tq;
  }
};

// Writes the search's file when the switch is on; -1 when it failed.
double Finish(const tvzd& v, const char* extension, int kind, const std::string& text, const Best& best, Vec3& P,
              Vec3& shift) {
  // Set before the save, so both hold the result even when a failed write returns -1.
  P = best.P;
  shift = best.t;
  if (PolarisationState.WriteFiles &&
      !SaveWholeFile(FormatText("%s_%d.%s", v.FileName.str(), kind, extension), text))
    return -1;
  return best.p;
}

}  // namespace

double CalcPolarisationShift(const tvzd& v, const tvzdgen& g, Vec3& shiftOrP, int kind) {
  // Copied first, because the same argument is cleared next and then gathers P.
  const Vec3 t = shiftOrP;
  shiftOrP = {0, 0, 0};
  if (!KnownKind(kind)) return -1;
  const int nops = v.SymOpCount;
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int j = 1; j <= nops; ++j) {
      const int p = PairIndex(nops, i, j);
      if (g.GenDup[p] == 0) AddDipole(v, g.GenFrac[p], t, v.Occupancy[i] * Weight(v, i, kind), shiftOrP);
    }
  return Length(shiftOrP);
}

double CalcPolarisation(const tvzd& v, Vec3& shiftOrP, int kind) {
  const Vec3 t = shiftOrP;
  shiftOrP = {0, 0, 0};
  if (!KnownKind(kind)) return -1;
  // No symmetry is applied here, so the record must already list the whole cell, as the expansion
  // in SavePolarKK does.
  for (int i = 1; i <= v.AtomCount; ++i) AddDipole(v, v.Xyz[i], t, v.Occupancy[i] * Weight(v, i, kind), shiftOrP);
  return Length(shiftOrP);
}

double SavePolarExt(const tvzd& v, const tvzdgen& g, Vec3& P, Vec3& shift, int kind) {
  std::string text;
  Best best;
  auto evaluate = [&](const Vec3& t) {
    Vec3 q = t;
    const double p = CalcPolarisationShift(v, g, q, kind);
    if (PolarisationState.WriteFiles) text += PolarLine(t, q, p);
    best.Offer(p, q, t, 0.001);
  };
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      for (int k = 0; k < 20; ++k) evaluate({-i / 20.0, -j / 20.0, -k / 20.0});
  // Copied because best.t can change while the fine grid is still being laid around this point.
  const Vec3 b = best.t;
  // Steps of 0.005 reach 0.03 to each side, just past half the coarse step of 0.05, so
  // neighbouring fine grids would overlap.
  for (int s = -6; s <= 6; ++s)
    for (int u = -6; u <= 6; ++u)
      for (int w = -6; w <= 6; ++w) evaluate({b[0] - s / 200.0, b[1] - u / 200.0, b[2] - w / 200.0});
  return Finish(v, "polarext", kind, text, best, P, shift);
}

void SortReals(std::vector<double>& list, int first, int last) {
  for (int upper = last; upper > first;) {
    int swapped = first;
    for (int e = first; e < upper; ++e)
      if (list[static_cast<size_t>(e)] > list[static_cast<size_t>(e + 1)]) {
        std::swap(list[static_cast<size_t>(e)], list[static_cast<size_t>(e + 1)]);
        swapped = e;
      }
    // Everything beyond the last exchange is already in order. For 3, 1, 2 the first pass gives 1,
    // 2, 3 with its last exchange at index 1, and one more comparison ends the sort. An empty list
    // (last = -1) never enters the loop.
    upper = swapped;
  }
}

double SavePolarKK(const tvzd& v, const tvzdgen& g, Vec3& P, Vec3& shift, int kind) {
  VzdSlot slot;
  tvzd& e = slot.Record();
  MakeSupercell({1, 1, 1}, v, g, e, false, false);
  UpdateVzd(e);
  std::vector<double> candidates[3];
  for (size_t a = 0; a < 3; ++a) {
    std::vector<double> c;
    for (int i = 1; i <= e.AtomCount; ++i)
      if (e.SiteLink[i] == 0) c.push_back(e.Xyz[i][a]);
    SortReals(c, 0, static_cast<int>(c.size()) - 1);
    c.insert(c.begin(), 0.0);
    c.push_back(1.0);
    std::vector<double> distinct;
    for (double x : c)
      if (distinct.empty() || std::fabs(x - distinct.back()) > 1e-12 * std::max(std::fabs(x), std::fabs(distinct.back())))
        distinct.push_back(x);
    // Shifting by a coordinate puts that atom on the face; shifting by a midpoint tries the
    // interval between two atoms. Coordinates 0, 0.25 and 1 give shifts 0, -0.125, -0.25 and
    // -0.625; 1 itself only closes the last interval.
    for (size_t k = 0; k + 1 < distinct.size(); ++k) {
      candidates[a].push_back(-distinct[k]);
      candidates[a].push_back(-(distinct[k] + distinct[k + 1]) / 2);
    }
  }
  std::string text;
  Best best;
  for (double x : candidates[0])
    for (double y : candidates[1])
      for (double z : candidates[2]) {
        const Vec3 t{x, y, z};
        Vec3 q = t;
        const double p = CalcPolarisation(e, q, kind);
        if (PolarisationState.WriteFiles) text += PolarLine(t, q, p);
        best.Offer(p, q, t, 1e-5);
      }
  return Finish(v, "polarkk", kind, text, best, P, shift);
}

}  // namespace morvelan
