// Stand-ins of the magnetic and superspace moment constraints until the
// magnetic-file and superspace parts of the library are built.
#include "engine/input/moment_constraint_services.h"

#include <cmath>

#include "engine/run/messages.h"

namespace brovenix {

namespace {
bool nothing_to_constrain(const float* codes, int32_t n) {
  float sum = 0.0f;
  for (int32_t k = 0; k < n; ++k) sum += std::fabs(codes[k]);
  return sum < 1.0e-6f;
}
}  // namespace

void Get_Moment_Constraints(const zorl::RealVec3&, zorl::RealVec3&, const zorl::MAGNETIC_SPACE_GROUP_TYPE&, int32_t&,
                            zorl::RealVec3& codes, const Site_Stabilizer_List*, int32_t) {
  if (nothing_to_constrain(codes.data(), 3)) return;
  Stop_Step_Not_Available("Symmetry constraints of magnetic moments in a magnetic space group (Get_Moment_Constraints)");
}

void SSG_OPER_REAL(const zorl::RealVec3&, int32_t, Site_Stabilizer_List&) {
  Stop_Step_Not_Available("The site stabilizer in a superspace group (SSG_OPER_REAL)");
}

void SSG_MOMENT_CONSTRAINTS(const zorl::RealVec3&, zorl::RealVec3&, zorl::RealVec3& codes, int32_t, int32_t&,
                            const Site_Stabilizer_List&, int32_t) {
  if (nothing_to_constrain(codes.data(), 3)) return;
  Stop_Step_Not_Available("Symmetry constraints of magnetic moments in superspace (SSG_MOMENT_CONSTRAINTS)");
}

void SSG_FOURIER_CONSTRAINTS(const zorl::RealVec3&, int32_t, float*, float* codes, int32_t n, int32_t&,
                             const Site_Stabilizer_List&, int32_t) {
  if (nothing_to_constrain(codes, n)) return;
  Stop_Step_Not_Available("Symmetry constraints of modulated moments (SSG_FOURIER_CONSTRAINTS)");
}

}  // namespace brovenix
