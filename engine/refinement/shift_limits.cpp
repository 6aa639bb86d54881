// Shift application and parameter limits (see shift_limits.h).
#include "engine/refinement/shift_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {

// Moves one value tied to parameter n. The first value handled since IANA was cleared is tested
// against the limits and leaves the shift it really took in SHF(n); later ones follow that shift
// times their own multiplier. With value 0.95, shift 0.10 and upper limit 1.0, the value becomes
// 1.0 and SHF 0.05, so a later value with multiplier 0.5 moves by 0.025.
void SHIFT_IN_LIMITS(float& value, float shift, float multiplier, int32_t n, int32_t& count) {
  auto& r = REFINED_PARAMETER_ARRAYS;
  // Without limits the full shift is added on every call, and neither SHF nor IANA is touched.
  if (r.NUMPAR(n) == 0) {
    value = value + shift;
    return;
  }
  if (r.IANA(n) == 1) {
    value = value + r.SHF(n) * multiplier;
    return;
  }
  const float t = value + shift;
  if (r.VLIM1(n) > t) {
    count = count + 1;
    // The sign tells the limit: -7 means parameter 7 stopped at its lower limit, 7 at its upper.
    // WRITE_OUT_OF_LIMITS decodes it.
    r.JPOUT(count) = -n;
    r.SHF(n) = r.VLIM1(n) - value;
    value = r.VLIM1(n);
  } else if (t > r.VLIM2(n)) {
    count = count + 1;
    r.JPOUT(count) = n;
    r.SHF(n) = r.VLIM2(n) - value;
    value = r.VLIM2(n);
  } else {
    value = t;
    r.SHF(n) = shift;
  }
  r.IANA(n) = 1;
}

// Only the lowest bit of also_summary counts; the listing is written in either case. The first
// count entries of JPOUT must be filled.
void WRITE_OUT_OF_LIMITS(int32_t also_summary, int32_t count) {
  const bool summary = (also_summary & 1) != 0;
  for (int unit : {Listing_Unit, Summary_Unit}) {
    if (unit == Summary_Unit && !summary) continue;
    rt::write_line(unit, "");
    rt::write_line(unit, " => WARNING!! the following parameters have gone out of limits!");
    rt::write_line(unit, "");
  }
  auto& r = REFINED_PARAMETER_ARRAYS;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t j = r.JPOUT(i);
    const int32_t n = std::abs(j);
    const float limit = j < 0 ? r.VLIM1(n) : r.VLIM2(n);
    if (summary) rt::write(Summary_Unit, "(A,I3,A,F10.4)", "  -> Parameter no.: ", n, " Fixed to: ", limit);
    rt::write(Listing_Unit, "(A,I3,A,F10.4)", "  -> Parameter no.: ", n, " Fixed to: ", limit);
  }
  rt::write_line(Listing_Unit, " ");
  if (summary) rt::write_line(Summary_Unit, " ");
}

// Has to run before the first shift of an end of cycle: stale IANA marks would make values follow
// the previous SHF, and stale flags would block recording.
void Begin_Shift_Records() {
  auto& st = REFINEMENT_CYCLE_STATE;
  st.N_OUT_LIMITS = 0;
  const int32_t flags = std::max(Max_Recorded_Parameters, RUN_ARRAYS.N_Refined);
  if (st.PAR_RECORDED.ubound(1) < flags) st.PAR_RECORDED.allocate(rt::Bounds(1, flags));
  st.PAR_RECORDED.fill(false);
  if (PATTERN_SETTINGS.Nre != 0)
    for (int32_t n = 1; n <= RUN_ARRAYS.N_Refined; ++n) REFINED_PARAMETER_ARRAYS.IANA(n) = 0;
}

// The first call with a positive multiplier wins; a refused call leaves the flag unset, so a later
// one can still record.
bool Record_Refined_Shift(int32_t n, float m, float value, float sigma, float shift) {
  // The flags cover every refined parameter (Begin_Shift_Records); a number
  // beyond them is not recorded rather than written past the flags.
  auto& recorded = REFINEMENT_CYCLE_STATE.PAR_RECORDED;
  if (n < 1 || n > recorded.ubound(1) || !(m > 0.0f)) return false;
  if (recorded(n)) return false;
  recorded(n) = true;
  auto& r = REFINED_PARAMETER_ARRAYS;
  r.VALX(n) = value;
  r.SVALX(n) = sigma;
  r.DVX(n) = shift;
  return true;
}

// Returns true only when the shift was added without the limit routine. Relaxation scales the
// shift but not sigma, and a negative m reverses only the shift.
bool Apply_Refined_Shift(float& value, int32_t n, float m, float relaxation, float& sigma, float& shift,
                         bool record) {
  if (n == 0) {
    sigma = 0.0f;
    shift = 0.0f;
    return false;
  }
  auto& r = REFINED_PARAMETER_ARRAYS;
  sigma = std::fabs(m * std::sqrt(std::fabs(r.RJAC(n, n))));
  shift = relaxation * m * r.VX(n);
  bool plain = true;
  if (PATTERN_SETTINGS.Nre != 0 && n <= RUN_ARRAYS.N_Refined) {
    SHIFT_IN_LIMITS(value, shift, m, n, REFINEMENT_CYCLE_STATE.N_OUT_LIMITS);
    plain = false;
  } else {
    value = value + shift;
  }
  if (record) Record_Refined_Shift(n, m, value, sigma, shift);
  return plain;
}

}  // namespace brovenix
