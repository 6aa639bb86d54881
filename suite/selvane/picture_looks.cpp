// Colours, symbols, labels and title texts of the structure picture.
#include "suite/selvane/picture_looks.h"

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/qchartu.h"

namespace morvelan::selvane {

// Turns the structure record and the item list into what the chart shows: a colour and symbol per
// atom, a text per atom item, the title lines and the atom count. Looks depend on the atoms alone.
// Labels and the count need an item list that is already built, because they read AtomStart,
// ItemCount and the uncentred fractions; the title takes its cell range from PictState.
const std::vector<ui::TColor>& PictColours() {
  static const std::vector<ui::TColor> colours = [] {
    std::vector<ui::TColor> c;
    for (ui::TColor colour : ui::SeriesColorTable)
      if (colour != 0xFFFFFF && colour != 0xA4A0A0 && colour != 0xFFFF00) c.push_back(colour);
    return c;
  }();
  return colours;
}

const std::array<ui::TPointerStyle, 10> PictPointerStyles = {
    ui::psCircle, ui::psTriangle, ui::psDownTriangle, ui::psDiamond,       ui::psRectangle,
    ui::psCross,  ui::psDiagCross, ui::psLeftTriangle, ui::psRightTriangle, ui::psStar};

std::vector<TAtomLook> AtomSeriesLooks(const tvzd& v, int styleMode, bool sameTypes) {
  std::vector<TAtomLook> looks(v.AtomCount + 1);
  const std::vector<ui::TColor>& colours = PictColours();
  int n = 0, m = -1;
  for (int i = 1; i <= v.AtomCount; ++i) {
    int j = 0;
    // The search stops at the first earlier match, whose look is already final. With atomic
    // numbers 8, 14, 8, atom 3 copies atom 1.
    if (sameTypes && i > 1)
      for (int k = 1; k < i && j == 0; ++k)
        if (v.AtomicNumber[k] == v.AtomicNumber[i]) j = k;
    TAtomLook& look = looks[i];
    // n and m advance only when an atom gets a fresh look, so repeated elements use up no symbol
    // or colour. Both start at entry 0, and the 11th fresh symbol is the circle again.
    if (styleMode == 0) look.Style = ui::psCircle;
    else if (j > 0) look.Style = looks[j].Style;
    else look.Style = PictPointerStyles[static_cast<size_t>(n++ % 10)];
    if (styleMode == 1) look.Color = ui::clBlack;
    else if (j > 0) look.Color = looks[j].Color;
    else look.Color = colours[static_cast<size_t>(++m % static_cast<int>(colours.size()))];
  }
  return looks;
}

namespace {

// Gives the sign of each moment component times the operator's diagonal entry, without separators:
// diagonal (-1,-1,1) and moment (0,0,2) give " [mag001]".
std::string MagneticSuffix(const tvzd& v, int atom, int op) {
  if (!v.Magnetic || op < 1 || op > v.SymOpCount) return {};
  std::string s = " [mag";
  for (int j = 0; j < 3; ++j) {
    const double p = v.SymOp[op][j][j] * v.Moment[atom][j];
    s += std::to_string(p > 0 ? 1 : p < 0 ? -1 : 0);
  }
  return s + "]";
}

}  // namespace

void SetAtomLabels(const tvzd& v, TPictModel& m, int mode) {
  // Coordinates come from Frac, not FracCentred, so recentring the picture does not change the
  // labels.
  for (int i = m.AtomStart; i <= m.ItemCount; ++i) {
    const int atom = m.ItemKind[i];
    if (atom < 1 || atom > v.AtomCount) continue;
    const std::string L = DelBlanks(v.Label[atom].str());
    std::string text;
    switch (mode) {
      case 0: text = ' '; break;
      case 2: text = FormatText("%s,%d%s", L, m.ItemEq[i], MagneticSuffix(v, atom, m.ItemEq[i])); break;
      case 3: text = FormatText("%s,%4.3f", L, m.Frac[i][2]); break;
      case 4: text = FormatText("%s,%4.3f", L, m.Frac[i][0]); break;
      case 5: text = FormatText("%s,%4.3f", L, m.Frac[i][1]); break;
      case 6: text = FormatText("%s,%3.2f", L, v.Charge[atom]); break;
      default: text = L; break;
    }
    m.ItemLabel[i] = text.substr(0, 50);
  }
}

std::vector<std::string> PictTitleLines(const tvzd& v, const Vec3& angles) {
  std::string cell = "Cell: ", rotation = "Rotation: ";
  const char* letters[3] = {"X", "Y", "Z"};
  for (int k = 0; k < 3; ++k) {
    cell += FormatText("%s=(%3.2f,%3.2f) ", letters[k], PictState.CellRangeFrom[k], PictState.CellRangeTo[k]);
    rotation += FormatText("%s=%1.0f ", letters[k], angles[k]);
  }
  return {v.FileName.str(), FormatText("%s - %s", v.Formula.str(), DelBlanks(v.GroupName.str())), cell, rotation};
}

// AtomStart is one past the last edge item, so a list without atoms counts 0; AtomStart 37 and
// ItemCount 40 give 4.
std::string PictAtomCountText(const TPictModel& m) {
  return FormatText(" Atoms:%d%s", m.ItemCount - m.AtomStart + 1, m.ItemCount == MaxPictItems ? " !!!" : "");
}

}  // namespace morvelan::selvane
