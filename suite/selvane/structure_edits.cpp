// The distance-limit box, cell-volume scaling, formula units and label numbering.
#include "suite/selvane/structure_edits.h"

#include <algorithm>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

double BoxValue(const std::string& text) {
  double v = 0;
  if (!StrToRealOk(text, v)) v = 0;
  return v;
}


}  // namespace

double ReadDistanceLimit(const std::string& boxText) {
  double limit = std::fabs(BoxValue(boxText));
  if (!(limit > Options.MinDistance)) limit = std::max(Options.MinDistance + 0.1, Options.LimitDistances);
  return limit;
}

std::string SpinLimitDown(const std::string& boxText) {
  double v = BoxValue(boxText);
  return v > 0.15 ? GeneralText(v - 0.1) : boxText;
}

std::string SpinLimitUp(const std::string& boxText) {
  double v = BoxValue(boxText);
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
    if (DelBlanks(previous).size() > 3 || DelBlanks(label) != DelBlanks(previous)) {
      run = 1;
      previous = label;
      continue;
    }
    if (run == 1) v.Label[i - 1] = NumberLabel(label, 1);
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

}  // namespace morvelan::selvane
