// The form-factor fit: objective, gradient, the variable-metric minimiser and
// the driver that writes a species' coefficients from a phase's table.
#include "engine/structure_factors/form_factor_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/run/phase_settings.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/teams.h"

namespace brovenix {

void SCATT_FIT_DATA_Type::clear_points() {
  FIT_NPTS = 0;
  FIT_S2 = {};
  FIT_FVAL = {};
}

namespace {

// Free parameters m and evaluated terms K of the current fit.
int32_t Free_Params() { return std::min(SCATT_FIT_DATA.FIT_NPTS, 9); }
int32_t Terms(int32_t m) { return (m + 1) / 2; }

float Residual(const float* P, int32_t K, int32_t j) {
  const float x = SCATT_FIT_DATA.FIT_S2(j);
  float model = 0.0f;
  for (int32_t k = 1; k <= K; ++k) model += P[2 * k - 2] * std::exp(-P[2 * k - 1] * x);
  return SCATT_FIT_DATA.FIT_FVAL(j) - model;
}

}  // namespace

void FIT_SUMSQ(const float* P, float& F) {
  const int32_t n = std::clamp(SCATT_FIT_DATA.FIT_NPTS, 0, Max_Fit_Points);
  const int32_t K = Terms(Free_Params());
  F = 0.0f;
  for (int32_t j = 1; j <= n; ++j) {
    const float r = Residual(P, K, j);
    F += r * r;
  }
}

void FIT_GRADIENT(const float* P, float* G) {
  const int32_t n = std::clamp(SCATT_FIT_DATA.FIT_NPTS, 0, Max_Fit_Points);
  const int32_t m = std::max(Free_Params(), 0);
  const int32_t K = Terms(m);
  for (int32_t i = 0; i < Fit_Params; ++i) G[i] = 0.0f;
  for (int32_t j = 1; j <= n; ++j) {
    const float r = Residual(P, K, j);
    const float x = SCATT_FIT_DATA.FIT_S2(j);
    for (int32_t k = 1; k <= K; ++k) {
      const float e = std::exp(-P[2 * k - 1] * x);
      G[2 * k - 2] += -2.0f * r * e;
      G[2 * k - 1] += 2.0f * P[2 * k - 2] * r * x * e;
    }
  }
  for (int32_t i = m; i < Fit_Params; ++i) G[i] = 0.0f;
}

void STEEP(float* P, int32_t niter, int32_t n, int32_t stride) {
  // The objective and gradient are defined on exactly ten parameters.
  if (niter <= 0 || n != Fit_Params || stride < 1) return;
  const auto N = static_cast<size_t>(n);
  std::vector<float> x(N), H(N * N, 0.0f), g(N), v(N), t(N), gt(N), s(N), y(N), u(N), h(N), q(N), gold(N);
  for (size_t i = 0; i < N; ++i) x[i] = P[i * static_cast<size_t>(stride)];
  for (size_t i = 0; i < N; ++i) H[i * N + i] = 1.0f;
  float F = 0.0f, Ft = 0.0f;
  FIT_GRADIENT(x.data(), g.data());
  FIT_SUMSQ(x.data(), F);
  // H(j, i) is H[i * N + j] (by columns).
  auto times_H = [&](const std::vector<float>& a, std::vector<float>& out) {
    for (size_t j = 0; j < N; ++j) {
      float sum = 0.0f;
      for (size_t i = 0; i < N; ++i) sum += H[i * N + j] * a[i];
      out[j] = sum;
    }
  };
  auto dot = [&](const std::vector<float>& a, const std::vector<float>& b) {
    float sum = 0.0f;
    for (size_t i = 0; i < N; ++i) sum += a[i] * b[i];
    return sum;
  };
  for (int32_t it = 1; it <= niter; ++it) {
    times_H(g, v);
    const float sigma0 = -dot(g, v);
    // A zero slope (exact fit, no points) leaves no direction to search.
    if (!(sigma0 != 0.0f) || !std::isfinite(sigma0)) break;
    const float alpha = std::min(1.0f, std::fabs(2.0f * F / sigma0));
    if (!(alpha > 0.0f)) break;
    for (size_t i = 0; i < N; ++i) t[i] = x[i] - alpha * v[i];
    FIT_GRADIENT(t.data(), gt.data());
    FIT_SUMSQ(t.data(), Ft);
    const float sigma1 = -dot(gt, v);
    const float z = sigma0 + sigma1 + 3.0f * std::fabs(F - Ft) / alpha;
    const float disc = z * z - sigma0 * sigma1;
    if (!(disc >= 0.0f)) break;
    const float w = std::sqrt(disc);
    const float denom = sigma1 - sigma0 + 2.0f * w;
    if (!(denom != 0.0f)) break;
    const float astar = alpha * (1.0f - (sigma1 + w - z) / denom);
    if (!std::isfinite(astar)) break;
    for (size_t i = 0; i < N; ++i) s[i] = -astar * v[i];
    // The new point, kept apart until the update proves finite.
    for (size_t i = 0; i < N; ++i) t[i] = x[i] + s[i];
    gold = g;
    FIT_GRADIENT(t.data(), gt.data());
    FIT_SUMSQ(t.data(), Ft);
    x = t;
    g = gt;
    F = Ft;
    for (size_t i = 0; i < N; ++i) y[i] = g[i] - gold[i];
    const float sy = dot(s, y);
    times_H(y, h);
    const float yh = dot(y, h);
    if (!(sy != 0.0f) || !(yh != 0.0f)) break;
    for (size_t i = 0; i < N; ++i) {
      u[i] = s[i] / sy;
      q[i] = h[i] / yh;
    }
    // Rank-two update, each thread on its own columns: no sum crosses a
    // thread, so the result is the same for any team size.
    const auto cols = static_cast<int64_t>(N);
#pragma omp parallel for schedule(static) \
    num_threads(rt::Region_Team(2.0 * double(cols) * double(cols), rt::Operations_Per_Thread, cols))
    for (int64_t i = 0; i < cols; ++i) {
      const auto c = static_cast<size_t>(i);
      for (size_t j = 0; j < N; ++j) H[c * N + j] = H[c * N + j] + u[c] * s[j] - q[c] * h[j];
    }
  }
  for (size_t i = 0; i < N; ++i) P[i * static_cast<size_t>(stride)] = x[i];
}

void FIT_SCATT_COEFF(int32_t species, int32_t npts, int32_t p) {
  auto& fit = SCATT_FIT_DATA;
  // Limits the caller keeps; outside them nothing is read or written.
  if (npts < 1 || npts > Max_Fit_Points || species < 1 || species > Max_Scatt_Species || p < 1 || p > Max_Phases)
    return;
  for (int32_t j = 1; j <= npts; ++j) {
    const float sj = PHASE_SETTINGS.FF_TABLE_S(j, p);
    fit.FIT_S2(j) = sj * sj;
    fit.FIT_FVAL(j) = PHASE_SETTINGS.FF_TABLE_F(j, p);
  }
  fit.FIT_NPTS = npts;
  const int32_t m = std::min(npts, 9);
  for (int32_t i = 1; i <= Fit_Params; ++i) fit.FIT_PARAMS(i) = i <= m ? static_cast<float>(i) : 0.0f;
  float P[Fit_Params];
  for (int32_t i = 1; i <= Fit_Params; ++i) P[i - 1] = fit.FIT_PARAMS(i);
  STEEP(P, 3, Fit_Params);
  if (std::fabs(P[2]) <= 1.0e-10f) P[2] = -1.0e-6f;
  for (int32_t i = 1; i <= Fit_Params; ++i) fit.FIT_PARAMS(i) = P[i - 1];
  for (int32_t i = 1; i <= 9; ++i) SCATT_TABLES.SCATT_DATA(i, species, p) = P[i - 1];
  SCATT_TABLES.SCATT_DATA(10, species, p) = P[0] + P[2] + P[4] + P[6] + P[8];
}

}  // namespace brovenix
