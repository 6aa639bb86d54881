// Displacement-tensor eigen analysis (see u_eigen_analysis.h).
#include "engine/refinement/u_eigen_analysis.h"

#include <algorithm>
#include <cmath>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/run/job_files.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {

// Turns one atom's six betas into a Cartesian displacement tensor, diagonalizes it and writes the
// result to the listing. The tensor keeps the betas' 1E-4 units until the eigenvalues are scaled,
// and everything printed after that uses the scaled values. The equivalent factors are printed for
// any tensor, the r.m.s. table only when no eigenvalue is negative.
void U_EIGEN_ANALYSIS(int32_t phase, const std::array<float, 6>& betas) {
  U_EIGEN_ANALYSIS_CALLS.push_back({phase, betas});
  constexpr double pi = 3.141592653589793;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  const zorl::RealMat3& a = cell.Cr_Orth_cel;
  // B = beta / (2 pi^2), each division in double precision.
  zorl::RealMat3 b{};
  const int ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int m = 0; m < 6; ++m)
    b(ij[m][0], ij[m][1]) = b(ij[m][1], ij[m][0]) =
        static_cast<float>(static_cast<double>(betas[static_cast<size_t>(m)]) / (2.0 * pi * pi));
  zorl::RealMat3 u{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // U = A B A^T, with the cell axes as the columns of A. For a = 5 along x and beta11 = 100,
      // B11 is 100 / 19.739 = 5.066 and U11 = 25 * 5.066 = 126.65.
      float v = 0.0f;
      for (int p = 1; p <= 3; ++p)
        for (int q = 1; q <= 3; ++q) v += a(i, p) * b(p, q) * a(j, q);
      u(i, j) = v;
    }
  zorl::RealVec3 values{};
  zorl::RealMat3 vectors{};
  zorl::Diagonalize_Sym3(u, values, vectors);
  if (zorl::Geometry_3D_Error_State.error)
    rt::write_line(Listing_Unit, " Convergence not reached in diagonalization ");
  // Removes the factor 10000 of the betas: 126.65 becomes 0.012665 A**2. Scaling changes no
  // eigenvector, so only the values need it.
  for (int k = 1; k <= 3; ++k) values(k) *= 1.0e-4f;
  rt::write_line(Listing_Unit, "");
  rt::write_line(Listing_Unit, "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  for (int k = 1; k <= 3; ++k)
    rt::write(Listing_Unit, "(5X,F10.5,A,3(1X,F10.5))", values(k), "          ----", vectors(1, k), vectors(2, k),
              vectors(3, k));
  bool not_positive = false;
  const float sum = values(1) + values(2) + values(3);
  zorl::RealVec3 rms{};
  for (int k = 1; k <= 3; ++k) {
    // The message comes once per negative eigenvalue. Zero passes and gives an amplitude of 0.
    if (values(k) < 0.0f) {
      rt::write_line(Listing_Unit, "");
      rt::write_line(Listing_Unit, "   -> Matrix U non-positive definite! ");
      not_positive = true;
    } else {
      rms(k) = std::sqrt(values(k));
    }
  }
  const float uequiv = sum / 3.0f;
  rt::write_line(Listing_Unit, "");
  rt::write(Listing_Unit, "(A,F8.4)", "    Isotropic temperature factor Uequiv(A**2): ", uequiv);
  // Bequiv = 8 pi^2 Uequiv, so 0.01 gives about 0.79.
  rt::write(Listing_Unit, "(A,F8.4)", "    Isotropic temperature factor Bequiv(A**2): ", 8.0f * 9.869604401f * uequiv);
  rt::write_line(Listing_Unit, "");
  if (not_positive) return;
  rt::write_line(Listing_Unit, "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  for (int k = 1; k <= 3; ++k) {
    std::array<float, 3> angles{};
    for (int c = 1; c <= 3; ++c) {
      const float len = cell.Lengths(c);
      // Eigenvector k is column k. Dividing by the axis length alone gives a cosine because the
      // eigenvector has unit length.
      float cosine = (vectors(1, k) * a(1, c) + vectors(2, k) * a(2, c) + vectors(3, k) * a(3, c)) / len;
      // Rounding can carry a parallel axis just past 1, where the arccosine is undefined.
      cosine = std::clamp(cosine, -1.0f, 1.0f);
      angles[static_cast<size_t>(c - 1)] = zorl::Acos_Deg(cosine);
    }
    rt::write(Listing_Unit, "(5X,F10.5,A,3(1X,F10.3))", rms(k), "          ----", angles[0], angles[1], angles[2]);
  }
  rt::write_line(Listing_Unit, " ");
}

}  // namespace brovenix
