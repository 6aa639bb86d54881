// Symmetry and position listings of the structure on screen.
#include "suite/selvane/output_commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/open_save.h"
#include "suite/selvane/picture_bonds.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/selvane_state.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/polarisation.h"
#include "suite/structure/size_mic_summary.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Heading shared by both operator listings. M is SymOpCount, the same count that bounds their
// loops.
std::string GroupHead(const tvzd& v) {
  return FormatText("%d:%s %s M=%d", v.GroupNumber, v.GroupShortName.str(), v.GroupName.str(), v.SymOpCount);
}

// The search resumes after the inserted text, so a replacement that itself contains the pattern is
// not replaced again. The pattern must not be empty, because an empty one is found at every
// position.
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
  // One cubic centimetre holds 1e24 cubic angstroms. Dividing this count by the density in g/cm3
  // then gives atoms per gram, and a density of zero prints 0 instead of dividing.
  const double perCm3 = perA3 * 1e24;
  const double perG = density > 0 ? perCm3 / density : 0;
  const std::string rule(40, '=');
  view.AddOutputLine(v.Title.str());
  view.AddOutputLine(v.Formula.str());
  std::string group = v.GroupName.str();
  // The blanks go so that the name can be compared with GroupShortName below. The short name is
  // added in brackets only when the two still differ.
  group.erase(std::remove(group.begin(), group.end(), ' '), group.end());
  std::string line = FormatText("Space group: %s  Hall: %s", group, v.GroupRest.str());
  if (group != v.GroupShortName.str()) line = FormatText("%s (%s)", line, v.GroupShortName.str());
  view.AddOutputLine(line);
  view.AddOutputLine(FormatText("Space group type: %s%s %s (%s)", std::string(1, v.CrystalSystem),
                                std::string(1, v.GroupAxis), std::string(1, v.GroupLattice), v.CrystalSystemText.str()));
  view.AddOutputLine(FormatText("Lattice type:     %s%s", std::string(1, v.CellLattice), std::string(1, v.CellAxis)));
  view.AddOutputLine(rule);
  // The field width follows the chosen number of decimals, leaving four places for sign, digits
  // and point: with DecFormula = 2 the charge is printed as %6.2f.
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
  // The last column's heading carries the user's fraction as a percentage, so 0.5 gives "50%(mm)".
  // The doubled percent signs print as one.
  view.AddOutputLine(
      FormatText("Lin.Abs.(mm-1) 10%%(mm)  %2d%%(mm)", static_cast<int>(PascalRound(fraction * 100))));
  for (size_t k = 0; k < 4; ++k) {
    const double m = mu[k];
    // Thickness in mm that lets 10% of the beam through, from I/I0 = exp(-mu*t) with mu in 1/cm;
    // the factor 10 turns cm into mm. For mu = 100 the line shows 10.000 per mm and 0.230 mm. A
    // zero coefficient gives 0, not a division by zero.
    const double tenth = m != 0 ? 10 * std::log(10.0) / m : 0;
    // The same law solved for the fraction in Options: mu = 100 and a fraction of 0.5 give 0.069
    // mm. The logarithm needs a fraction above zero, otherwise 0 is shown.
    const double part = m != 0 && fraction > 0 ? -10 * std::log(fraction) / m : 0;
    view.AddOutputLine(FormatText("%s: %9.3f (%6.3f) (%6.3f)", MolWeiTable.AbsorptionNames[k], m / 10, tenth, part));
  }
  view.AddOutputLine(rule);
  view.AddOutputLine(v.Comment.str());
}

// Finds the smallest denominator up to 12 that brings n*x within 0.01 of a whole number. Both
// sides of the whole number are tested, since a rounded 0.3333 gives 0.9999 at n = 3 and must
// still become "1/3". Because small denominators come first, 0.5 ends as "1/2" and never "2/4". A
// value such as 0.4321 fits none and is printed as a decimal.
std::string OperatorFractionText(double x) {
  for (int n = 1; n <= 12; ++n) {
    const double f = n * x - std::floor(n * x);
    if (f < 0.01 || f > 0.99) return FormatText("%d/%d", static_cast<int>(PascalRound(n * x)), n);
  }
  return FormatText("%5.4f", x);
}

