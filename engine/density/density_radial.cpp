// Radial functions of the magnetization-density map: Slater orbitals and
// densities, the hydrogen-like radial function and the radial-model table of
// the p, d and f orbitals. Factorials come from Factorial_dp (double
// precision, no upper limit short of the range of a double), so the formulas
// hold for powers whose factorials exceed a 32-bit integer.
#include <cmath>
#include <cstdint>

#include "crystlib/math/zorl_math_general.h"
#include "engine/density/mag_density.h"

namespace brovenix {

namespace {

bool finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

Radial_Function Radial_Function::Slater(int32_t N, double zeta) {
  Radial_Function f;
  f.kind = Kind::Slater;
  f.n = N;
  f.zeta = zeta;
  if (!(zeta > 0.0) || N < 0) {
    f.valid = false;
    return f;
  }
  f.norm = std::sqrt(std::pow(2.0 * zeta, 2.0 * N + 3.0) / zorl::Factorial_dp(2 * N + 2));
  f.valid = finite_positive(f.norm);
  return f;
}

Radial_Function Radial_Function::Hydrogen(int32_t n, int32_t l, double Z) {
  Radial_Function f;
  f.kind = Kind::Hydrogen;
  f.n = n;
  f.l = l;
  // Beyond 170! the factorials leave the range of a double.
  if (!(Z > 0.0) || l < 0 || n <= l || n > 170 - l) {
    f.valid = false;
    return f;
  }
  f.zeta = 2.0 * Z / (static_cast<double>(n) * Density_Bohr_Radius);
  const int32_t top = n - l - 1;
  f.norm = 2.0 * Z / (static_cast<double>(n) * n) *
           std::sqrt(Z * zorl::Factorial_dp(top) * zorl::Factorial_dp(n + l));
  f.valid = finite_positive(f.norm);
  f.terms.resize(static_cast<size_t>(top) + 1);
  for (int32_t k = 0; k <= top; ++k) {
    const double t = 1.0 / (zorl::Factorial_dp(k) * zorl::Factorial_dp(2 * l + 1 + k) * zorl::Factorial_dp(top - k));
    f.terms[static_cast<size_t>(k)] = t;
    if (!std::isfinite(t)) f.valid = false;
  }
  return f;
}

Radial_Function Radial_Function::Density(int32_t n, double zeta) {
  Radial_Function f;
  if (n < 1) return f;
  f.kind = Kind::Density;
  f.n = n;
  f.zeta = zeta;
  f.norm = std::pow(zeta, n + 3) / zorl::Factorial_dp(n + 2);
  f.valid = zeta > 0.0 && finite_positive(f.norm);
  return f;
}

double Radial_Function::operator()(double r) const {
  if (!valid) return 0.0;
  switch (kind) {
    case Kind::None:
      return 0.0;
    case Kind::Slater:
    case Kind::Density:
      return norm * std::pow(r, n) * std::exp(-zeta * r);
    case Kind::Hydrogen: {
      const double rho = zeta * r;
      double sum = 0.0, power = 1.0;
      for (double t : terms) {
        sum += t * power;
        power *= -rho;
      }
      return norm * std::exp(-0.5 * rho) * std::pow(rho, l) * sum;
    }
  }
  return 0.0;
}

double Slater_Orbital(int32_t N, double zeta, double r) { return Radial_Function::Slater(N, zeta)(r); }

double Slater_Density(int32_t n, double zeta, double r) { return Radial_Function::Density(n, zeta)(r); }

float HYDROGEN_RADIAL(int32_t l, int32_t n, float Z, float r) {
  return static_cast<float>(Radial_Function::Hydrogen(n, l, Z)(r));
}

Radial_Function Orbital_Radial_Model(int32_t l, int32_t m, double zeff) {
  if (m < 0) return Radial_Function::Slater(m == INT32_MIN ? -1 : -m, m == INT32_MIN ? 0.0 : zeff);
  if (m <= l) return Radial_Function{};
  return Radial_Function::Hydrogen(m, l, zeff);
}

}  // namespace brovenix
