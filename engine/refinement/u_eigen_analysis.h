// Principal axes of an atom's anisotropic displacement for the listing: the
// eigenvalues and eigenvectors of U in the Cartesian frame, Uequiv and
// Bequiv, and for a positive-definite U the r.m.s. amplitudes with their
// angles to the cell axes. The end-of-cycle report calls it per atom with
// anisotropic betas.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace brovenix {

// The calls of the run (phase and the six betas x 10000), kept for the
// end-of-cycle report's tests.
struct U_Eigen_Analysis_Call {
  int32_t phase = 0;
  std::array<float, 6> betas{};  // beta11 beta22 beta33 beta12 beta13 beta23, times 10000
};
inline std::vector<U_Eigen_Analysis_Call> U_EIGEN_ANALYSIS_CALLS;

// Writes the analysis of the phase's atom with these betas (units of 1E-4)
// to the listing.
void U_EIGEN_ANALYSIS(int32_t phase, const std::array<float, 6>& betas);

}  // namespace brovenix
