// The plausibility of a read structure's numbers.
#include "suite/batch/structure_numbers.h"

#include <algorithm>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

// Checks the cell first and the atoms after it, and returns at the first fault with a text giving
// the six cell numbers or the atom's label.
std::string DamagedStructureNumbers(const tvzd& v) {
  const double a = v.CellLen[0], b = v.CellLen[1], c = v.CellLen[2];
  double g = 1;
  bool angles = true;
  for (int k = 0; k < 3; ++k) {
    const double x = v.CellAng[k];
    angles = angles && std::isfinite(x) && x > 0 && x < 180;
  }
  if (angles) {
    const double ca = std::cos(v.CellAng[0] * M_PI / 180), cb = std::cos(v.CellAng[1] * M_PI / 180),
                 cg = std::cos(v.CellAng[2] * M_PI / 180);
    // Squared volume of a cell with unit edges: 1 for 90 90 90, 0.75 for 90 90 120, about -0.68
    // for 60 60 150, whose angles do not meet.
    g = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  }
  const double volume = a * b * c * std::sqrt(std::max(g, 0.0));
  // The comparisons are negated so that NaN, which compares false, is refused too.
  if (!(a > 0 && b > 0 && c > 0) || !angles || !(g > 0) || !std::isfinite(volume) || !(volume > 0))
    return FormatText("no valid cell (%g %g %g %g %g %g)", a, b, c, v.CellAng[0], v.CellAng[1], v.CellAng[2]);
  for (int i = 1; i <= v.AtomCount; ++i) {
    const Vec3& x = v.Xyz[i];
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2]) || !std::isfinite(v.Occupancy[i]) ||
        !std::isfinite(v.Biso[i]))
      return FormatText("atom %s: position, occupancy or B out of range", TrimRightSpaces(v.Label[i].str()));
  }
  return std::string();
}

}  // namespace morvelan
