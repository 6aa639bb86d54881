// Moment components of modulated and magnetic phases from spherical slots.
#include "engine/structure_factors/superspace_moment_components.h"

#include <cmath>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"

namespace brovenix {

namespace {

// Converts two moment vectors of a magnetic atom, each stored as modulus, phi and theta in
// consecutive parameter slots from k, into components along the cell axes. GET_MOMENT_COMPONENTS
// forms the Cartesian vector and its derivatives, and to_crystal turns both into crystal
// components. The derivatives are returned on request and also carry the parameters' standard
// deviations into those of the components.
constexpr float Degree = zorl::Radians_Per_Degree_F;

// c_i = a_i (O m)_i: the component along the unit vector of axis i.
std::array<float, 3> to_crystal(const zorl::CELL_TYPE& cell, const std::array<float, 3>& m) {
  // With a matrix row (0.2, 0, 0) and an axis length of 5, a moment of 3 along x gives 5 * 0.6 =
  // 3.
  std::array<float, 3> c{};
  for (int32_t i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int32_t j = 1; j <= 3; ++j) s += cell.Orth_Cr_cel(i, j) * m[static_cast<size_t>(j - 1)];
    c[static_cast<size_t>(i - 1)] = cell.Lengths(i) * s;
  }
  return c;
}

}  // namespace

void GET_MOMENT_COMPONENTS(int32_t phase, int32_t atom, int32_t k, std::array<float, 6>& comp,
                           std::array<float, 6>* sigma, std::array<float, 18>* deriv) {
  const ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  const int32_t nt = A.N_t(atom);
  // For other atoms the outputs are left untouched, so the caller must not expect zeros in them.
  if (nt != 1 && nt != 3) return;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  std::array<float, 18> d{};
  for (int32_t p = 0; p < 2; ++p) {
    const float M = A.ATOM_PAR(atom, k + 3 * p), phi = A.ATOM_PAR(atom, k + 3 * p + 1),
                theta = A.ATOM_PAR(atom, k + 3 * p + 2);
    const float st = zorl::Sin_Deg(theta), ct = zorl::Cos_Deg(theta), sp = zorl::Sin_Deg(phi), cp = zorl::Cos_Deg(phi);
    const std::array<float, 3> c = to_crystal(cell, {M * st * cp, M * st * sp, M * ct});
    // Components up to 1.0E-4 in size become exact zeros, which removes rounding residue; the
    // derivatives are not rounded.
    for (int32_t i = 0; i < 3; ++i) comp[static_cast<size_t>(3 * p + i)] = std::fabs(c[static_cast<size_t>(i)]) <= 1.0E-4f ? 0.0f : c[static_cast<size_t>(i)];
    if (!sigma && !deriv) continue;
    // Built from the direction rather than as c / M, so it also holds for M = 0.
    const std::array<float, 3> dM = to_crystal(cell, {st * cp, st * sp, ct});
    // The angles are in degrees, so Degree makes these derivatives per degree, matching the
    // deviations of the angles.
    const std::array<float, 3> dphi = to_crystal(cell, {-M * Degree * st * sp, M * Degree * st * cp, 0.0f});
    const std::array<float, 3> dtheta = to_crystal(cell, {M * Degree * ct * cp, M * Degree * ct * sp, -M * Degree * st});
    for (int32_t i = 0; i < 3; ++i) {
      // Elements 0 to 5 hold the derivatives by M, 6 to 11 by phi and 12 to 17 by theta, with the
      // first vector's three components ahead of the second's.
      d[static_cast<size_t>(3 * p + i)] = dM[static_cast<size_t>(i)];
      d[static_cast<size_t>(6 + 3 * p + i)] = dphi[static_cast<size_t>(i)];
      d[static_cast<size_t>(12 + 3 * p + i)] = dtheta[static_cast<size_t>(i)];
    }
  }
  if (deriv) *deriv = d;
  if (!sigma) return;
  const auto& svalx = REFINED_PARAMETER_ARRAYS.SVALX;
  auto deviation = [&](int32_t slot) {
    const int32_t n = A.ATOM_NUM(atom, slot);
    // A slot without a refined parameter number, or one beyond the stored deviations, counts as
    // exact.
    return (n > 0 && svalx.allocated() && n <= svalx.ubound(1)) ? svalx(n) : 0.0f;
  };
  for (int32_t p = 0; p < 2; ++p) {
    const float sM = deviation(k + 3 * p), sphi = deviation(k + 3 * p + 1), stheta = deviation(k + 3 * p + 2);
    for (int32_t i = 0; i < 3; ++i) {
      const float a = d[static_cast<size_t>(3 * p + i)] * sM, b = d[static_cast<size_t>(6 + 3 * p + i)] * sphi,
                  c = d[static_cast<size_t>(12 + 3 * p + i)] * stheta;
      // The contributions add in quadrature, without correlations: 0.03, 0.04 and 0 give 0.05.
      const float s = std::sqrt(a * a + b * b + c * c);
      (*sigma)[static_cast<size_t>(3 * p + i)] = s <= 0.001f ? 0.0f : s;
    }
  }
}

}  // namespace brovenix
