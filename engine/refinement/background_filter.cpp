// The Fourier-filtered background (see background_filter.h). The transform
// runs in single precision on the data with double-precision twiddles.
#include "engine/refinement/background_filter.h"
#include "engine/refinement/point_contributions.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "crystlib/math/zorl_math_general.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"

namespace brovenix {
namespace {

constexpr double Two_Pi = 6.28318530717959;

// In-place radix-2 transform of a (length a power of two) with the kernel
// exp(+2 pi i j k / L).
void Fft(std::vector<std::complex<float>>& a) {
  const size_t n = a.size();
  // Bit-reversal reordering: j counts upward with its carry running from the top bit down. For n =
  // 8, i = 1, 2, 3 meet j = 4, 2, 6. The test i < j swaps a pair once; without it the second visit
  // would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = Two_Pi / static_cast<double>(len);
    for (size_t i = 0; i < n; i += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<float> t(static_cast<float>(std::cos(angle * static_cast<double>(k))),
                                    static_cast<float>(std::sin(angle * static_cast<double>(k))));
        const std::complex<float> u = a[i + k], v = a[i + k + len / 2] * t;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
  }
}

}  // namespace

void FOURIER_FILTER(std::vector<float>& y, int32_t n, float w, int32_t size) {
  // FOURIER_FILTER_BKG passes twice its point count as n, so the L = m / 2 transformed elements
  // hold the data and at least about w zeros, which separate the two ends of the periodic series.
  // With n = 2000 and w = 20, m is 2048 and L is 1024.
  const auto nmin = static_cast<int64_t>(static_cast<float>(n) + 2.0f * w);
  int64_t m = 2;
  while (m < nmin) m *= 2;
  if (m > size || m > static_cast<int64_t>(y.size())) {
    STOP_MESSAGE("=> Too many points for Fourier filtering!", 1);
    return;
  }
  for (int64_t k = n; k < m; ++k) y[static_cast<size_t>(k)] = 0.0f;
  const auto L = static_cast<size_t>(m / 2);
  if (L < 2) {
    y[0] *= 0.5f;  // one point: only the constant term, kept whole
    return;
  }
  std::vector<std::complex<float>> Y(L);
  for (size_t k = 0; k < L; ++k) Y[k] = y[k];
  Fft(Y);
  const float ratio = w / static_cast<float>(m);
  std::vector<float> f(L / 2 + 1, 0.0f);
  f[0] = 1.0f;
  bool cut = false;
  for (size_t j = 1; j < L / 2; ++j) {
    if (cut) break;
    // The weight reaches zero at j = m / w: for w = 20 and m = 2048, f[102] is about 0.008 and
    // f[103] is 0. Stopping there leaves the later weights at their initial zero.
    f[j] = std::max(0.0f, 1.0f - ratio * ratio * static_cast<float>(j * j));
    if (f[j] / static_cast<float>(L) <= 1.0e-8f) cut = true;
  }
  f[L / 2] = std::max(0.0f, 1.0f - 0.25f * w * w);
  // Inverse through the same kernel on the conjugate of the weighted
  // half-spectrum extended by symmetry.
  std::vector<std::complex<float>> Z(L);
  Z[0] = f[0] * Y[0];
  Z[L / 2] = f[L / 2] * Y[L / 2];
  for (size_t j = 1; j < L / 2; ++j) {
    Z[j] = std::conj(f[j] * Y[j]);
    Z[L - j] = f[j] * Y[j];
  }
  Fft(Z);
  // A factor 1 / L would undo the two unscaled transforms; the extra half is what
  // FOURIER_FILTER_BKG makes up with its factor 2.
  const float scale = 1.0f / (2.0f * static_cast<float>(L));
  for (size_t k = 0; k < L; ++k) y[k] = scale * Z[k].real();
}

void FOURIER_FILTER_BKG(int32_t p, int32_t size) {
  auto& s = PATTERN_SETTINGS;
  auto& pt = POINT_ARRAYS;
  const int32_t np = s.NPTS(p);
  std::vector<float> r(static_cast<size_t>(std::max(size, 2 * np)), 0.0f);
  for (int32_t j = 1; j <= np; ++j) r[static_cast<size_t>(j - 1)] = pt.Y(j, p) - pt.YC(j, p) - pt.BK(j, p);
  const float x0 = pt.TXV(1, p);
  for (int32_t e = 1; e <= s.Nex(p); ++e) {
    if (!(s.HighT(e, p) > x0)) continue;
    // Both ends are held within 1..np, because r is indexed with them directly.
    const int32_t from = std::max(Point_Index(p, np, s.LowT(e, p)), 1);
    const int32_t to = std::min(Point_Index(p, np, s.HighT(e, p)), np);
    for (int32_t j = from; j <= to; ++j) r[static_cast<size_t>(j - 1)] = 0.0f;
    // Regions after one that reaches the last point are not looked at, which relies on their
    // ascending order.
    if (to == np) break;
  }
  FOURIER_FILTER(r, 2 * np, s.Fourier_Window(p), size);
  for (int32_t j = 1; j <= np; ++j) pt.BK(j, p) += 2.0f * r[static_cast<size_t>(j - 1)];
}

}  // namespace brovenix
