// Module frame of the eigen-solver: the error state, complex division, the
// safe hypotenuse and the complex square root.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"
#include "runtime/teams.h"
#include "runtime/text.h"

namespace zorl {

void Eispack_Error_State_Type::reset() {
  Flag = Eispack_False;
  Message = std::string(Eispack_Message_Length, ' ');
}

namespace eispack_detail {
void record_failure(std::string_view message) {
  Eispack_Error_State.Flag = Eispack_True;
  Eispack_Error_State.Message = rt::fit(message, Eispack_Message_Length);
}

int loop_threads(double iterations, double inner) {
  const double work = iterations * inner;
  const int team = omp_get_max_threads();
  if (team < 2) return 1;
  if (Parallel_Min_Work <= 0.0) return team;
  const double shares = work / Parallel_Min_Work;
  if (shares < 2.0) return 1;
  // a thread a whole share, within the processors free now
  return rt::Region_Team(std::floor(shares), 1.0, static_cast<int64_t>(std::max(iterations, 1.0)));
}

bool refuse_nonfinite(bool finite, std::string_view message, int32_t& ierr) {
  if (finite) return false;
  ierr = Nonfinite_Input;
  record_failure(message);
  return true;
}

double safe_range_factor(double largest) {
  if (largest == 0.0 || (largest >= Safe_Range_Min && largest <= Safe_Range_Max)) return 1.0;
  // A power of two that brings the largest element into [1/2, 1).
  int exponent = 0;
  std::frexp(largest, &exponent);
  return std::ldexp(1.0, -exponent);
}

std::vector<double> scaled_copy(const double* p, size_t count, double factor) {
  std::vector<double> copy(p, p + count);
  for (double& x : copy) x *= factor;
  return copy;
}

void unscale(int32_t n, double* w, double factor) {
  for (int32_t i = 0; i < n; ++i) w[i] /= factor;
}
}  // namespace eispack_detail

void CDIV(double ar, double ai, double br, double bi, double& cr, double& ci) {
  // Scaling the divisor by |br| + |bi| keeps brs^2 + bis^2 from overflowing
  // or underflowing whenever the quotient itself is representable.
  double s = std::fabs(br) + std::fabs(bi);
  const double ars = ar / s;
  const double ais = ai / s;
  const double brs = br / s;
  const double bis = bi / s;
  s = brs * brs + bis * bis;
  cr = (ars * brs + ais * bis) / s;
  ci = (ais * brs - ars * bis) / s;
}

double SAFE_HYPOT(double a, double b) {
  // The iteration below never ends for a NaN (4 + r never equals 4), so
  // non-finite arguments are answered before it.
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<double>::infinity();
  double p = std::max(std::fabs(a), std::fabs(b));
  if (p == 0.0) return 0.0;
  double r = std::min(std::fabs(a), std::fabs(b)) / p;
  r = r * r;
  for (;;) {
    const double t = 4.0 + r;
    if (t == 4.0) break;
    const double s = r / t;
    const double u = 1.0 + s + s;
    p = u * p;
    const double q = s / u;
    r = q * q * r;
  }
  return p;
}

void COMPLEX_SQRT(double xr, double xi, double& yr, double& yi) {
  const double tr = xr;  // read once: yr, yi may alias xr, xi
  const double ti = xi;
  double s = std::sqrt((SAFE_HYPOT(tr, ti) + std::fabs(tr)) * 0.5);
  if (tr >= 0.0) yr = s;
  if (ti < 0.0) s = -s;
  if (tr <= 0.0) yi = s;
  if (tr < 0.0) yr = (ti / yi) * 0.5;
  if (tr > 0.0) yi = (ti / yr) * 0.5;
}

}  // namespace zorl
