// The analysis of the refinement of a powder pattern after the last cycle
// (summary, and the EXRP, REFL, REFP, SOLV and SCOR records of the .rpa
// file): expected R-factors, effective numbers of reflections, classes of
// the refined parameters, standard-deviation factors, shared parameters,
// warnings and a verdict.
#pragma once

#include <cstdint>

namespace brovenix {

// Pattern n with nph phases and nrefined refined parameters; reads the
// per-phase R tables of EXPUT_MOD and normalises its intensity fractions
// (SUM_IOBS of the pattern) in place.
void ANALYSIS_REFINEMENT(int32_t n, int32_t nph, int32_t nrefined);

}  // namespace brovenix