void OutputSymmetryMatrices(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  // Without operators the command leaves before BeginOutput, so no output is started for an empty
  // list.
  if (v.SymOpCount <= 0) return;
  view.BeginOutput();
  view.AddOutputLine(GroupHead(v));
  for (int k = 1; k <= v.SymOpCount; ++k) {
    // Only a negative SymOpTwin marks an operator made by centring; its absolute value is the
    // number shown.
    const std::string centring = v.SymOpTwin[k] < 0 ? FormatText("(C:%d)", -v.SymOpTwin[k]) : std::string();
    view.AddOutputLine(FormatText("%d%16s%s", k, " ", centring));
    for (int r = 0; r < 3; ++r) {
      std::string line;
      // Operators count from 1, while rows and columns count from 0. Columns 0 to 2 hold the
      // rotation part and column 3 the translation.
      for (int c = 0; c < 3; ++c) line += FormatText(" %2.0f", v.SymOp[k][static_cast<size_t>(r)][static_cast<size_t>(c)]);
      line += FormatText("  %7.4f", v.SymOp[k][static_cast<size_t>(r)][3]);
      view.AddOutputLine(line);
    }
  }
  view.EndOutput();
}

// Takes the record as a parameter, unlike the matrix listing, so that
// OutputSymmetryPositionsShifted can pass a changed copy. The shift text is only printed here; the
// operators must already be shifted.
void OutputSymmetryPositions(TSelvaneView& view, const tvzd& v, bool withShift, const std::string& originShiftText) {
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
        // Only the sign of a coefficient reaches the text, and zeros leave no trace. The row 1 -1
        // 0 with translation 0.5 becomes "+x-y+1/2".
        if (m == 0) continue;
        term += m > 0 ? '+' : '-';
        term += axes[c];
      }
      const double t = v.SymOp[k][r][3];
      // The sign is written separately because OperatorFractionText gets the absolute value: -0.25
      // gives "-1/4". Translations up to 1e-5 count as rounding noise and are dropped.
      if (std::fabs(t) > 1e-5) term += (t > 0 ? "+" : "-") + OperatorFractionText(std::fabs(t));
      // Padding to ten characters keeps the three terms in columns from line to line.
      if (term.size() < 10) term.append(10 - term.size(), ' ');
      line += term + " ";
    }
    // Removes the plus that opens a term, which is the only plus with a blank before it; those
    // inside a term, as in "x+1/2", stay. Two characters replace two, so the columns do not move.
    line = ReplaceAll(line, " +", "  ");
    if (v.SymOpTwin[k] < 0) line += FormatText("; C%d", -v.SymOpTwin[k]);
    view.AddOutputLine(line);
  }
  view.EndOutput();
}

