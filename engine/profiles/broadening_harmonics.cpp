// Harmonic function sets of the broadening models, one per Laue class.
#include "engine/profiles/broadening_harmonics.h"

#include <cmath>

namespace brovenix {

namespace {
// P2, P4 and P6 are the Legendre polynomials of a direction cosine t. They are even in t and equal
// 1 at t = 1; at t = 0 P2 gives -0.5, so a term can be negative.
float P2(float t) { return 0.5f * (3.0f * t * t - 1.0f); }
float P4(float t) {
  const float t2 = t * t;
  return (35.0f * t2 * t2 - 30.0f * t2 + 3.0f) / 8.0f;
}
float P6(float t) {
  const float t2 = t * t;
  return (231.0f * t2 * t2 * t2 - 315.0f * t2 * t2 + 105.0f * t2 - 5.0f) / 16.0f;
}
}  // namespace

Harmonic_Set Strain_Harmonic_Set(int32_t strain_model) {
  using S = Harmonic_Set;
  switch (strain_model) {
    case 1: return S::Triclinic;
    case 2: return S::Monoclinic_B;
    case -2: return S::Monoclinic_C;
    case 3: return S::Orthorhombic;
    case 4: return S::Tetragonal_Low;
    case 5: return S::Tetragonal_High;
    case 6:
    // Models 6 and 8 share one set, as do 7, 9 and 10: the returned set no longer tells them
    // apart.
    case 8: return S::Trigonal_Low;
    case 7:
    case 9:
    case 10: return S::Trigonal_High;
    case 11: return S::Hexagonal_Low;
    case 12: return S::Hexagonal_High;
    case 13: return S::Cubic_Low;
    case 14: return S::Cubic_High;
    default: return S::None;
  }
}

// The size models number the sets in their own order: Cubic_Low is 17 here but 13 for strain, so
// the two switches are not interchangeable.
Harmonic_Set Size_Harmonic_Set(int32_t size_model) {
  using S = Harmonic_Set;
  switch (size_model) {
    case 15: return S::Monoclinic_B;
    case 16: return S::Trigonal_High;
    case 17: return S::Cubic_Low;
    case 18: return S::Orthorhombic;
    case 19: return S::Hexagonal_Low;
    case 20: return S::Trigonal_Low;
    case 21: return S::Tetragonal_Low;
    case 22: return S::Triclinic;
    default: return S::None;
  }
}

zorl::RealVec3 Broadening_Direction(float h, float k, float l, float q, const zorl::CELL_TYPE& cell) {
  zorl::RealVec3 hkl{};
  hkl(1) = h;
  hkl(2) = k;
  hkl(3) = l;
  zorl::RealVec3 u = zorl::Cartesian_Vector("r", hkl, cell);
  // q is the squared length of the vector, so q = 0.25 gives a factor of 2. A q of zero or less
  // yields the zero vector instead of a division by zero.
  const float inv = q > 0.0f ? 1.0f / std::sqrt(q) : 0.0f;
  for (int i = 1; i <= 3; ++i) u(i) *= inv;
  return u;
}

int32_t Harmonic_Functions(Harmonic_Set set, const zorl::RealVec3& u, Harmonic_Values& f) {
  using S = Harmonic_Set;
  const float x = u(1), y = u(2), z = u(3);
  const float x2 = x * x, y2 = y * y, z2 = z * z;
  // Entries past the returned count stay 0, and for None the whole array does.
  f.fill(0.0f);
  switch (set) {
    case S::Triclinic:
      f = {1.0f, P2(z), 2 * x * z, 2 * y * z, x2 - y2, 2 * x * y};
      return 6;
    case S::Monoclinic_B: {
      // The unique axis b plays the part of z: (z, x, y) -> (x, y, z).
      const float c = z2 - x2, s = 2 * z * x;
      f = {1.0f, P2(y), c, s, P4(y), 0.77778f * (7 * y2 - 1) * c, 0.77778f * (7 * y2 - 1) * s, c * c - s * s,
           2 * c * s};
      return 9;
    }
    case S::Monoclinic_C: {
      // With polar angle t and azimuth p about z, c = sin^2 t cos 2p and s = sin^2 t sin 2p; hence
      // c * c - s * s and 2 * c * s below are the cos 4p and sin 4p terms.
      const float c = x2 - y2, s = 2 * x * y;
      // The factor 0.77778 (7/9) brings the peak of its term to 1: at z2 = 4/7, y = 0 it is 7/9 *
      // 3 * 3/7.
      f = {1.0f, P2(z), c, s, P4(z), 0.77778f * (7 * z2 - 1) * c, 0.77778f * (7 * z2 - 1) * s, c * c - s * s,
           2 * c * s};
      return 9;
    }
    case S::Orthorhombic: {
      const float c = x2 - y2;
      f = {1.0f, P2(z), c, P4(z), 0.77778f * (7 * z2 - 1) * c, c * c - 4 * x2 * y2};
      return 6;
    }
    case S::Tetragonal_Low:
    case S::Tetragonal_High: {
      const float y44p = x2 * x2 - 6 * x2 * y2 + y2 * y2;
      const float y44m = 4 * x * y * (x2 - y2);
      const float w = 0.81675f * (11 * z2 - 1);
      if (set == S::Tetragonal_Low) {
        f = {1.0f, P2(z), P4(z), y44p, y44m, P6(z), w * y44p, w * y44m};
        return 8;
      }
      // Without the y44m terms P6 moves from f[5] to f[4], so an index has no fixed meaning across
      // the two sets.
      f = {1.0f, P2(z), P4(z), y44p, P6(z), w * y44p};
      return 6;
    }
    case S::Trigonal_Low:
      f = {1.0f, P2(z), P4(z), 3.0792f * x * (x2 - 3 * y2) * z, 3.0792f * y * (3 * x2 - y2) * z};
      return 5;
    case S::Trigonal_High:
      f = {1.0f,
           P2(z),
           P4(z),
           3.0792f * y * (3 * x2 - y2) * z,
           P6(z),
           1.41685f * y * (3 * x2 - y2) * (11 * z2 - 3) * z,
           (x2 - y2) * (x2 * x2 - 14 * x2 * y2 + y2 * y2)};
      return 7;
    case S::Hexagonal_Low:
    case S::Hexagonal_High: {
      // Sixfold about z: (1, 0, 0) and the direction 60 degrees from it in the plane both give 1.
      const float y66p = (x2 - y2) * (x2 * x2 - 14 * x2 * y2 + y2 * y2);
      if (set == S::Hexagonal_Low) {
        f = {1.0f, P2(z), P4(z), P6(z), y66p, 2 * x * y * (3 * (x2 * x2 + y2 * y2) - 10 * x2 * y2)};
        return 6;
      }
      f = {1.0f, P2(z), P4(z), P6(z), y66p};
      return 5;
    }
    case S::Cubic_Low:
    case S::Cubic_High: {
      const float s4 = x2 * x2 + y2 * y2 + z2 * z2;
      const float s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
      const float s8 = x2 * x2 * x2 * x2 + y2 * y2 * y2 * y2 + z2 * z2 * z2 * z2;
      // Along a cube axis s4 = 1 and k41 = 1; along the body diagonal s4 = 1/3 and k41 = -2/3.
      const float k41 = 2.5f * s4 - 1.5f;
      const float k61 = 21.65625f * s6 + 8.4375f - 29.53125f * s4;
      const float k81 = (97.5f * s8 - 17.5f - 182.0f * s6 + 105.0f * s4) / 3.0f;
      if (set == S::Cubic_Low) {
        // k62 changes sign when two axes are exchanged, which is why only the lower cubic class
        // has it; it vanishes wherever two squared components are equal.
        const float k62 =
            10.392304f * ((x2 * x2 - z2 * z2) * y2 + (z2 * z2 - y2 * y2) * x2 + (y2 * y2 - x2 * x2) * z2);
        f = {1.0f, k41, k61, k62, k81};
        return 5;
      }
      f = {1.0f, k41, k61, k81};
      return 4;
    }
    case S::None:
      break;
  }
  return 0;
}

}  // namespace brovenix
