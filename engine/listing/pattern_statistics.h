// PATTERN_STATISTICS: the sums, reliability factors and goodness of fit of
// each pattern (80 slots) in the current cycle, twice: set A over all
// non-excluded points and set B over the non-excluded points with Bragg
// contributions. SCOR_FACTOR fills the sums, R-factors, Durbin-Watson
// statistic and (last cycle) the serial-correlation factor; GOF_STATISTICS
// the expected values; WRITE_RFACTORS writes them every cycle.
//
// Quotients whose denominator is zero (a pattern without Bragg points, no
// degrees of freedom) are stored and written as 0: no NaN or infinity ever
// reaches the listing, the summary or the run record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/array.h"

namespace brovenix {

// The values of one point set. R-factors are percentages.
struct Reliability_Set {
  float SumYdif = 0;      // sum |y - yc|
  float Residual = 0;     // sum (y - yc)^2 / var: the chi-square sum
  float SumYcal = 0;      // sum yc
  float SumYobs = 0;      // sum y
  float SumwYobsSQ = 0;   // sum y^2 / var
  float cRp = 0;          // background-corrected Rp
  float Rp = 0;
  float Rwp = 0;
  float cRwp = 0;         // background-corrected Rwp
  float Deviance = 0;     // Poisson deviance
  float Deviance_Correction = 0;  // sum 1/(6 yc)
  float DW_Stat = 0;      // Durbin-Watson statistic
  float SumYnet = 0;      // sum (y - b)
  float SumwYnetSQ = 0;   // sum (y - b)^2 / var
  float Rexp = 0;         // expected R-factor
  float DW_exp = 0;       // expected Durbin-Watson bound
  float Dev_Star = 0;     // normalised deviance
  float N_Sigma = 0;      // N-sigma of the goodness of fit
  float Freedom = 0;      // |N - P|
  float Chi2 = 0;         // reduced chi-square (Rwp/Rexp)^2
  float cRexp = 0;        // background-corrected expected R-factor, set while writing
};

struct PATTERN_STATISTICS_Type {
  // Points counted by the refinement cycle in the current cycle (N) and those
  // with contributing reflections (N_B); set by the cycle.
  rt::FixedArray<int32_t, rt::Dim<1, 80>> N{};
  rt::FixedArray<int32_t, rt::Dim<1, 80>> N_B{};
  rt::FixedArray<Reliability_Set, rt::Dim<1, 80>> A{};
  rt::FixedArray<Reliability_Set, rt::Dim<1, 80>> B{};
  // Serial-correlation factor of the standard deviations (last cycle).
  rt::FixedArray<float, rt::Dim<1, 80>> Scor{};
  // Reduced chi-square of set A, the value of " Chi2:" in the pattern's
  // R-factors line (also read by the run set-up); kept equal to A(n).Chi2.
  rt::FixedArray<float, rt::Dim<1, 80>> Chi2{};
  // Condition value of the last least-squares solution (set by the cycle).
  float Condition = 0;

  void reset() { *this = PATTERN_STATISTICS_Type{}; }
};
inline PATTERN_STATISTICS_Type& PATTERN_STATISTICS = *new PATTERN_STATISTICS_Type();

// Sums, R-factors and Durbin-Watson statistic of pattern n; in the last cycle
// (cycle = NCY or end_code = 123) also Scor, written to the summary and the
// listing. beside, when given, is run once by one thread of the team that
// sums the points, while the others take up the sums (it must leave the
// points alone, write nothing and not stop).
void SCOR_FACTOR(int32_t n, int32_t cycle, int32_t end_code, const std::function<void()>& beside = {});
// Expected R-factors, chi-square, Durbin-Watson bound, Dev* and N-sigma.
void GOF_STATISTICS(int32_t n);
// The reliability factors of pattern n: listing when print, message unit
// always (set A), summary and run record when last. labels: the 4-character
// refinement label of each pattern ("L.S." or "M.L.").
void WRITE_RFACTORS(int32_t n, bool print, bool last, int32_t cycle, const rt::FixedArray<std::string, rt::Dim<1, 80>>& labels);
// Point i of pattern n lies in one of its excluded regions.
bool Point_Excluded(int32_t i, int32_t n);

}  // namespace brovenix
