// Cartesian components of crystal vectors and the lattice directions closest
// to a Cartesian direction.
#include <cmath>

#include "crystlib/metrics/metrics_internal.h"
#include "runtime/text.h"

namespace zorl {

using namespace metrics_detail;

// Turns components on the direct or reciprocal basis into Cartesian ones. The metric tensors
// switch basis first where needed: GR takes reciprocal components to direct ones for R, and GD
// takes direct ones to reciprocal ones for BLD. Codes match in all capitals or all small letters,
// so a mixed Bl falls through to the zero vector.
RealVec3 Cartesian_Vector(std::string_view mode, const RealVec3& v, const CELL_TYPE& cell) {
  const std::string m = rt::trim(mode);
  if (m == "D" || m == "d") return matvec(cell.Cr_Orth_cel, v);
  if (m == "R" || m == "r") return matvec(cell.Cr_Orth_cel, matvec(cell.GR, v));
  if (m == "BL" || m == "bl") return matvec(cell.BL_M, v);
  if (m == "BLD" || m == "bld") return matvec(cell.BL_M, matvec(cell.GD, v));
  return RealVec3{};  // no such kind of vector
}

RealVec3 Cartesian_Vector_Cell(std::string_view mode, const RealVec3& v, const CELL_TYPE& cell) {
  RealVec3 w = Cartesian_Vector(mode, v, cell);
  const float n = norm(w);
  // A zero vector, which is also the answer to an unknown mode, stays zero instead of turning into
  // NaN.
  if (n > 0.0f)
    for (int i = 1; i <= 3; ++i) w(i) /= n;
  return w;
}

// Tries index triplets up to nmax and keeps the one closest to the line of u. The dot product is
// used directly as a cosine, so u must have unit length. A negative nmax leaves zero indices and
// 180 degrees.
void Nearest_Lattice_Direction(const RealVec3& u, const CELL_TYPE& cell, std::string_view mode, int32_t nmax,
                               RealVec3& indices, float& angle) {
  indices = RealVec3{};
  angle = 180.0f;
  if (nmax < 0) return;
  const bool direct = rt::index(rt::upper(mode), "D") > 0;
  // Starting i at 0 is enough, because the folded angle below also accounts for the opposite
  // directions.
  for (int32_t i = 0; i <= nmax; ++i)
    for (int32_t j = -nmax; j <= nmax; ++j)
      for (int32_t k = -nmax; k <= nmax; ++k) {
        const RealVec3 t{{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}};
        const RealVec3 w = direct ? Cartesian_Vector_Cell("D", t, cell) : Cartesian_Vector_Cell("R", t, cell);
        const float full = std::fabs(Acos_Deg(dot(w, u)));
        const float folded = full <= 90.0f ? full : 180.0f - full;
        // The strict test keeps the first of equal angles. The zero triplet counts as 90 degrees,
        // so it can win only when nmax is 0.
        if (folded < angle) {
          angle = folded;
          const float s = full <= 90.0f ? 1.0f : -1.0f;
          // The opposite direction is reported with the sense of u; -0 is kept as 0.
          indices = RealVec3{{s * i + 0.0f, s * j + 0.0f, s * k + 0.0f}};
        }
      }
}

void Frame_Axes_Against_Lattice(FRAME_AXES_TYPE& frame, const CELL_TYPE& cell, int32_t nmax) {
  // The axes are the columns of Frame_Axes; with unit axes their components are direction cosines.
  for (int r = 1; r <= 3; ++r)
    for (int k = 1; k <= 3; ++k) frame.Frame_Cart_Angles(r, k) = Acos_Deg(frame.Frame_Axes(r, k));
  for (int i = 1; i <= 3; ++i) {
    RealVec3 e{};
    e(i) = 1.0f;
    const RealVec3 d = Cartesian_Vector_Cell("D", e, cell);
    const RealVec3 r = Cartesian_Vector_Cell("R", e, cell);
    for (int k = 1; k <= 3; ++k) {
      const RealVec3 f = column(frame.Frame_Axes, k);
      frame.Frame_Direct_Angles(i, k) = Acos_Deg(dot(d, f));
      frame.Frame_Recip_Angles(i, k) = Acos_Deg(dot(r, f));
    }
  }
  for (int k = 1; k <= 3; ++k) {
    const RealVec3 f = column(frame.Frame_Axes, k);
    RealVec3 idx{};
    float dev = 0.0f;
    Nearest_Lattice_Direction(f, cell, "D", nmax, idx, dev);
    // Direct directions go to rows 4 to 6, reciprocal ones to rows 1 to 3.
    for (int c = 1; c <= 3; ++c) frame.Frame_Nearest(k + 3, c) = idx(c);
    frame.Frame_Nearest_Dev(k + 3) = dev;
    Nearest_Lattice_Direction(f, cell, "R", nmax, idx, dev);
    for (int c = 1; c <= 3; ++c) frame.Frame_Nearest(k, c) = idx(c);
    frame.Frame_Nearest_Dev(k) = dev;
  }
}

}  // namespace zorl
