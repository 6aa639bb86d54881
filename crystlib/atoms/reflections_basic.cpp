// Reflection records: the unit Cartesian vector along a reciprocal-lattice
// vector, sin(theta)/lambda and the estimate of a reflection list's size.
#include <cmath>
#include <limits>
#include <numbers>

#include "crystlib/atoms/zorl_reflections.h"

namespace zorl {

void Init_Reflections_Error() { Reflections_Error_State.clear(); }

void Hkl_Unit_Cartesian(RealVec3& u, const RealVec3& h, const CELL_TYPE& cell) {
  // "R": reciprocal components -> Cr_Orth_cel (GR h), then normalised.
  u = Cartesian_Vector_Cell("R", h, cell);
}

RealVec3 Hkl_Unit_Cartesian(const RealVec3& h, const CELL_TYPE& cell) {
  RealVec3 u{};
  Hkl_Unit_Cartesian(u, h, cell);
  return u;
}

RealVec3 Hkl_Unit_Cartesian(const IntVec3& h, const CELL_TYPE& cell) {
  RealVec3 r{};
  for (int i = 1; i <= 3; ++i) r(i) = static_cast<float>(h(i));
  return Hkl_Unit_Cartesian(r, cell);
}

float Hkl_S(const IntVec3& h, const CELL_TYPE& cell) {
  double q = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) q += static_cast<double>(h(i)) * cell.GR(i, j) * h(j);
  return q > 0.0 ? static_cast<float>(0.5 * std::sqrt(q)) : 0.0f;
}

int32_t Estimate_Reflection_Count(float smax, float V, float smin, int32_t mult) {
  const double s3 = static_cast<double>(smax) * smax * smax;
  const double m3 = static_cast<double>(smin) * smin * smin;
  const double est =
      (8.0 * s3 * 1.05 - 8.0 * m3) * 4.0 * std::numbers::pi * V / 3.0 * 2.0 / std::max(mult, int32_t{1});
  if (!(est > 0.0)) return 0;
  if (est >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return nint(est);
}

}  // namespace zorl
