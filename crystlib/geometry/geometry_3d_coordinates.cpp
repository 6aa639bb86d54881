// Cylindrical and spherical coordinates and the Jacobi diagonalisation of a
// symmetric 3x3 matrix (ZORL_GEOMETRY_3D).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_angle_constants.h"

namespace zorl {

namespace {

// Only the first character counts, so "Degrees" and "d" both select degrees; an empty option or
// any other first letter means radians.
bool in_degrees(std::string_view option) { return !option.empty() && (option[0] == 'D' || option[0] == 'd'); }

// Widens to double before scaling, so the trigonometry of the callers runs in double and rounds to
// float once, on storing.
double to_radians(float angle, bool degrees) {
  return degrees ? static_cast<double>(angle) * Radians_Per_Degree : static_cast<double>(angle);
}
float from_radians(double angle, bool degrees) {
  return static_cast<float>(degrees ? angle * Degrees_Per_Radian : angle);
}

}  // namespace

void Cylindrical_To_Cartesian(float rho, float phi, float z, RealVec3& v, std::string_view option) {
  const double p = to_radians(phi, in_degrees(option));
  v(1) = static_cast<float>(rho * std::cos(p));
  v(2) = static_cast<float>(rho * std::sin(p));
  v(3) = z;
}

void Cartesian_To_Cylindrical(const RealVec3& v, float& rho, float& phi, float& z, std::string_view option) {
  const double x = v(1), y = v(2);
  rho = static_cast<float>(std::sqrt(x * x + y * y));
  const float tol = Math_Tolerance.eps;
  // Tests each component rather than rho, so with a tolerance of 1e-5 the point (-9e-6, 5e-6) gets
  // phi = 0 while rho keeps its value near 1.03e-5.
  const bool off_axis = std::fabs(v(1)) > tol || std::fabs(v(2)) > tol;
  phi = off_axis ? from_radians(std::atan2(y, x), in_degrees(option)) : 0.0f;
  z = v(3);
}

// theta is measured from +z and phi from x towards y.
void Spherical_Coords_To_Cartesian(float r, float theta, float phi, RealVec3& v, std::string_view option) {
  const bool deg = in_degrees(option);
  const double t = to_radians(theta, deg), p = to_radians(phi, deg);
  v(1) = static_cast<float>(r * std::sin(t) * std::cos(p));
  v(2) = static_cast<float>(r * std::sin(t) * std::sin(p));
  v(3) = static_cast<float>(r * std::cos(t));
}

void Cartesian_To_Spherical_Coords(const RealVec3& v, float& r, float& theta, float& phi, std::string_view option) {
  const double x = v(1), y = v(2), z = v(3);
  const double len = std::sqrt(x * x + y * y + z * z);
  r = static_cast<float>(len);
  theta = 0.0f;
  phi = 0.0f;
  // Written as a negation so that a NaN length leaves here too, with both angles 0; the origin
  // would otherwise divide by zero below.
  if (!(len > 0.0)) return;
  // Rounding could push the ratio just past 1 in size, where acos gives NaN.
  const double t = std::acos(std::clamp(z / len, -1.0, 1.0));
  // On the z axis the azimuth is undefined: it is 0 within the tolerance
  // (compared in radians whatever the option) of either pole.
  const double tol = Math_Tolerance.eps;
  const bool pole = t <= tol || std::fabs(t - std::numbers::pi) <= tol;
  const bool deg = in_degrees(option);
  theta = from_radians(t, deg);
  phi = pole ? 0.0f : from_radians(std::atan2(y, x), deg);
}

// Cyclic Jacobi: sweeps of plane rotations shrink the off-diagonal elements until they are exactly
// 0. Column k of eigenvectors belongs to eigenvalues(k); the pairs are not sorted.
void Diagonalize_Sym3(const RealMat3& a, RealVec3& eigenvalues, RealMat3& eigenvectors) {
  Reset_Geometry_3D_Error();
  // Work in double on the upper triangle; v collects the rotations.
  double m[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Mirrors the upper triangle, so the elements of a below the diagonal are never read.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a(std::min(i, j) + 1, std::max(i, j) + 1);

  constexpr int max_sweeps = 50;
  bool converged = false;
  for (int sweep = 0; sweep < max_sweeps; ++sweep) {
    // An exact test works because treated elements are stored as literal zeros. A NaN sum never
    // equals 0, so such input runs through all sweeps and ends in the error.
    const double off = std::fabs(m[0][1]) + std::fabs(m[0][2]) + std::fabs(m[1][2]);
    if (off == 0.0) {
      converged = true;
      break;
    }
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        const double apq = m[p][q];
        // An element already negligible beside both diagonal entries is
        // set to zero without a rotation (after the first sweeps).
        if (sweep > 3 && std::fabs(apq) * 1.0e17 <= std::fabs(m[p][p]) &&
            std::fabs(apq) * 1.0e17 <= std::fabs(m[q][q])) {
          m[p][q] = m[q][p] = 0.0;
          continue;
        }
        if (apq == 0.0) continue;
        const double theta = (m[q][q] - m[p][p]) / (2.0 * apq);
        // Smaller root of t^2 + 2 theta t - 1 = 0, which keeps the angle within 45 degrees. For
        // diagonal 2, 2 and apq = 1: theta = 0, t = 1, and the diagonal becomes 1 and 3.
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        // Rotation in the (p, q) plane: m <- J^T m J, v <- v J.
        for (int k = 0; k < 3; ++k) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        // Must follow the column pass, since it reads the elements that pass has updated.
        for (int k = 0; k < 3; ++k) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
        // Removes the rounding residue; a later rotation in another plane can fill the element
        // again, hence repeated sweeps.
        m[p][q] = m[q][p] = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  for (int k = 1; k <= 3; ++k) {
    eigenvalues(k) = static_cast<float>(m[k - 1][k - 1]);
    for (int i = 1; i <= 3; ++i) eigenvectors(i, k) = static_cast<float>(v[i - 1][k - 1]);
  }
  // The outputs are already written by now, so only the error state tells a caller that they are
  // unconverged.
  if (!converged) Geometry_3D_Error_State.set(" Convergence not reached in diagonalization ");
}

}  // namespace zorl