namespace {

// The generated positions: fractional, Cartesian, or fractional times a matrix.
enum class PositionKind { Fractional, Cartesian, Matrix };

// Common worker of the position commands. An atom number within 1 to AtomCount lists that atom
// alone, and any other value lists all atoms. The matrix is read only for PositionKind::Matrix.
void ListPositions(TSelvaneView& view, PositionKind kind, const Mat3& matrix, int atom) {
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  view.BeginOutput();
  const bool one = atom >= 1 && atom <= v.AtomCount;
  const int from = one ? atom : 1, to = one ? atom : v.AtomCount;
  const int nops = v.SymOpCount;
  for (int i = from; i <= to; ++i) {
    // Linked sites are passed over even when the caller asked for just that atom, in which case
    // the listing has no positions.
    if (v.SiteLink[i] != 0) continue;
    for (int j = 1; j <= nops; ++j) {
      const int p = PairIndex(nops, i, j);
      // The Gen arrays are flat, and PairIndex turns atom and operator into their index. Positions
      // marked as duplicates appear only with Options.CoordinationsFull, where "<=>" below names
      // the number held in GenDup.
      if (g.GenDup[p] != 0 && !Options.CoordinationsFull) continue;
      const Vec3 x = kind == PositionKind::Cartesian ? g.GenCart[p]
                     : kind == PositionKind::Matrix  ? MatVec3(matrix, g.GenFrac[p])
                                                     : g.GenFrac[p];
      std::string line = FormatText("%s,%2d ", v.Label[i].str(), j);
      for (size_t c = 0; c < 3; ++c) line += FormatText(" %*.*f", 11, 8, x[c]);
      // A positive centring value prints three blanks, the width of " C1", so that a following
      // "<=>" stays aligned. Zero adds nothing.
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
  // The product of the diagonal is tested, so a single zero there is enough to end the command
  // before any output is started.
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
  // The empty matrix only fills the parameter, as neither of these two kinds reads it.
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
  // Index pairs in the order of the six values in Aniso and AnisoEsd. The heading and the rows
  // both rely on it, so the three places must change together.
  static const int order[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  // The anisotropic arrays are read only up to MaxAnisoAtoms, even if the structure has more
  // atoms.
  for (int i = 1; i <= std::min(v.AtomCount, MaxAnisoAtoms); ++i) {
    if (!v.AnisoIsBeta[i] && !v.AnisoIsB[i]) continue;
    // The heading waits for the first atom with anisotropic values, so a structure without them
    // gets no heading.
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
      // The factor 100 expresses the uncertainty in units of the second decimal printed: 1.25 with
      // 0.03 reads 1.25( 3).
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
    // MomentText pads each component to twelve characters: 1.234 with an uncertainty of 0.005
    // gives " 1.234(5)" and blanks.
    for (size_t c = 0; c < 3; ++c) line += MomentText(v.Moment[i][c], v.MomentEsd[i][c]);
    view.AddOutputLine(line);
  }
}

void OutputPicturePositions(TSelvaneView& view, int kind, const std::function<bool(int atom)>& shown) {
  const tvzd& v = vzdp[0];
  const TPictModel& m = PictModel;
  view.BeginOutput();
  // Atoms occupy the picture items from AtomStart onwards. A start below 1 means the loop does not
  // run.
  for (int b = m.AtomStart; b >= 1 && b <= m.ItemCount; ++b) {
    const int atom = m.ItemKind[static_cast<size_t>(b)];
    // An empty filter function shows every atom, so it is tested before it is called.
    if (atom < 1 || atom > v.AtomCount || (shown && !shown(atom))) continue;
    std::string label = FormatText("%s,%2d", v.Label[atom].str(), m.ItemEq[static_cast<size_t>(b)]);
    label.erase(std::remove(label.begin(), label.end(), ' '), label.end());
    const size_t i = static_cast<size_t>(b);
    // Kind 0 takes fractional and 1 Cartesian coordinates; any other value takes the view
    // coordinates of the picture.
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
    // Fills the heading to 50 characters: a head of 6 gets a blank and 43 dashes. The lower bound
    // matters because a negative count would become huge when cast to size_t.
    const int dashes = std::max(0, 50 - static_cast<int>(head.size()) - 1);
    view.AddOutputLine(FormatText("%s %s", head, std::string(static_cast<size_t>(dashes), '-')));
    view.AddOutputLine(v.LocalRot[i]);
  }
}

void OutputSymmetryPositionsShifted(TSelvaneView& view) {
  std::string answer = SelvaneState.OriginShiftText;
  // The prompt opens with the last accepted shift. Cancelling or clearing it returns before the
  // stored text is changed.
  if (!GetPrompter().InputQuery("Origin shift", "x  y  z", answer) || answer.empty()) return;
  SelvaneState.OriginShiftText = answer;
  Vec3 shift{};
  std::string rest = answer, field;
  for (double& x : shift) {
    CutHead(rest, field, ' ');
    // A field that is not a number counts as no shift along that axis; the others still apply.
    if (!StrToRealOk(field, x)) x = 0;
  }
  VzdSlot work;
  // The origin is moved in a scratch copy, so the structure on screen keeps its own operators.
  CopyVzd(work.Record(), vzdp[0]);
  ShiftOperatorOrigin(work.Record(), shift);
  OutputSymmetryPositions(view, work.Record(), true, answer);
}

namespace {

// "a=", "b=", "c=" with the columns of m.
void VectorLines(TSelvaneView& view, const Mat3& m) {
  static const char letters[3] = {'a', 'b', 'c'};
  for (size_t i = 0; i < 3; ++i) {
    std::string line = FormatText("%s=", std::string(1, letters[i]));
    // The row index runs here, so each printed line is one column of the matrix.
    for (size_t r = 0; r < 3; ++r) line += FormatText("%10.6f ", m[r][i]);
    view.AddOutputLine(line);
  }
}

}  // namespace

void OutputLatticeVectors(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  view.BeginOutput();
  view.AddOutputLine(FormatText("%10s %10s %10s", "x", "y", "z"));
  VectorLines(view, v.OrthoMatrix);
  view.AddOutputLine("");
  view.AddOutputLine("Reciprocal:");
  VectorLines(view, v.FracMatrix);
  {
    // The cell spanned by the reciprocal vectors.
    VzdSlot work;
    tvzd& w = work.Record();
    CopyVzd(w, v);
    Mat3 rows{};
    // Turns the columns that VectorLines has just printed into rows for CellFromVectors. The
    // resulting cell goes into the scratch record, and the lengths and angles of the structure
    // stay as they were.
    for (size_t i = 0; i < 3; ++i)
      for (size_t k = 0; k < 3; ++k) rows[i][k] = v.FracMatrix[k][i];
    CellFromVectors(w, rows, Mat3{});
    view.AddOutputLine(FormatText("%10.6f %10.6f %10.6f", w.CellLen[0], w.CellLen[1], w.CellLen[2]));
    view.AddOutputLine(FormatText("%10.3f %10.3f %10.3f", w.CellAng[0], w.CellAng[1], w.CellAng[2]));
    view.AddOutputLine("Reciprocal - Brillouin (\u00d72pi)");
    std::string line;
    // Only the lengths take the factor 2pi: 0.1 becomes 0.628319. The angles are the same in both
    // conventions.
    for (size_t k = 0; k < 3; ++k) line += FormatText("%10.6f ", w.CellLen[k] * 2 * M_PI);
    view.AddOutputLine(line);
  }
  const std::array<double, 6>& q = v.RecipMetric;
  view.AddOutputLine("");
  view.AddOutputLine("Q=1/d^2=Ahh+Bkk+Cll+Dkl+Elh+Fhk");
  // The coefficients follow the formula above: for h k l = 1 0 0 only A is left, so A = 0.04 means
  // d = 5.
  view.AddOutputLine(FormatText("A=%9.6f B=%9.6f C=%9.6f", q[0], q[1], q[2]));
  view.AddOutputLine(FormatText("D=%9.6f E=%9.6f F=%9.6f", q[3], q[4], q[5]));
  view.AddOutputLine("");
  view.AddOutputLine(std::string(40, '-'));
  view.AddOutputLine("Wien2k:");
  VectorLines(view, v.PrimitiveMatrix);
}

// Writes the picture as Maple statements. Both filters are called without a test and must be set,
// unlike the optional one of OutputPicturePositions.
void OutputMaplePicture(TSelvaneView& view, const std::function<bool(int atom)>& shownAtom,
                        const std::function<bool(int series)>& shownBondSeries) {
  const tvzd& v = vzdp[0];
  const TPictModel& m = PictModel;
  view.BeginOutput();
  std::string line = "# Cell: ";
  for (size_t i = 0; i < 3; ++i)
    line += FormatText("%3.2f,%3.2f ", PictState.CellRangeFrom[i], PictState.CellRangeTo[i]);
  view.AddOutputLine(line);
  view.AddOutputLine(FormatText("ra:=%5.3f: rb:=%5.3f: rc:=%5.3f:", v.CellLen[0], v.CellLen[1], v.CellLen[2]));
  view.AddOutputLine(FormatText("rat:=%4.2f:", 0.2));
  view.AddOutputLine("");
  static const char axes[3] = {'x', 'y', 'z'};
  std::string atomNames, bondNames;
  for (int b = m.AtomStart; b >= 1 && b <= m.ItemCount; ++b) {
    const int atom = m.ItemKind[b];
    if (atom <= 0 || !shownAtom(atom)) continue;
    // The point number tells apart several pictured copies of one atom, which share a label.
    const std::string name = FormatText("%s_%d", DelBlanks(v.Label[atom].str()), m.ItemPoint[b]);
    std::string text, vars;
    for (size_t k = 0; k < 3; ++k) {
      const std::string var = std::string(1, axes[k]) + name;
      text += FormatText("%s:=%6.3f: ", var, m.Cart[b][k]);
      vars += (k ? "," : "") + var;
    }
    // The sphere refers to the coordinates by their variable names and to the radius through rat,
    // so both must be assigned earlier in the text.
    text += FormatText("%s:=sphere([%s]%s): ", name, vars, ",rat,style=PATCHNOGRID,color=blue");
    view.AddOutputLine(text);
    atomNames += "," + name;
  }
  auto coordinates = [&m](int item) {
    std::string c;
    for (size_t k = 0; k < 3; ++k) c += FormatText(",%6.3f", m.Cart[item][k]);
    // Each number is added with a comma in front, and the first comma is cut off here.
    return c.substr(1);
  };
  int shown = 0;
  for (int k = 1; k <= PictBonds.BondCount; ++k) {
    const TPictBond& b = PictBonds.BondList[k];
    if (!shownBondSeries(b.Series)) continue;
    // Counts only the bonds that pass the filter, so the names run vaz01, vaz02 and on without
    // gaps; from 10 the leading zero is dropped.
    ++shown;
    const std::string name = "vaz" + std::string(shown < 10 ? "0" : "") + std::to_string(shown);
    const std::string text = FormatText("%s:=line([%s],[%s]", name, coordinates(b.Item1), coordinates(b.Item2));
    view.AddOutputLine(FormatText("%s%s):", text, ",style=line,thickness=2,color=blue"));
    bondNames += "," + name;
  }
  view.AddOutputLine("");
  view.AddOutputLine("# " + atomNames);
  view.AddOutputLine("# " + bondNames);
  view.EndOutput();
}

void OutputFractMic(TSelvaneView& view) {
  if (!OpenState.OpenedFromPcr) return;
  view.BeginOutput();
  std::string text;
  SizeMicSummary(vzdp[0].FileName.str(), text);
  // Each '|' starts a continuation line " -".
  std::string line;
  auto flush = [&view, &line] {
    view.AddOutputLine(line);
    line.clear();
  };
  // Splits the summary by hand, treating CR LF as a single line end. "a|b", a line end and "c"
  // come out as "a", " -b" and "c".
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') {
      flush();
      line = " -";
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      flush();
    } else {
      line += c;
    }
  }
  // Writes a last line that has no line end; a text that closes with one gets no extra blank line.
  if (!line.empty()) flush();
}

namespace {

// Elapsed seconds as "s.zzz".
std::string SecondsText(std::chrono::steady_clock::duration d) {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  // Adding 1000 and cutting the first digit keeps leading zeros: 2045 ms gives 2 and "045", hence
  // "2.045".
  return FormatText("%d.%s", static_cast<int>(ms / 1000), FormatText("%d", 1000 + static_cast<int>(ms % 1000)).substr(1));
}

void PolarisationBlock(TSelvaneView& view, const std::string& heading, double length, const Vec3& P,
                       const Vec3& shift) {
  view.AddOutputLine(FormatText("%s %5.2f uC/cm2", heading, length));
  view.AddOutputLine(FormatText(" X:%4.2f  Y:%4.2f  Z:%4.2f uC/cm2", P[0], P[1], P[2]));
  view.AddOutputLine(FormatText(" Origin: %4.2f %4.2f %4.2f", shift[0], shift[1], shift[2]));
  view.ShowPendingStatus();
}

}  // namespace

void OutputPolarisation(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  const tvzdgen& g = vzdgen();
  view.BeginOutput();
  view.AddOutputLine("!!!!! UNDER TESTING !!!!!");
  Vec3 P{}, shift{};
  auto start = std::chrono::steady_clock::now();
  // P and shift are overwritten by each calculation, so every result is printed before the next
  // call. The last argument selects charges with 1 and BVS with 2, and the time shown covers the
  // charge run alone.
  double length = SavePolarKK(v, g, P, shift, 1);
  view.AddOutputLine(FormatText("*** Polarisation1 ************** %ss", SecondsText(std::chrono::steady_clock::now() - start)));
  PolarisationBlock(view, "Polarisation charge:", length, P, shift);
  length = SavePolarKK(v, g, P, shift, 2);
  PolarisationBlock(view, "Polarisation BVS:   ", length, P, shift);
  view.AddOutputLine("");
  // The clock restarts so that the second method's time excludes the first method and its
  // printing.
  start = std::chrono::steady_clock::now();
  length = SavePolarExt(v, g, P, shift, 1);
  view.AddOutputLine(FormatText("*** Polarisation2 - for test *** %ss", SecondsText(std::chrono::steady_clock::now() - start)));
  view.AddOutputLine("It should be equal (+-1uC/cm2) or bigger");
  PolarisationBlock(view, "Polarisation charge:", length, P, shift);
  length = SavePolarExt(v, g, P, shift, 2);
  PolarisationBlock(view, "Polarisation BVS:   ", length, P, shift);
}

}  // namespace morvelan::selvane
