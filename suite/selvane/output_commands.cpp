// Symmetry and position listings of the structure on screen.
#include "suite/selvane/output_commands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/picture_model.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

std::string GroupHead(const tvzd& v) {
  return FormatText("%d:%s %s M=%d", v.GroupNumber, v.GroupShortName.str(), v.GroupName.str(), v.SymOpCount);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

}  // namespace

void OutputPhaseInfo(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  view.BeginOutput();
  double molWeight = 0, density = 0, molarVolume = 0;
  std::array<double, 4> mu{};
  CalcMolWeightDensity(v, molWeight, density, molarVolume, mu);
  const double charge = CalcFormulaCharge(v);
  double perFormula = 0, perCell = 0;
  int sites = 0;
  const double perA3 = CalcAtomCounts(v, perFormula, perCell, sites);
  const double perCm3 = perA3 * 1e24;
  const double perG = density > 0 ? perCm3 / density : 0;
  const std::string rule(40, '=');
  view.AddOutputLine(v.Title.str());
  view.AddOutputLine(v.Formula.str());
  std::string group = v.GroupName.str();
  group.erase(std::remove(group.begin(), group.end(), ' '), group.end());
  std::string line = FormatText("Space group: %s  Hall: %s", group, v.GroupRest.str());
  if (group != v.GroupShortName.str()) line = FormatText("%s (%s)", line, v.GroupShortName.str());
  view.AddOutputLine(line);
  view.AddOutputLine(FormatText("Space group type: %s%s %s (%s)", std::string(1, v.CrystalSystem),
                                std::string(1, v.GroupAxis), std::string(1, v.GroupLattice), v.CrystalSystemText.str()));
  view.AddOutputLine(FormatText("Lattice type:     %s%s", std::string(1, v.CellLattice), std::string(1, v.CellAxis)));
  view.AddOutputLine(rule);
  view.AddOutputLine(FormatText("Formula charge: %*.*f", Options.DecFormula + 4, Options.DecFormula, charge));
  view.AddOutputLine(FormatText("Mol.weight(g/mol): %10.5f", molWeight));
  view.AddOutputLine(FormatText("Density(g/cm3): %6.2f", density));
  view.AddOutputLine(FormatText("Mol.volume(cm3/mol): %6.2f", molarVolume));
  view.AddOutputLine(FormatText("Atoms in cm3: %3.6g", perCm3));
  view.AddOutputLine(FormatText("Atoms in g:   %3.6g", perG));
  view.AddOutputLine(FormatText("Atoms in cell:    %4.2f", perCell));
  view.AddOutputLine(FormatText("Atoms in formula: %2d (%4.2f)", sites, perFormula));
  view.AddOutputLine(rule);
  const double fraction = Options.AbsorptionFraction;
  view.AddOutputLine(
      FormatText("Lin.Abs.(mm-1) 10%%(mm)  %2d%%(mm)", static_cast<int>(PascalRound(fraction * 100))));
  for (size_t k = 0; k < 4; ++k) {
    const double m = mu[k];
    const double tenth = m != 0 ? 10 * std::log(10.0) / m : 0;
    const double part = m != 0 && fraction > 0 ? -10 * std::log(fraction) / m : 0;
    view.AddOutputLine(FormatText("%s: %9.3f (%6.3f) (%6.3f)", MolWeiTable.AbsorptionNames[k], m / 10, tenth, part));
  }
  view.AddOutputLine(rule);
  view.AddOutputLine(v.Comment.str());
}

std::string OperatorFractionText(double x) {
  for (int n = 1; n <= 12; ++n) {
    const double f = n * x - std::floor(n * x);
    if (f < 0.01 || f > 0.99) return FormatText("%d/%d", static_cast<int>(PascalRound(n * x)), n);
  }
  return FormatText("%5.4f", x);
}

