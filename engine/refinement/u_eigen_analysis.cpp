// Stand-in of the displacement-tensor eigen analysis (see u_eigen_analysis.h).
#include "engine/refinement/u_eigen_analysis.h"

#include "engine/run/job_files.h"
#include "runtime/units.h"

namespace brovenix {

void U_EIGEN_ANALYSIS(int32_t phase, const std::array<float, 6>& betas) {
  U_EIGEN_ANALYSIS_CALLS.push_back({phase, betas});
  rt::write_line(Listing_Unit, " => Eigen analysis of the displacement tensor is not available in this build");
}

}  // namespace brovenix
