// The scale factors or twin-domain fractions, extinction and Lambda/2
// parameters of a phase observed by integrated intensities, as listed at the
// end of a cycle (the slots were moved with the other profile slots).
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Slots of scale factors 1..24; with domains, slot 1 is the scale and the
// others hold domain fractions 1..23. Slot 35 (Lambda/2) is skipped.
constexpr int32_t Scale_Slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                     26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

struct Slots_Of {
  int32_t pat, ph;
  float value(int32_t s) const { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, s, pat); }
  std::vector<float> triple(int32_t s) const {
    return {value(s), REFINEMENT_CYCLE_STATE.SLOT_SHIFT(s), REFINEMENT_CYCLE_STATE.SLOT_SIGMA(s)};
  }
  std::vector<float> pair(int32_t s) const { return {value(s), REFINEMENT_CYCLE_STATE.SLOT_SIGMA(s)}; }
};

// A labelled block of slot lines, one "     " line per slot: an empty line,
// the label, the lines and an empty line (layout /,A,/,n(A,3F16.6,/)).
void Slot_Block(int unit, const char* label, const Slots_Of& q, const int32_t* first, int32_t count, bool shifts) {
  rt::write_line(unit, "");
  rt::write_line(unit, label);
  for (int32_t j = 0; j < count; ++j)
    rt::write(unit, shifts ? "(A,3F16.6)" : "(A,2F16.6)", "     ", shifts ? q.triple(first[j]) : q.pair(first[j]));
  rt::write_line(unit, "");
}

void Scale_Factor_Blocks(int unit, const Slots_Of& q, int32_t count, bool shifts) {
  static const char* const labels[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                        " => Scale factors (13:18): ", " => Scale factors (19:24): "};
  for (int32_t b = 0; b < 4; ++b)
    if (b == 0 || count > 6 * b) Slot_Block(unit, labels[b], q, &Scale_Slots[6 * b], 6, shifts);
}

constexpr int32_t Extinction_Slots[7] = {13, 14, 15, 16, 17, 18, 19};

}  // namespace

void INTEGRATED_INTENSITY_REPORT(int32_t pat, int32_t ph, bool report, bool final_flag) {
  const Slots_Of q{pat, ph};
  auto& table = REFINEMENT_CYCLE_STATE.DOMAIN_FRACTION_TABLE;
  const int32_t domains = PHASE_SETTINGS.N_Domains(ph);
  const int32_t scales = PHASE_SETTINGS.Num_ScaleFact(ph, pat);
  if (report) {
    if (domains != 0) {
      for (int32_t d = 1; d <= 23; ++d) {
        table.value[static_cast<size_t>(d - 1)] = q.value(Scale_Slots[d]);
        table.sigma[static_cast<size_t>(d - 1)] = REFINEMENT_CYCLE_STATE.SLOT_SIGMA(Scale_Slots[d]);
      }
      // The last domain takes what the others leave of 1; its sigma adds the
      // others' variances. A domain count beyond the table is cut to it.
      const int32_t last = std::clamp(domains, 1, 24);
      float t = 0.0f, s = 0.0f;
      for (int32_t d = 1; d < last; ++d) {
        t += table.value[static_cast<size_t>(d - 1)];
        s += table.sigma[static_cast<size_t>(d - 1)] * table.sigma[static_cast<size_t>(d - 1)];
      }
      table.value[static_cast<size_t>(last - 1)] = 1.0f - t;
      table.sigma[static_cast<size_t>(last - 1)] = std::sqrt(s);
      rt::write_line(Listing_Unit, "");
      rt::write(Listing_Unit, "(A,3F16.6)", " => Scale factor : ", q.triple(1));
      rt::write_line(Listing_Unit, "");
      static const char* const labels[4] = {" => Domain Fractions ( 1: 5): ", " => Domain Fractions ( 6:11): ",
                                            " => Domain Fractions (12:17): ", " => Domain Fractions (18:23): "};
      Slot_Block(Listing_Unit, labels[0], q, &Scale_Slots[1], 5, true);
      for (int32_t b = 1; b < 4; ++b)
        if (domains > 6 * b) Slot_Block(Listing_Unit, labels[b], q, &Scale_Slots[6 * b], 6, true);
      rt::write(Listing_Unit, "(A,I2,A,2F16.6,/)", " => Domain Fraction  ( ", domains, "): ",
                table.value[static_cast<size_t>(last - 1)], table.sigma[static_cast<size_t>(last - 1)]);
    } else {
      Scale_Factor_Blocks(Listing_Unit, q, scales, true);
    }
    Slot_Block(Listing_Unit, " => Extinction Parameters: ", q, Extinction_Slots, 7, true);
    if (PATTERN_SETTINGS.Uni(pat) != 10) {
      rt::write_line(Listing_Unit, "");
      rt::write_line(Listing_Unit, " => Lambda/2 param: ");
      rt::write(Listing_Unit, "(A,3F16.6)", "      ", q.triple(35));
    }
  }
  if (!final_flag) return;
  rt::write(Summary_Unit, "(/,A,/,/)", " ==> OVERALL PARAMETERS:");
  if (domains != 0) {
    rt::write(Summary_Unit, "(/,A,2F16.6,/)", " => Scale factor           : ", q.pair(1));
    for (int32_t d = 1; d <= std::min(domains, 24); ++d)
      rt::write(Summary_Unit, "(A,I2,A,2F16.6)", " => Domain fraction ( ", d, "):  ", table.value[static_cast<size_t>(d - 1)],
                table.sigma[static_cast<size_t>(d - 1)]);
  } else {
    Scale_Factor_Blocks(Summary_Unit, q, scales, false);
  }
  Slot_Block(Summary_Unit, " => Extinction parameters: ", q, Extinction_Slots, 7, false);
}

}  // namespace brovenix
