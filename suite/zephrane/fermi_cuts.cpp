// Fermi-surface cuts through the energy grid.
#include "suite/zephrane/fermi_cuts.h"

#include <cmath>

namespace zephrane {

// Finds the grid points whose energy lies near the Fermi level and collects them, mirrored into
// all four quadrants, for three cutting planes. ComputeFermiCuts scans the stored run and hands
// each hit to AddMirroredPoint as fractions 0 to 1 of the grid.
void AddMirroredPoint(CutPoints& out, double a, double b, int zone) {
  out.insert(out.end(), {{a, b}, {a, -b}, {-a, b}, {-a, -b}});
  if (zone != 1) return;
  // Each of the four points is also shifted by 2 along either axis and along both, towards the
  // opposite side: -0.25 gives 1.75.
  out.insert(out.end(), {{a - 2, b},
                         {a, b - 2},
                         {a - 2, b - 2},
                         {a - 2, -b},
                         {a, 2 - b},
                         {a - 2, 2 - b},
                         {2 - a, b},
                         {-a, b - 2},
                         {2 - a, b - 2},
                         {2 - a, -b},
                         {-a, 2 - b},
                         {2 - a, 2 - b}});
}

FermiCutsType ComputeFermiCuts(const DosRunData& run, const FermiSettings& s) {
  FermiCutsType cuts;
  int n = run.GridSize;
  if (n <= 0) return cuts;
  double dn = n;
  for (int iz = 0; iz <= n; ++iz)
    for (int iy = 0; iy <= n; ++iy)
      for (int ix = 0; ix <= n; ++ix)
        for (int b = 1; b <= run.Orbitals; ++b) {
          double E = run.EnergyGrid(ix, iy, iz, b);
          // The shells run from Level - 2 EpsE to Level and from Level to Level + 2 EpsH, so an
          // energy equal to Level hits both. NaN fails both comparisons.
          bool hits[2] = {std::fabs(E - (s.Level - s.EpsE)) <= s.EpsE, std::fabs(E - (s.Level + s.EpsH)) <= s.EpsH};
          for (int side = 0; side < 2; ++side) {
            if (!hits[side]) continue;
            std::array<CutPoints, 3>& out = side == 0 ? cuts.Electron : cuts.Hole;
            if (iz == s.Cz) AddMirroredPoint(out[0], ix / dn, iy / dn, s.Zone);
            if (ix == s.Cx) AddMirroredPoint(out[1], iy / dn, iz / dn, s.Zone);
            if (iy == s.Cy) AddMirroredPoint(out[2], iz / dn, ix / dn, s.Zone);
          }
        }
  return cuts;
}

}  // namespace zephrane
