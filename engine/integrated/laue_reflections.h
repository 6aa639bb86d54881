// Agreement of the calculated intensities of one phase of a Laue or
// monochromatic raw-intensity pattern (Uni 10) with its observations:
// overlapping groups, weights, R-factors and chi-square every cycle, and at
// the end the reflection listing, the bad-reflection file, the reflection
// file for plotting, the Fourier lines and the table of correction factors
// "correction_file.inf".
//
// Names and where they live (per phase and pattern):
//   observed sums of the reader    -> PHASE_SETTINGS.SumF2, SumF, Nobserv, MeanVariance
//   sum w Iobs^2 (set here)        -> PHASE_SETTINGS.SumF2w, SumF2w_Fund, SumF2w_Sat
//   last RF2 and chi-square        -> PHASE_SETTINGS.RF2_Intens, Chi2_Intens
//   refined parameters of a phase  -> INTEGRATED_STATISTICS.Refined_Params
#pragma once

#include <cstdint>

namespace brovenix {

inline constexpr const char* Laue_Correction_File = "correction_file.inf";

// Mode 2: the sums, R-factors and chi-square only; mode 1: also the listing
// block of the phase, "<code>_bad_refl.hkl", the reflection file for plotting
// (Prf), the Fourier lines of each group (Fou), the R-factor block on the
// listing and the summary and the correction file. hook_arg goes to the
// plotting hook unchanged.
void WRITE_SX_REFLECTIONS(int32_t n, int32_t f, int32_t mode, int32_t hook_arg);

}  // namespace brovenix
