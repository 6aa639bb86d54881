// Looks of the structure picture's atom series (colours and symbols per
// element or per atom), the label modes of the atom items, the chart title
// lines and the atom-count text of the status bar.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "suite/selvane/picture_model.h"
#include "suite/ui/chart.h"

namespace morvelan::selvane {

// The suite's series colours without white, $A4A0A0 and $FFFF00: 19 colours.
const std::vector<ui::TColor>& PictColours();
// The 10 symbols cycled through: circle, triangle, down triangle, diamond,
// rectangle, cross, diagonal cross, left triangle, right triangle, star.
extern const std::array<ui::TPointerStyle, 10> PictPointerStyles;

// Style modes: 0 "Color" (coloured circles), 1 "Point" (black symbols), 2 "Both".
struct TAtomLook {
  ui::TPointerStyle Style = ui::psCircle;
  ui::TColor Color = ui::clBlack;
};
// Index 1..AtomCount; with sameTypes an atom takes the look of the first
// earlier atom of its element.
std::vector<TAtomLook> AtomSeriesLooks(const tvzd& v, int styleMode, bool sameTypes);

// Label modes 0 none, 1 atom, 2 atom and operator (with the magnetic
// suffix), 3..5 atom and z, x, y, 6 atom and charge: ItemLabel of every atom item.
void SetAtomLabels(const tvzd& v, TPictModel& m, int mode);
// The chart title: file name, formula and group, cell range, rotation.
std::vector<std::string> PictTitleLines(const tvzd& v, const Vec3& angles);
// " Atoms:%d" with " !!!" when the list is full.
std::string PictAtomCountText(const TPictModel& m);

}  // namespace morvelan::selvane
