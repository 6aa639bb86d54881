// Hkl-dependent peak shifts: uniaxial, user coefficients, quadratic and
// quartic forms by Laue class, and shift conditions of faulted structures.
#include <algorithm>
#include <cmath>

#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/profiles_internal.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"

namespace brovenix {

namespace {

// Laue-class number of the quartic terms of a shift model 101 .. 114, -102.
int32_t Shift_Laue(int32_t mods) {
  // Maps 101 .. 114 to classes 1 .. 14, so 107 gives 7; 0 tells PEAK_SHIFT to go on to the shift
  // conditions.
  if (mods == -102) return -2;
  if (mods >= 101 && mods <= 114) return mods - 100;
  return 0;
}

// Quadratic terms of the shift model's Laue class, in parameter order.
int32_t Quadratic_Terms(int32_t laue, float h, float k, float l, std::array<float, 6>& m) {
  const float h2 = h * h, k2 = k * k, l2 = l * l;
  m.fill(0.0f);
  switch (laue) {
    // The position of a term picks its parameter slot and its derivative entry in PEAK_SHIFT, so
    // reordering a list would pair terms with the wrong parameters.
    case 1: m = {h2, k2, l2, k * l, h * l, h * k}; return 6;
    case 2: m = {h2, k2, l2, h * l}; return 4;
    case -2: m = {h2, k2, l2, h * k}; return 4;
    case 3: m = {h2, k2, l2}; return 3;
    case 4:
    case 5: m = {h2 + k2, l2}; return 2;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: m = {h2 + h * k + k2, l2}; return 2;
    // Cubic classes: h^2 + k^2 + l^2, the quadratic form that shares the
    // symmetry of the class (cross terms hk + hl + kl would not).
    case 13:
    case 14: m = {h2 + k2 + l2}; return 1;
    default: return 0;
  }
}

}  // namespace

// The model families exclude each other: the first that matches ModS sets the shift and returns.
// Each shift is linear in its parameters, so the derivative entries are simply the factors that
// multiply them.
void PEAK_SHIFT(int32_t n, int32_t reflection, int32_t c, float h, float k, float l, int32_t ph, float a_factor,
                float& shift, float q, const Reciprocal_Metric& metric, Broadening_Derivs* deriv) {
  using namespace detail_profiles;
  // Both outputs are cleared first, so an unknown model or a reflection that meets no condition
  // leaves a zero shift and zero derivatives.
  if (deriv) deriv->fill(0.0f);
  shift = 0.0f;
  const PATTERN_SETTINGS_Type& pt = PATTERN_SETTINGS;
  float f = 0.0f;
  switch (pt.Uni(n)) {
    // Only the Laue-class and condition models use f. With a_factor = 0.5 and q = 0.25 this case
    // gives 0.02 * 0.5 / 0.25 = 0.04; an Uni outside 0 .. 2 keeps f at 0, and so their shifts too.
    case 0: f = 0.02f * a_factor / q; break;
    case 1: f = -0.01f * a_factor * pt.EFFECTIVE_DTT(1, n) / q; break;
    case 2: f = 0.005f * pt.PATTERN_PARAMS(2, n) / a_factor; break;
    default: break;
  }
  auto par = [&](int32_t slot) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, slot, n); };
  auto entry = [&](int32_t j, float value) {
    if (deriv) (*deriv)[static_cast<size_t>(j - 1)] = value;
  };
  const int32_t mods = PHASE_SETTINGS.ModS(ph);
  const float shift1 = par(profile_slot::Shift1);

  if (mods == 1 || mods == -1) {
    const auto& dir = PHASE_SETTINGS.SHIFT_DIR;
    const float factor = Uniaxial_Factor(mods, h, k, l, q, metric, dir(1, ph), dir(2, ph), dir(3, ph), dir(4, ph));
    shift = shift1 * factor;
    entry(1, factor);
    return;
  }
  if (mods == 2) {
    const float lambda = c == 2 ? pt.Lambda2(n) : pt.Lambda1(n);
    // With q = 1/d^2 this is sin^2 theta by Bragg's law: lambda = 2 and d = 2 give w = 0.25 and
    // tan theta = sqrt(0.25 / 0.75), about 0.577. The fabs below keeps the root real when w
    // exceeds 1.
    const float w = q * lambda * lambda / 4.0f;
    const float tan_theta = std::sqrt(std::fabs(w / (1.0f - w)));
    const float coeff = REFLECTION_ARRAYS.FHASEN(reflection, n);
    shift = shift1 * tan_theta * coeff;
    entry(1, tan_theta * coeff);
    return;
  }
  if (const int32_t laue = Shift_Laue(mods); laue != 0) {
    std::array<float, 6> m2{};
    std::array<float, 15> m4{};
    const int32_t n2 = Quadratic_Terms(laue, h, k, l, m2);
    const int32_t n4 = Quartic_Terms(laue, h, k, l, true, m4);
    for (int32_t j = 1; j <= n2; ++j) {
      shift += f * par(profile_slot::Shift_Model1 + j - 1) * m2[static_cast<size_t>(j - 1)];
      entry(j, f * m2[static_cast<size_t>(j - 1)]);
    }
    // Quartic parameters start at entry 7 whatever n2 is: class 3 fills entries 1 .. 3, leaves 4
    // .. 6 at zero and goes on from 7. Fifteen quartic terms would end at 21, the last entry of
    // the derivative array.
    for (int32_t j = 1; j <= n4; ++j) {
      shift += f * par(profile_slot::Shift_Model1 + 6 + j - 1) * m4[static_cast<size_t>(j - 1)];
      entry(6 + j, f * m4[static_cast<size_t>(j - 1)]);
    }
    return;
  }
  if (mods <= -2 && mods >= -10) {
    const auto& cond = PHASE_SETTINGS.SHIFT_COND;
    const int32_t listed = std::min(PHASE_SETTINGS.N_SHIFT_COND(ph), 10);
    int32_t empty = 0;
    // A condition whose three hkl coefficients are all zero counts as empty; Conditions_Examined
    // uses that count to set how many are tried.
    for (int32_t i = 1; i <= listed; ++i)
      if (cond(1, i, ph) == 0 && cond(2, i, ph) == 0 && cond(3, i, ph) == 0) ++empty;
    const int32_t examined = Conditions_Examined(mods, empty, listed);
    for (int32_t i = 1; i <= examined; ++i) {
      const double sum = static_cast<double>(cond(1, i, ph)) * h + static_cast<double>(cond(2, i, ph)) * k +
                         static_cast<double>(cond(3, i, ph)) * l;
      const int32_t v = static_cast<int32_t>(std::lround(sum));
      const int32_t n4 = cond(4, i, ph), n5 = cond(5, i, ph);
      // This test comes before the condition itself, so v = 0 with n4 = 3 and n5 = 0 stops here
      // although 0 is a multiple of 3, and later conditions are not tried.
      if (v == 0 && n4 != n5) return;  // the search ends unshifted
      // The first condition that holds decides, so their order matters; v = 4 with n4 = 3 and n5 =
      // 1 holds, since 4 - 1 = 3. Only parameter i then enters the shift.
      if (Hkl_Condition_Holds(v, n4, n5)) {
        shift = f * par(profile_slot::Shift_Model1 + i - 1);
        entry(i, f);
        return;
      }
    }
  }
}

}  // namespace brovenix
