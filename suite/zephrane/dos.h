// The density of states of a k-grid run: the eigenvalues and orbital
// weights of every grid point (kept for the Fermi-surface cuts), their
// histogram (total and one partial density per orbital) and the Gaussian
// smoothing. The lists are allocated for the grid of the run, (n + 1)^3
// points times the orbitals.
#pragma once
#include <string>
#include <vector>

namespace zephrane {

struct DosRunData {
  int GridSize = 0;  // n: n + 1 points per axis
  int Orbitals = 0;  // n_orb: eigenvalues per point
  // Every eigenvalue in computation order (iz outermost, ix innermost, then
  // band), so the value of band b at (ix, iy, iz) sits at
  // ((iz (n+1) + iy) (n+1) + ix) n_orb + b - 1; NaN where not computed (a
  // stopped run), so such points never meet a Fermi shell.
  std::vector<double> Energy;
  // Weight[p * n_orb + o - 1]: weight of orbital o in the eigenvalue p.
  std::vector<double> Weight;
  int Count = 0;  // eigenvalues stored
  double Emin = 0, Emax = 0;

  // Sizes the lists for a grid of n and n_orb orbitals; false (nothing
  // allocated, a message queued) when the memory is not there.
  bool Start(int n, int nOrb);
  // Stores the next grid point: values[b], weights[b][o] for b, o 0-based.
  void AddPoint(const std::vector<double>& values, const std::vector<std::vector<double>>& weights);
  // EnergyGrid[ix][iy][iz][b] (b 1-based).
  double EnergyGrid(int ix, int iy, int iz, int b) const;
  void reset() { *this = DosRunData(); }
};
// The last DOS run (read by the Fermi-surface cuts).
inline DosRunData DosRun;

// The histogram of m intervals: m + 1 energies Emin + j step and, at each,
// the total count and the partial densities. The energy range is the
// values' range widened by 5 % at each end; when every value is equal it is
// that value +- 0.5. A value falls into the point round(m (v - Emin) /
// (Emax - Emin)) (halves to even).
struct DosHistogram {
  double Emin = 0, Emax = 0, Step = 0;
  std::vector<double> Energy;
  std::vector<double> Total;
  std::vector<std::vector<double>> Partial;  // [o - 1][j]
};
// Empty (no points) when nothing was stored.
DosHistogram BuildDosHistogram(const DosRunData& run, int m);

// The Gaussian weight of neighbour k for smoothing width D:
// 0.9394372786996513 exp(-4 ln 2 (k / 2D)^2) = 0.9394372786996513 2^(-k^2/D^2)
// (not normalised: they add up to about 2D).
double GaussWeight(int k, int D);
// Replaces each density by the weighted sum over its neighbours k = -3D..3D
// that lie inside the list (clipped at both ends); D <= 0 changes nothing.
void GaussSmooth(std::vector<double>& density, int D);

}  // namespace zephrane
