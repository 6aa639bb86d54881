// Real spherical harmonics, their density normalisation and the cubic
// harmonics (ZORL_SPHERICAL_HARMONICS).
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "crystlib/geometry/cubic_harmonic_table.h"
#include "crystlib/geometry/geometry_quadrature.h"
#include "crystlib/geometry/zorl_spherical_harmonics.h"

namespace zorl {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int32_t density_lmax = 10;

// The harmonic with the unit-sphere normalisation of m = 0 for every m,
// sqrt((2l+1)/(4 pi) (l-m)!/(l+m)!) P_lm(x) with the (-1)^m phase, s =
// sqrt(1 - x^2). The normalised recurrence keeps every step near unity, so no
// factorial is ever formed.
double normalised_legendre(int32_t l, int32_t m, double x, double s) {
  // Q_mm = (-1)^m sqrt((2m+1)/(4 pi) prod_{k=1..m} (2k-1)/(2k)) s^m
  double qmm = 1.0 / (4.0 * pi);
  for (int32_t k = 1; k <= m; ++k) qmm *= static_cast<double>(2 * k - 1) / static_cast<double>(2 * k);
  qmm = std::sqrt(qmm * (2 * m + 1)) * std::pow(s, m);
  if (m % 2 == 1) qmm = -qmm;
  if (l == m) return qmm;
  double q1 = x * std::sqrt(2.0 * m + 3.0) * qmm;  // Q_{m+1,m}
  double q0 = qmm;
  for (int32_t n = m + 2; n <= l; ++n) {
    const double n2 = static_cast<double>(n) * n, m2 = static_cast<double>(m) * m;
    const double a = std::sqrt((4.0 * n2 - 1.0) / (n2 - m2));
    const double b = std::sqrt(((n - 1.0) * (n - 1.0) - m2) / (4.0 * (n - 1.0) * (n - 1.0) - 1.0));
    const double q2 = a * (x * q1 - b * q0);
    q0 = q1;
    q1 = q2;
  }
  return q1;
}

// Angular part: sqrt(2) cos(m phi) or sqrt(2) sin(m phi) for m > 0, and
// 1 or 0 for m = 0.
double azimuthal(int32_t m, int32_t kind, double phi) {
  if (m == 0) return kind >= 1 ? 1.0 : 0.0;
  return std::numbers::sqrt2 * (kind >= 1 ? std::cos(m * phi) : std::sin(m * phi));
}

// Harmonic in double at a direction given by cos theta and phi.
double harmonic(int32_t l, int32_t m, int32_t kind, double x, double phi) {
  const double s = std::sqrt(std::max(0.0, 1.0 - x * x));
  return normalised_legendre(l, m, x, s) * azimuthal(m, kind, phi);
}

// The integral over theta in [0, pi] of |Q_lm(cos theta)| sin theta, split at
// the sign changes of Q (found on a fine grid and refined by bisection), each
// piece by 20-point Gauss-Legendre on sub-panels: the integrand is smooth
// between its zeros, so the result is good to rounding.
double abs_legendre_integral(int32_t l, int32_t m) {
  auto f = [l, m](double t) { return normalised_legendre(l, m, std::cos(t), std::sin(t)); };
  std::vector<double> breaks{0.0};
  constexpr int grid = 2000;
  double t0 = 0.0, f0 = f(0.0);
  for (int i = 1; i <= grid; ++i) {
    const double t1 = pi * i / grid, f1 = f(t1);
    if (f0 != 0.0 && f1 != 0.0 && (f0 < 0.0) != (f1 < 0.0)) {
      double lo = t0, hi = t1;
      for (int it = 0; it < 100 && hi - lo > 1e-16; ++it) {
        const double mid = 0.5 * (lo + hi);
        if ((f(mid) < 0.0) == (f0 < 0.0)) lo = mid; else hi = mid;
      }
      breaks.push_back(0.5 * (lo + hi));
    } else if (f1 == 0.0 && i < grid) {
      breaks.push_back(t1);
    }
    t0 = t1;
    f0 = f1;
  }
  breaks.push_back(pi);

  static const auto rule = Gauss_Legendre_Rule(20);

  double total = 0.0;
  for (size_t p = 0; p + 1 < breaks.size(); ++p) {
    constexpr int panels = 8;
    const double h = (breaks[p + 1] - breaks[p]) / panels;
    for (int k = 0; k < panels; ++k) {
      const double c = breaks[p] + (k + 0.5) * h;
      for (const auto& [z, w] : rule) {
        const double t = c + 0.5 * h * z;
        total += 0.5 * h * w * std::fabs(f(t)) * std::sin(t);
      }
    }
  }
  return total;
}

// factor(l, m): d00 = 1/(4 pi); for l >= 1, 2 over the integral of |Y_lm| on
// the sphere, which is the theta integral times 2 pi (m = 0) or sqrt(2) times
// the integral of |cos m phi| = 4 (m > 0).
const std::array<std::array<double, density_lmax + 1>, density_lmax + 1>& density_factors() {
  static const auto table = [] {
    std::array<std::array<double, density_lmax + 1>, density_lmax + 1> t{};
    t[0][0] = (1.0 / (4.0 * pi)) / (0.5 / std::sqrt(pi));
    for (int32_t l = 1; l <= density_lmax; ++l)
      for (int32_t m = 0; m <= l; ++m) {
        const double phi_part = m == 0 ? 2.0 * pi : std::numbers::sqrt2 * 4.0;
        t[l][m] = 2.0 / (phi_part * abs_legendre_integral(l, m));
      }
    return t;
  }();
  return table;
}

}  // namespace

