// The tight-binding model: up to 20 orbitals in one orthogonal cell with
// on-site energies and hopping integrals (beta) inside the cell and towards
// the neighbour cells, the texts of the overlap grid that shows it, and the
// two editors' "Apply" rules (one orbital; a pair with its mirror) as plain
// functions over the edits' texts.
#pragma once
#include <array>
#include <string>

namespace zephrane {

constexpr int MaxOrbitals = 20;

// Shape names of the orbital pictures, kind 1..11.
inline constexpr std::array<const char*, 11> OrbitalShapeNames = {"s",  "px", "py",  "dxy", "dx2-y2", "dx2",
                                                                 "dy2", "pz", "dxz", "dyz", "dz2"};
// The largest kind magnitude; a negative kind is the same shape, opposite phase.
constexpr int MaxOrbitalKind = static_cast<int>(OrbitalShapeNames.size());

struct TbModelType {
  int OrbitalCount = 0;
  std::array<std::string, MaxOrbitals + 1> OrbitalLabel{};  // [1..20]
  std::array<int, MaxOrbitals + 1> OrbitalKind{};
  std::array<double, MaxOrbitals + 1> OrbitalX{}, OrbitalY{};
  // beta[i][j][dx+1][dy+1][dz+1]; use Beta().
  double beta[MaxOrbitals + 1][MaxOrbitals + 1][3][3][3] = {};

  // Beta[i][j][dx][dy][dz], i, j 1..20 and dx, dy, dz -1..1.
  double& Beta(int i, int j, int dx, int dy, int dz) { return beta[i][j][dx + 1][dy + 1][dz + 1]; }
  double Beta(int i, int j, int dx, int dy, int dz) const { return beta[i][j][dx + 1][dy + 1][dz + 1]; }
  void reset() { *this = TbModelType(); }
};
// The program's one model (about 100 kB).
inline TbModelType Model;

// Every integral 0, every kind 1, every position (0, 0); labels and the
// orbital count stay.
void ClearModel(TbModelType& m);

// Overlap grid texts: the pair cell of orbitals i != j ("beta0;" then the
// "X:-x,+x;" "Y:..;" "Z:..;" parts present), the diagonal cell of orbital i
// ("X:+x;" ... parts present) and the on-site energy.
std::string PairCellText(const TbModelType& m, int i, int j);
std::string DiagonalCellText(const TbModelType& m, int i);
std::string AlphaCellText(const TbModelType& m, int i);

// The one-orbital editor's fields.
struct OneOrbitalEdits {
  std::string label, alpha, betaPX, betaPY, betaPZ, plotX, plotY;
  int shapeIndex = 0;  // 0..10 of OrbitalShapeNames
  bool minus = false;
};
// Applies them to orbital i (1..20): the label without blanks and tabs, the
// energy and the +x, +y, +z integrals (unparsable: 0) mirrored to -x, -y,
// -z, the position (unparsable: kept) and the kind. Returns the label.
std::string ApplyOneOrbital(TbModelType& m, int i, const OneOrbitalEdits& e);
// The one-orbital editor's fields filled from orbital i.
OneOrbitalEdits OneOrbitalFields(const TbModelType& m, int i);

// The two-orbital editor's fields.
struct PairEdits {
  std::string beta0, mx, px, my, py, mz, pz;
};
// Applies them to Beta[i][j] (unparsable: 0) and mirrors them into
// Beta[j][i] (0 from 0, +x from -x, -x from +x, ...).
void ApplyPair(TbModelType& m, int i, int j, const PairEdits& e);
PairEdits PairFields(const TbModelType& m, int i, int j);
// "%s: X=%3.2f Y=%3.2f" of orbital i.
std::string OrbitalPlaceText(const TbModelType& m, int i);

}  // namespace zephrane