void OutputSymmetryMatrices(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  if (v.SymOpCount <= 0) return;
  view.BeginOutput();
  view.AddOutputLine(GroupHead(v));
  for (int k = 1; k <= v.SymOpCount; ++k) {
    const std::string centring = v.SymOpTwin[k] < 0 ? FormatText("(C:%d)", -v.SymOpTwin[k]) : std::string();
    view.AddOutputLine(FormatText("%d%16s%s", k, " ", centring));
    for (int r = 0; r < 3; ++r) {
      std::string line;
      for (int c = 0; c < 3; ++c) line += FormatText(" %2.0f", v.SymOp[k][static_cast<size_t>(r)][static_cast<size_t>(c)]);
      line += FormatText("  %7.4f", v.SymOp[k][static_cast<size_t>(r)][3]);
      view.AddOutputLine(line);
    }
  }
  view.EndOutput();
}

void OutputSymmetryPositions(TSelvaneView& view, bool withShift, const std::string& originShiftText) {
  const tvzd& v = vzdp[0];
  if (v.SymOpCount <= 0) return;
  view.BeginOutput();
  if (withShift) view.AddOutputLine(FormatText("Origin: %s", originShiftText));
  view.AddOutputLine(GroupHead(v));
  static const char axes[3] = {'x', 'y', 'z'};
  for (int k = 1; k <= v.SymOpCount; ++k) {
    std::string line = FormatText("%3d: ", k);
    for (size_t r = 0; r < 3; ++r) {
      std::string term;
      for (size_t c = 0; c < 3; ++c) {
        const double m = v.SymOp[k][r][c];
        if (m == 0) continue;
        term += m > 0 ? '+' : '-';
        term += axes[c];
      }
      const double t = v.SymOp[k][r][3];
      if (std::fabs(t) > 1e-5) term += (t > 0 ? "+" : "-") + OperatorFractionText(std::fabs(t));
      if (term.size() < 10) term.append(10 - term.size(), ' ');
      line += term + " ";
    }
    line = ReplaceAll(line, " +", "  ");
    if (v.SymOpTwin[k] < 0) line += FormatText("; C%d", -v.SymOpTwin[k]);
    view.AddOutputLine(line);
  }
  view.EndOutput();
}

namespace {

// The generated positions: fractional, Cartesian, or fractional times a matrix.
enum class PositionKind { Fractional, Cartesian, Matrix };

void ListPositions(TSelvaneView& view, PositionKind kind, const Mat3& matrix, int atom) {
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  view.BeginOutput();
  const bool one = atom >= 1 && atom <= v.AtomCount;
  const int from = one ? atom : 1, to = one ? atom : v.AtomCount;
  const int nops = v.SymOpCount;
  for (int i = from; i <= to; ++i) {
    if (v.SiteLink[i] != 0) continue;
    for (int j = 1; j <= nops; ++j) {
      const int p = PairIndex(nops, i, j);
      if (g.GenDup[p] != 0 && !Options.CoordinationsFull) continue;
      const Vec3 x = kind == PositionKind::Cartesian ? g.GenCart[p]
                     : kind == PositionKind::Matrix  ? MatVec3(matrix, g.GenFrac[p])
                                                     : g.GenFrac[p];
      std::string line = FormatText("%s,%2d ", v.Label[i].str(), j);
      for (size_t c = 0; c < 3; ++c) line += FormatText(" %*.*f", 11, 8, x[c]);
      if (g.GenCentring[p] < 0)
        line += FormatText(" C%d", -g.GenCentring[p]);
      else if (g.GenCentring[p] > 0)
        line += "   ";
      if (g.GenDup[p] > 0) line += FormatText(" <=>%3d", g.GenDup[p]);
      view.AddOutputLine(line);
    }
  }
  view.EndOutput();
}

void ListTransformedPositions(TSelvaneView& view, const Mat3& m, int atom) {
  if (m[0][0] * m[1][1] * m[2][2] == 0) return;
  ListPositions(view, PositionKind::Matrix, m, atom);
}

// The value, a blank and the uncertainty scaled to whole units.
std::string MomentText(double value, double esd) {
  std::string t = FormatText("%6.3f(%d) ", value, static_cast<int>(PascalRound(esd * 1000)));
  if (t.size() < 12) t.append(12 - t.size(), ' ');
  return t;
}

}  // namespace