float Real_Harmonic_Vector(int32_t l, int32_t m, int32_t kind, const RealVec3& v) {
  if (m < 0 || m > l) return 0.0f;
  if (l == 0) return 0.2820948f;
  double x = v(1), y = v(2), z = v(3);
  const double r2 = x * x + y * y + z * z;
  if (r2 <= 1.0E-5) return 0.0f;
  if (std::fabs(r2 - 1.0) > 2.0E-5) {
    const double r = std::sqrt(r2);
    x /= r, y /= r, z /= r;
  }
  const double phi = std::fabs(1.0 - std::fabs(z)) <= 1.0E-5 ? 0.0 : std::atan2(y, x);
  // A vector within 2e-5 of unit length is taken as it is, so |z| may pass 1
  // slightly; sin(theta) is then 0 rather than the root of a negative number.
  return static_cast<float>(harmonic(l, m, kind, z, phi));
}

double Harmonic_Density_Factor(int32_t l, int32_t m, int32_t kind) {
  if (l < 0 || l > density_lmax || m < 0 || m > l) return 0.0;
  if (m == 0 && kind < 1 && l > 0) return 0.0;
  return density_factors()[l][m];
}

float Real_Harmonic_Normalized(int32_t l, int32_t m, int32_t kind, const RealVec3& v) {
  const double f = Harmonic_Density_Factor(l, m, kind);
  if (f == 0.0) return 0.0f;
  return static_cast<float>(f * Real_Harmonic_Vector(l, m, kind, v));
}

float Cubic_Harmonic(int32_t l, int32_t j, const RealVec3& v) {
  for (const auto& row : Cubic_Harmonic_Table) {
    if (row.l != l || row.j != j) continue;
    double sum = 0.0;
    for (int32_t t = 0; t < row.count; ++t)
      sum += row.terms[t].coefficient * Real_Harmonic_Vector(l, row.terms[t].m, row.terms[t].kind, v);
    return static_cast<float>(sum);
  }
  Geometry_3D_Error_State.set("Cubic harmonic not available: l = " + std::to_string(l) +
                              ", j = " + std::to_string(j));
  return 0.0f;
}

}  // namespace zorl
