// Spherical Bessel functions and the radial integrals of Slater-type
// densities (ZORL_SPHERICAL_HARMONICS).
#include <cmath>

#include "crystlib/geometry/zorl_spherical_harmonics.h"

namespace zorl {

void Spherical_Bessel_Values(int32_t L, double x, int32_t& lmax, std::vector<double>& jl, std::vector<double>& djl) {
  if (L < 0) {
    lmax = -1;
    jl.clear();
    djl.clear();
    return;
  }
  lmax = L;
  jl.assign(static_cast<size_t>(L) + 1, 0.0);
  djl.assign(static_cast<size_t>(L) + 1, 0.0);
  if (std::fabs(x) <= 1e-30) {
    jl[0] = 1.0;
    if (L >= 1) djl[1] = 1.0 / 3.0;
    return;
  }
  // j_0 .. j_n with n = max(L, 1): the derivative of j_0 needs j_1.
  const int32_t n = L < 1 ? 1 : L;
  std::vector<double> j(static_cast<size_t>(n) + 2, 0.0);
  const double j0 = std::sin(x) / x;
  const double ax = std::fabs(x);
  if (ax > n) {
    // Upward recurrence j_{l+1} = (2l+1)/x j_l - j_{l-1}: stable for l < |x|,
    // and j_1 = (j_0 - cos x)/x has no cancellation for |x| > 1.
    j[0] = j0;
    j[1] = (j0 - std::cos(x)) / x;
    for (int32_t l = 1; l < n; ++l) j[l + 1] = (2.0 * l + 1.0) / x * j[l] - j[l - 1];
  } else {
    // Downward recurrence j_{l-1} = (2l+1)/x j_l - j_{l+1} from an order far
    // enough above both n and |x| that the start no longer matters, then
    // scaled to the exact j_0 (or j_1 near a zero of j_0). Values that would
    // overflow are rescaled; orders whose true value is below about 1e-250
    // of j_0 then come out as 0.
    const int32_t start = 2 * n + 32 + static_cast<int32_t>(ax);
    double above = 0.0, here = 1.0e-300;
    for (int32_t l = start; l >= 0; --l) {
      if (l <= n + 1) j[l] = here;
      const double below = (2.0 * l + 1.0) / x * here - above;
      above = here;
      here = below;
      if (std::fabs(here) > 1.0e250) {
        here *= 1.0e-250;
        above *= 1.0e-250;
        for (auto& v : j) v *= 1.0e-250;
      }
    }
    const double j1 = ax > 1.0 ? (j0 - std::cos(x)) / x : 0.0;
    const double scale = (ax <= 1.0 || std::fabs(j0) >= std::fabs(j1)) ? j0 / j[0] : j1 / j[1];
    for (auto& v : j) v *= scale;
  }
  for (int32_t l = 0; l <= L; ++l) jl[l] = j[l];
  djl[0] = -j[1];
  for (int32_t l = 1; l <= L; ++l) djl[l] = j[l - 1] - (l + 1.0) / x * j[l];
}

double Harmonic_Norm_Factor_dp(int32_t m, int32_t L, double a, double k) {
  if (m < -1 || L < 0 || L > m + 1) return 0.0;
  const double ad = a, kd = k;
  const double d = ad * ad + kd * kd;
  if (!(d > 0.0)) return 0.0;
  // L! in double: exact up to 22!, where a 32-bit integer would have
  // overflowed from 13! on.
  double fact = 1.0;
  for (int32_t i = 2; i <= L; ++i) fact *= i;
  const double k2l = std::pow(2.0 * kd, L);
  // F(N) for the power N = L + 1 (m = L - 1) and N = L + 2 (m = L).
  double f_prev = fact * k2l / std::pow(d, L + 1);
  if (m == L - 1) return f_prev;
  double f = (2.0 * L + 2.0) * fact * ad * k2l / std::pow(d, L + 2);
  for (int32_t N = L + 2; N < m + 2; ++N) {
    const double next = (2.0 * ad * N * f - static_cast<double>(N + L) * (N - L - 1) * f_prev) / d;
    f_prev = f;
    f = next;
  }
  return f;
}

float Harmonic_Norm_Factor(int32_t m, int32_t L, float a, float k) {
  return static_cast<float>(Harmonic_Norm_Factor_dp(m, L, a, k));
}

}  // namespace zorl