void OutputPositions(TSelvaneView& view, bool cartesian, int atom) {
  ListPositions(view, cartesian ? PositionKind::Cartesian : PositionKind::Fractional, Mat3{}, atom);
}

void OutputVaspPositions(TSelvaneView& view, int atom) {
  ListTransformedPositions(view, vzdp[0].LatticeRowsCopy, atom);
}

void OutputWien2kPositions(TSelvaneView& view, int atom) {
  ListTransformedPositions(view, vzdp[0].PrimitiveMatrix, atom);
}

void OutputAnisoAdp(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  view.BeginOutput();
  bool head = false;
  static const int order[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int i = 1; i <= std::min(v.AtomCount, MaxAnisoAtoms); ++i) {
    if (!v.AnisoIsBeta[i] && !v.AnisoIsB[i]) continue;
    if (!head) {
      std::string line = FormatText("%4s", " ");
      for (int k = 0; k < 6; ++k) {
        if (k == 3) line += FormatText("%1s", " ");
        line = FormatText("%s   B%d%d    ", line, order[k][0], order[k][1]);
      }
      view.AddOutputLine(line);
      head = true;
    }
    std::string line = FormatText("%4s", v.Label[i].str());
    for (size_t k = 0; k < 6; ++k) {
      if (k == 3) line += " ";
      line = FormatText("%s %5.2f(%2d)", line, double(v.Aniso[i][k]),
                        static_cast<int>(PascalRound(double(v.AnisoEsd[i][k]) * 100)));
    }
    view.AddOutputLine(line);
  }
}

void OutputMagneticMoments(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  if (!v.Magnetic) return;
  view.BeginOutput();
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string line = FormatText("%4s  ", v.Label[i].str());
    for (size_t c = 0; c < 3; ++c) line += MomentText(v.Moment[i][c], v.MomentEsd[i][c]);
    view.AddOutputLine(line);
  }
}

void OutputPicturePositions(TSelvaneView& view, int kind, const std::function<bool(int atom)>& shown) {
  const tvzd& v = vzdp[0];
  const TPictModel& m = PictModel;
  view.BeginOutput();
  for (int b = m.AtomStart; b >= 1 && b <= m.ItemCount; ++b) {
    const int atom = m.ItemKind[static_cast<size_t>(b)];
    if (atom < 1 || atom > v.AtomCount || (shown && !shown(atom))) continue;
    std::string label = FormatText("%s,%2d", v.Label[atom].str(), m.ItemEq[static_cast<size_t>(b)]);
    label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
    const size_t i = static_cast<size_t>(b);
    const Vec3 x = kind == 0 ? m.Frac[i] : kind == 1 ? m.Cart[i] : Vec3{m.ViewX[i], m.ViewY[i], m.ViewZ[i]};
    for (size_t c = 0; c < 3; ++c) label += FormatText("%1s%7.5f", "\t", x[c]);
    view.AddOutputLine(label);
  }
  view.EndOutput();
}

void OutputRotationMatrices(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  view.BeginOutput();
  view.AddOutputLine("LOCAL ROTATION MATRICES");
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (v.LocalRot[i].empty()) continue;
    std::string head = CompactSpaces(FormatText("%d, %s", i, v.Label[i].str()));
    const int dashes = std::max(0, 50 - static_cast<int>(head.size()) - 1);
    view.AddOutputLine(FormatText("%s %s", head, std::string(static_cast<size_t>(dashes), '-')));
    view.AddOutputLine(v.LocalRot[i]);
  }
}

}  // namespace morvelan::selvane
