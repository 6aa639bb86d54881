// Planar cuts through the Fermi surface from the energy grid of the last DOS
// run: the grid points of one plane whose band energies lie in a thin shell
// just below the Fermi level (electrons) or just above it (holes), mirrored
// into the whole zone (zone 0: -1..1; zone 1 also the neighbouring zones,
// -2..2).
#pragma once
#include <array>
#include <utility>
#include <vector>

#include "suite/zephrane/dos.h"

namespace zephrane {

using CutPoints = std::vector<std::pair<double, double>>;

struct FermiCutsType {
  // [0] "Fermi XY" (plane iz = cz), [1] "Fermi YZ" (ix = cx), [2] "Fermi ZX" (iy = cy).
  std::array<CutPoints, 3> Electron, Hole;
};

struct FermiSettings {
  double Level = 0;  // FermiLevel
  double EpsE = 0.2, EpsH = 0.2;
  int Cx = 0, Cy = 0, Cz = 0;
  int Zone = 0;
};

// Adds (a, b) with its mirrors: 4 points for zone 0, 16 for zone 1.
void AddMirroredPoint(CutPoints& out, double a, double b, int zone);

// Electron hit: |E - (level - epsE)| <= epsE; hole hit: |E - (level +
// epsH)| <= epsH (a value at the level is both).
FermiCutsType ComputeFermiCuts(const DosRunData& run, const FermiSettings& s);

}  // namespace zephrane
