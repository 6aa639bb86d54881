// The verdict on a run's results before its new control file is written.
#include "engine/output/result_verdict.h"

#include <cmath>
#include <cstdlib>

#include "engine/listing/pattern_statistics.h"
#include "engine/refinement/refined_value_ranges.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

std::string pattern_tag(int32_t p) { return " of pattern " + std::to_string(p); }

// The values of a refined pattern's two sets of reliability factors.
void note_reliability(int32_t p) {
  const auto& st = PATTERN_STATISTICS;
  for (const Reliability_Set* set : {&st.A(p), &st.B(p)}) {
    Note_Result_Value("Rp" + pattern_tag(p), set->Rp);
    Note_Result_Value("Rwp" + pattern_tag(p), set->Rwp);
    Note_Result_Value("Rexp" + pattern_tag(p), set->Rexp);
    Note_Result_Value("Chi2" + pattern_tag(p), set->Chi2);
  }
}

// The agreement of the integrated intensities of every phase that gives them
// (a single-crystal or search job, a powder phase of Irf 4): the R-factor and
// chi-square its reflection list reported. A search refines no parameter and
// a pattern of integrated intensities has no profile reliability factors, so
// these are the only results such a job has.
void note_integrated_statistics() {
  const auto& ph = PHASE_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
      if (ph.PHASE_EXCLUDED(n) || pp.Phase_Contribution(n, p) == 0) continue;
      if (std::abs(pp.Irf(n, p)) != 4 && PATTERN_SETTINGS.Cry != 4) continue;
      const std::string of = " of phase " + std::to_string(n) + " in pattern " + std::to_string(p);
      Note_Result_Value("the integrated-intensity RF2-factor" + of, ph.RF2_Intens(n, p));
      Note_Result_Value("the integrated-intensity chi-square" + of, ph.Chi2_Intens(n, p));
    }
}

}  // namespace

void Note_Result_Value(std::string_view name, double value) {
  if (std::isfinite(value) || !RESULT_VERDICT.not_finite.empty()) return;
  RESULT_VERDICT.not_finite = std::string(name) + " = " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", value)));
}

std::vector<std::string> Results_Refused() {
  const auto& r = REFINED_PARAMETER_ARRAYS;
  for (int32_t i = 1; i <= RUN_ARRAYS.N_Refined; ++i) {
    const std::string name = "parameter " + std::to_string(i) + " (" + rt::trim(r.NAMPAR(i)) + ")";
    Note_Result_Value(name, r.VALX(i));
    Note_Result_Value("the standard deviation of " + name, r.SVALX(i));
  }
  Note_Result_Value("the global chi-square", REFINEMENT_CYCLE_STATE.Current_Chi2);
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    if (PATTERN_SETTINGS.Pattern_Flag(p) == 1) note_reliability(p);
  note_integrated_statistics();
  std::vector<std::string> refused;
  if (!RESULT_VERDICT.not_finite.empty())
    refused.push_back(" => The results hold a value that is not finite: " + RESULT_VERDICT.not_finite);
  // The values written back must be ones the reader takes: the refined ones
  // and ATZ, which the output driver has just computed from the atoms.
  std::vector<std::string> beyond = Refined_Values_Out_Of_Range();
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n)
    Check_Refined_Value(beyond, "ATZ", PHASE_SETTINGS.ATZ(n), "of phase " + std::to_string(n));
  if (!beyond.empty()) refused.push_back(" => A value written back would leave the range the control file is read with:");
  refused.insert(refused.end(), beyond.begin(), beyond.end());
  return refused;
}

}  // namespace brovenix
