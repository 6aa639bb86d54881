// The model's clearing, grid texts and editor rules.
#include "suite/zephrane/tb_model.h"

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace zephrane {

using morvelan::FormatText;
using morvelan::GeneralText;

namespace {
// The value of an edit; 0 when it does not parse.
double EditValue(const std::string& text) {
  double v = 0;
  morvelan::StrToRealOk(text, v);
  return v;
}
// Unit vectors of the three axes.
constexpr int kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Same order as kAxes: the cell texts index both arrays with one axis number.
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
}  // namespace

// Not the same as reset(), which leaves each kind at 0 and also drops the labels and the count.
void ClearModel(TbModelType& m) {
  for (auto& a : m.beta)
    for (auto& b : a)
      for (auto& c : b)
        for (auto& d : c)
          for (double& v : d) v = 0;
  m.OrbitalKind.fill(1);
  m.OrbitalX.fill(0);
  m.OrbitalY.fill(0);
}

// An axis is left out only when both directions are 0; with one of them set, the zero of the other
// is printed too, so the minus value keeps its place before the comma.
std::string PairCellText(const TbModelType& m, int i, int j) {
  std::string s = FormatText("%s;", GeneralText(m.Beta(i, j, 0, 0, 0)));
  for (int a = 0; a < 3; ++a) {
    const int* d = kAxes[a];
    double minus = m.Beta(i, j, -d[0], -d[1], -d[2]), plus = m.Beta(i, j, d[0], d[1], d[2]);
    if (minus != 0 || plus != 0)
      s += FormatText(std::string(kAxisNames[a]) + ":%s,%s;", GeneralText(minus), GeneralText(plus));
  }
  return s;
}

// One value per axis is enough after ApplyOneOrbital, which stores the same number in both
// directions. For a model whose two directions differ, the text shows the + one.
std::string DiagonalCellText(const TbModelType& m, int i) {
  std::string s;
  for (int a = 0; a < 3; ++a) {
    const int* d = kAxes[a];
    double minus = m.Beta(i, i, -d[0], -d[1], -d[2]), plus = m.Beta(i, i, d[0], d[1], d[2]);
    if (minus != 0 || plus != 0) s += FormatText(std::string(kAxisNames[a]) + ":%s;", GeneralText(plus));
  }
  return s;
}

std::string AlphaCellText(const TbModelType& m, int i) { return GeneralText(m.Beta(i, i, 0, 0, 0)); }

std::string ApplyOneOrbital(TbModelType& m, int i, const OneOrbitalEdits& e) {
  m.OrbitalLabel[static_cast<size_t>(i)] = morvelan::DelBlanks(e.label);
  m.Beta(i, i, 0, 0, 0) = EditValue(e.alpha);
  const std::string* plus[3] = {&e.betaPX, &e.betaPY, &e.betaPZ};
  for (int a = 0; a < 3; ++a) {
    const int* d = kAxes[a];
    double v = EditValue(*plus[a]);
    m.Beta(i, i, d[0], d[1], d[2]) = v;
    m.Beta(i, i, -d[0], -d[1], -d[2]) = v;
  }
  // v is copied only after a successful parse, which is what keeps the old position when the text
  // is no number.
  double v = 0;
  if (morvelan::StrToRealOk(e.plotX, v)) m.OrbitalX[static_cast<size_t>(i)] = v;
  if (morvelan::StrToRealOk(e.plotY, v)) m.OrbitalY[static_cast<size_t>(i)] = v;
  // List index 1 is kind 2, stored as -2 with minus ticked. OneOrbitalFields undoes this, so a
  // kind survives a trip through the editor; kind 0 travels as index -1.
  int kind = e.shapeIndex + 1;
  m.OrbitalKind[static_cast<size_t>(i)] = e.minus ? -kind : kind;
  return m.OrbitalLabel[static_cast<size_t>(i)];
}

OneOrbitalEdits OneOrbitalFields(const TbModelType& m, int i) {
  OneOrbitalEdits e;
  e.label = m.OrbitalLabel[static_cast<size_t>(i)];
  e.alpha = AlphaCellText(m, i);
  e.betaPX = GeneralText(m.Beta(i, i, 1, 0, 0));
  e.betaPY = GeneralText(m.Beta(i, i, 0, 1, 0));
  e.betaPZ = GeneralText(m.Beta(i, i, 0, 0, 1));
  e.plotX = GeneralText(m.OrbitalX[static_cast<size_t>(i)]);
  e.plotY = GeneralText(m.OrbitalY[static_cast<size_t>(i)]);
  int kind = m.OrbitalKind[static_cast<size_t>(i)];
  e.shapeIndex = (kind < 0 ? -kind : kind) - 1;
  e.minus = kind < 0;
  return e;
}

// Needs i != j: on the diagonal the mirror loop would overwrite the + integral before reading it.
// Only the cell itself and the six axis neighbours are written, so integrals towards diagonal
// neighbours such as (1, 1, 0) stay as they were.
void ApplyPair(TbModelType& m, int i, int j, const PairEdits& e) {
  m.Beta(i, j, 0, 0, 0) = EditValue(e.beta0);
  m.Beta(i, j, -1, 0, 0) = EditValue(e.mx);
  m.Beta(i, j, 0, -1, 0) = EditValue(e.my);
  m.Beta(i, j, 0, 0, -1) = EditValue(e.mz);
  m.Beta(i, j, 1, 0, 0) = EditValue(e.px);
  m.Beta(i, j, 0, 1, 0) = EditValue(e.py);
  m.Beta(i, j, 0, 0, 1) = EditValue(e.pz);
  // The mirror keeps H(k) Hermitian: Beta[j][i][-R] = Beta[i][j][R].
  m.Beta(j, i, 0, 0, 0) = m.Beta(i, j, 0, 0, 0);
  // The integrals are real, so the mirror needs no conjugation: 0.4 from orbital 1 to orbital 2 at
  // +x becomes 0.4 from 2 to 1 at -x.
  for (const int* d : kAxes) {
    m.Beta(j, i, d[0], d[1], d[2]) = m.Beta(i, j, -d[0], -d[1], -d[2]);
    m.Beta(j, i, -d[0], -d[1], -d[2]) = m.Beta(i, j, d[0], d[1], d[2]);
  }
}

PairEdits PairFields(const TbModelType& m, int i, int j) {
  PairEdits e;
  e.beta0 = GeneralText(m.Beta(i, j, 0, 0, 0));
  e.mx = GeneralText(m.Beta(i, j, -1, 0, 0));
  e.px = GeneralText(m.Beta(i, j, 1, 0, 0));
  e.my = GeneralText(m.Beta(i, j, 0, -1, 0));
  e.py = GeneralText(m.Beta(i, j, 0, 1, 0));
  e.mz = GeneralText(m.Beta(i, j, 0, 0, -1));
  e.pz = GeneralText(m.Beta(i, j, 0, 0, 1));
  return e;
}

std::string OrbitalPlaceText(const TbModelType& m, int i) {
  return FormatText("%s: X=%3.2f Y=%3.2f", m.OrbitalLabel[static_cast<size_t>(i)], m.OrbitalX[static_cast<size_t>(i)],
                    m.OrbitalY[static_cast<size_t>(i)]);
}

}  // namespace zephrane
