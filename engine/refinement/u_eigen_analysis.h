// The eigen analysis of an atom's displacement tensor as the end of a cycle
// calls it. Until the analysis exists this stand-in keeps every call (phase
// and the six betas x 10000) and says in the listing that it is not there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace brovenix {

struct U_Eigen_Analysis_Call {
  int32_t phase = 0;
  std::array<float, 6> betas{};  // beta11 beta22 beta33 beta12 beta13 beta23, times 10000
};
inline std::vector<U_Eigen_Analysis_Call> U_EIGEN_ANALYSIS_CALLS;

void U_EIGEN_ANALYSIS(int32_t phase, const std::array<float, 6>& betas);

}  // namespace brovenix
