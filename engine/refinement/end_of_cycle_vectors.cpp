// The propagation vectors of a phase at the end of a cycle: their move by
// the solution (once per cycle, whatever the number of patterns the phase
// contributes to) and their lines in the listing, the summary and the
// refined-parameter file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// The working arrays hold 24 vectors.
int32_t Vector_Count(int32_t ph) { return std::clamp(PHASE_SETTINGS.Nvk(ph), 0, 24); }

}  // namespace

void UPDATE_PROPAGATION_VECTORS(int32_t ph) {
  auto& st = REFINEMENT_CYCLE_STATE;
  auto& p = PHASE_SETTINGS;
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const bool moved = ph >= 1 && ph <= 16 && st.KVEC_MOVED[static_cast<size_t>(ph)];
  for (int32_t k = 1; k <= Vector_Count(ph); ++k)
    for (int32_t c = 1; c <= 3; ++c) {
      float& sigma = st.KVEC_SIGMA(c, k);
      float& shift = st.KVEC_SHIFT(c, k);
      const int32_t n = p.PVK_PARNUM(c, k, ph);
      const float m = p.PVK_CODE(c, k, ph);
      if (n == 0) {
        sigma = shift = 0.0f;
        continue;
      }
      if (moved) {
        shift = PATTERN_SETTINGS.R_pr * m * r.VX(n);
      } else {
        Apply_Refined_Shift(p.PVK(c, k, ph), n, m, PATTERN_SETTINGS.R_pr, sigma, shift, false);
      }
      // The sigma of a component leaves out its multiplier.
      sigma = std::sqrt(std::fabs(r.RJAC(n, n)));
      if (!moved) Record_Refined_Shift(n, m, p.PVK(c, k, ph), sigma, shift);
    }
  if (ph >= 1 && ph <= 16 && Vector_Count(ph) > 0) st.KVEC_MOVED[static_cast<size_t>(ph)] = true;
}

void PROPAGATION_VECTORS_LISTING(int32_t ph) {
  const auto& st = REFINEMENT_CYCLE_STATE;
  const auto& p = PHASE_SETTINGS;
  const int32_t nvk = Vector_Count(ph);
  const bool conical = std::abs(p.Jbt(ph)) == 5;
  bool header = false;
  for (int32_t k = 1; k <= nvk; ++k) {
    const int32_t flag = p.K_Equiv_Minus_K(k, ph);
    // A vector equivalent to its opposite in the second half of the list
    // is the opposite of one already listed.
    if (!(k <= nvk / 2 || flag != 1)) continue;
    const char* text = conical ? " " : (flag != 0 ? " -> K equivalent to -K " : " -> K non-equivalent to -K (1/2 * Fourier_C)");
    if (!header) {
      rt::write(Listing_Unit, "(/,35X,A)", "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
      header = true;
    }
    std::vector<float> v;
    for (int32_t c = 1; c <= 3; ++c) v.insert(v.end(), {p.PVK(c, k, ph), st.KVEC_SHIFT(c, k), st.KVEC_SIGMA(c, k)});
    rt::write(Listing_Unit, "(A,I3,A,3(3F8.4,1X),A)", " => Propagation Vector", k, " [K]=", v, rt::fit(text, 50));
  }
}

void PROPAGATION_VECTORS_SUMMARY(int32_t ph) {
  const auto& st = REFINEMENT_CYCLE_STATE;
  const auto& p = PHASE_SETTINGS;
  const bool conical = std::abs(p.Jbt(ph)) == 5;
  const bool rpa = PATTERN_SETTINGS.Rpa > 0 && rt::is_open(Rpa_Unit);
  rt::write(Summary_Unit, "(/,A,/)", " => Propagation vectors [K]:");
  for (int32_t k = 1; k <= Vector_Count(ph); ++k) {
    const int32_t flag = p.K_Equiv_Minus_K(k, ph);
    const char* text = conical ? " " : (flag != 0 ? " K equivalent to -K " : "K non-equivalent to -K (1/2 * Fourier_C)");
    const std::vector<float> values = {p.PVK(1, k, ph), p.PVK(2, k, ph), p.PVK(3, k, ph)};
    const std::vector<float> sigmas = {st.KVEC_SIGMA(1, k), st.KVEC_SIGMA(2, k), st.KVEC_SIGMA(3, k)};
    rt::write(Summary_Unit, "(I5,3F10.5,' ->',A,/,5X,3F10.5)", k, values, rt::fit(text, 50), sigmas);
    if (rpa) rt::write(Rpa_Unit, "(A,I2,3F10.5,/,A,3F10.5)", "VECK", k, values, "SIGM ", sigmas);
  }
  rt::write_line(Summary_Unit, " ");
}

}  // namespace brovenix
