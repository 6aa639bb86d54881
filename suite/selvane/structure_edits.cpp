// The distance-limit box, cell-volume scaling, formula units and label numbering.
#include "suite/selvane/structure_edits.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/selvane_state.h"
#include "suite/selvane/selvane_view.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Turns short typed answers into changes of the distance limit and of the structure in slot 0. The
// workers take the record and the answer text, while the commands taking a view fetch that text
// where they need one, call the worker and announce the change with StructureChanged. Box text
// that is not a number counts as 0 and so ends in the default limit or the lowest step. Rotation
// also relies on the shared DistanceState filled by an earlier distance search, and empties it
// when done.
double BoxValue(const std::string& text) {
  double v = 0;
  if (!StrToRealOk(text, v)) v = 0;
  return v;
}


}  // namespace

double ReadDistanceLimit(const std::string& boxText) {
  double limit = std::fabs(BoxValue(boxText));
  // Written as a negated comparison so that NaN takes the default as well.
  if (!(limit > Options.MinDistance)) limit = std::max(Options.MinDistance + 0.1, Options.LimitDistances);
  return limit;
}

bool ReadDistanceLimit(double& limit) {
  limit = ReadDistanceLimit(SelvaneState.LimitText);
  return SelvaneState.AdjustLimit;
}

std::string SpinLimitDown(const std::string& boxText) {
  double v = BoxValue(boxText);
  // At 0.15 or below the text is returned untouched, so stepping stops at 0.1: 0.2 gives 0.1, and
  // 0.1 stays.
  return v > 0.15 ? GeneralText(v - 0.1) : boxText;
}

std::string SpinLimitUp(const std::string& boxText) {
  double v = BoxValue(boxText);
  // Small, negative or unreadable values count as 0.1, so the first step up from them gives 0.2.
  if (v <= 0.15) v = 0.1;
  return GeneralText(v + 0.1);
}

std::string NumberLabel(const std::string& label, int n) {
  return PadTo(DelBlanks(label) + std::to_string(n), 4);
}

void DemarkAtomLabels(tvzd& v) {
  if (v.AtomCount < 2) return;
  std::string previous = v.Label[1].str();
  int run = 1;
  for (int i = 2; i <= v.AtomCount; ++i) {
    std::string label = v.Label[i].str();
    // A label of four characters has no room left for a digit, so it never starts or continues a
    // run.
    if (DelBlanks(previous).size() > 3 || DelBlanks(label) != DelBlanks(previous)) {
      run = 1;
      previous = label;
      continue;
    }
    // The first atom of a run gets its 1 only once a second one follows; a single atom keeps its
    // plain label.
    if (run == 1) v.Label[i - 1] = NumberLabel(label, 1);
    // The unnumbered text is kept for the comparison; against "O2" a third "O" would look like a
    // new label.
    previous = label;
    ++run;
    v.Label[i] = NumberLabel(label, run);
  }
}

bool ScaleCellVolume(tvzd& v, const std::string& answer) {
  bool relative = answer.find('%') != std::string::npos;
  std::string text;
  for (char c : answer)
    if (c != '%') text += c;
  double value = 0;
  if (!StrToRealOk(text, value) || !(value > 0) || !(v.Volume > 0)) return false;
  if (relative) value = v.Volume * value / 100;
  // All three vectors are stretched alike, so the factor is a cube root: 110% gives s = 1.0323.
  double s = std::cbrt(value / v.Volume);
  Mat3 vec{}, esd{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      vec[i][k] = v.OrthoMatrix[k][i] * s;  // rows = lattice vectors
      esd[i][k] = v.CellEsdMatrix[k][i] * s;
    }
  CellFromVectors(v, vec, esd);
  CalcCell(v);
  return true;
}

bool SetFormulaUnitsText(tvzd& v, const std::string& answer) {
  double z = 0;
  if (!StrToRealOk(answer, z)) return false;
  z = std::max(1.0, std::fabs(z));
  v.FormulaUnits = -z;
  return true;
}

void RotateNeighbours(tvzd& v, tvzdgen& g, double degrees) {
  DistanceStateType& s = DistanceState;
  const double t = degrees * M_PI / 180;
  const Mat3 R{{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
  const Mat3 F = InvertMatrix3(v.OrthoMatrix);
  for (int i = 1; i <= s.DistCount; ++i) {
    const TDistEntry& e = s.DistList[i];
    bool seen = false;
    // An atom can be listed several times; only its first entry moves it, so a later entry cannot
    // overwrite the result.
    for (int j = 1; j < i && !seen; ++j) seen = s.DistList[j].Neighbour == e.Neighbour;
    if (seen || e.Neighbour < 1 || e.Neighbour > v.AtomCount || e.Central < 1 || e.Central > v.AtomCount) continue;
    const Vec3& centre = g.GenCart[PairIndex(v.SymOpCount, e.Central, 1)];
    Vec3 p{};
    for (int k = 0; k < 3; ++k) p[k] = e.NeighbourCart[k] - centre[k];
    Vec3 turned = MatVec3(R, p);
    for (int k = 0; k < 3; ++k) turned[k] += centre[k];
    Vec3 frac = MatVec3(F, turned);
    for (double& x : frac) ReduceCoordInPlace(x, 0);
    g.GenFrac[PairIndex(v.SymOpCount, e.Neighbour, std::max(1, e.Oper))] = frac;
    v.Xyz[e.Neighbour] = frac;
  }
}

void ChangeCellVolume(TSelvaneView& view) {
  tvzd& v = vzdp[0];
  if (v.AtomCount == 0) return;
  std::string answer;
  if (!GetPrompter().InputQuery("Change cell volume", "New volume: Vnew[A3] or Vnew%[%]", answer) || answer.empty())
    return;
  if (ScaleCellVolume(v, answer)) view.StructureChanged();
  ShowMessages();
}

void EditFormulaUnits(TSelvaneView& view) {
  tvzd& v = vzdp[0];
  if (v.AtomCount == 0) return;
  // The stored number is negative after an edit, so its absolute value is offered.
  std::string answer = GeneralText(std::fabs(v.FormulaUnits));
  if (!GetPrompter().InputQuery("Edit number of formula units", "Z=", answer)) return;
  if (!SetFormulaUnitsText(v, answer)) return;
  view.StructureChanged();
}

void DemarkAtomLabels(TSelvaneView& view) {
  if (vzdp[0].AtomCount == 0) return;
  DemarkAtomLabels(vzdp[0]);
  view.StructureChanged();
}

void RotatePolyhedra(TSelvaneView& view) {
  tvzd& v = vzdp[0];
  DistanceStateType& s = DistanceState;
  // RotateNeighbours writes one generated image per neighbour, hence the limit to one operator.
  if (v.AtomCount == 0 || s.DistCount == 0 || v.SymOpCount > 1) return;
  std::string answer;
  double degrees = 0;
  if (!GetPrompter().InputQuery("   Rotate polyedra", "Angle(deg)", answer) || !StrToRealOk(answer, degrees)) return;
  RotateNeighbours(v, vzdgen(), degrees);
  view.StructureChanged();
  // The lists describe the old positions, so another rotation needs a new distance search first.
  s.DistCount = s.AngleCount = 0;
  ShowMessages();
}

}  // namespace morvelan::selvane
