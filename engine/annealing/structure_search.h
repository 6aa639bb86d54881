// The structure search by simulated annealing.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Simulated annealing of the n parameters of the limits list over every
// phase whose Irf for the pattern is +-4; leaves each annealed phase at its
// best configuration, the ranked solutions, VALX/SVALX of the last
// temperature, the final steps in the limits list, and the configuration
// files of the best solutions.
void SIMULATED_ANNEALING(int32_t pattern, int32_t n);

// The final cost of each annealed phase (1..16); a pattern searched on
// profile points under the chi-square cost (Ipr -2) also keeps it in
// CHI2_PATTERN.
struct SIMULATED_ANNEALING_RESULTS_Type {
  std::array<float, 17> Final_Cost{};
  void reset() { *this = SIMULATED_ANNEALING_RESULTS_Type{}; }
};
inline SIMULATED_ANNEALING_RESULTS_Type SIMULATED_ANNEALING_RESULTS;

}  // namespace brovenix
