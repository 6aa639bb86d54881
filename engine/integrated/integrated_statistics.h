// Agreement of the integrated intensities of one phase of a pattern with
// their observations: the walk over the phase's reflections (overlap groups,
// lambda/2 parts, weights), the R-factors and chi-square kept for the cycle,
// their report, and at the end of the run the reflection list of the phase.
//
// Names of the statistics and where they live (per phase and pattern):
//   observed sums of the reader  -> PHASE_SETTINGS.SumF2 (sum Gobs), SumF (sum sqrt Gobs),
//                                   Nobserv (observations), MeanVariance (variance of Iwg 1),
//                                   the _Fund / _Sat shares, SUM_FLIP, SUM_W_FLIP2
//   sum w Gobs^2 (set here)      -> PHASE_SETTINGS.SumF2w, SumF2w_Fund, SumF2w_Sat
//   last RF2 and chi-square      -> PHASE_SETTINGS.RF2_Intens, Chi2_Intens
//   parameters of the phase (P)  -> INTEGRATED_STATISTICS.Refined_Params, the count of
//                                   refined atom parameters the listing writer makes
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brovenix {

// The last results of WRITE_REFLECTIONS: the largest weighted difference of
// the last mode-0 call (it chooses the bad reflections of mode 1), the
// exclusion flag of the current reflection, and the R-factors of the last
// call (for the reports).
struct INTEGRATED_STATISTICS_Type {
  float Max_Dif_Sigma = 0.0f;
  std::string EXCLUSION_FLAG = "     ";
  float RF = 0.0f, RF2 = 0.0f, RF2w = 0.0f, Chi2 = 0.0f;
  int32_t N_eff = 0;
  std::array<int32_t, 16> Refined_Params{};  // P of each phase (the chi-square's N - P)
  void reset() { *this = INTEGRATED_STATISTICS_Type{}; }
};
inline INTEGRATED_STATISTICS_Type INTEGRATED_STATISTICS;

// Phases whose reflections are told apart as nuclear and magnetic, with
// agreement factors of each kind: the superspace phases (by their list
// entries), the MAG_ONLY phases, the crystal-and-magnetic phases and those
// whose atoms carry magnetic form factors (by IHKL).
bool Magnetic_Contribution(int32_t phase);

// The listing's and the console's note of the observations that the fit and
// the statistics leave out because their variance (sigma^2 or the weighting
// formula) is not positive; nothing when there are none.
void Write_Weightless_Exclusions(int32_t count);

// Mode 2: statistics only (the cycle's chi-square); mode 0: also the largest
// weighted difference and the R-factors on the console and the listing;
// mode 1: the phase's reflection list, the bad-reflection file
// "<code>_bad_refl.hkl" and the R-factors on the listing and the summary.
// hook_arg goes to the plotting hook unchanged.
void WRITE_REFLECTIONS(int32_t n, int32_t f, int32_t mode, int32_t hook_arg);

}  // namespace brovenix
