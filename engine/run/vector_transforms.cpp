// Vector helpers and the radix-2 Fourier transforms (Danielson-Lanczos with
// bit-reversal reordering).
#include "engine/run/vector_transforms.h"

#include <cmath>

#include "crystlib/math/zorl_math_general.h"

namespace brovenix {

namespace {

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 12 & 11 is 8. The
// test n > 0 comes first because 0 would otherwise pass.
bool Is_Power_Of_Two(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The error record is shared by both transforms and stays set until reset() is called; a later
// transform that succeeds does not clear it.
void Set_Size_Error(const char* routine, int32_t size) {
  Vector_Transforms_Error.Err = true;
  Vector_Transforms_Error.Mess =
      std::string(routine) + ": size " + std::to_string(size) + " is not a power of two; data left unchanged";
}

// Cartesian moment c = m (sin th cos ph, sin th sin ph, cos th).
void Spherical_Moment(float m, float phi, float theta, float c[3]) {
  const float st = zorl::Sin_Deg(theta);
  c[0] = m * st * zorl::Cos_Deg(phi);
  c[1] = m * st * zorl::Sin_Deg(phi);
  c[2] = m * zorl::Cos_Deg(theta);
}

}  // namespace

bool IN_RANGE(float x, float lo, float hi) { return lo <= x && x <= hi; }

// Solves for the oblique a and b components, so gamma must not be 0 or 180. With gamma = 120 and c
// = (0, 1, 0), out is about (0.577, 1.155, 0).
void MOMENT_SPH_TO_CRYST_G(float m, float phi, float theta, float gamma, RealVec3& out) {
  float c[3];
  Spherical_Moment(m, phi, theta, c);
  const float sg = zorl::Sin_Deg(gamma);
  const float cg = zorl::Cos_Deg(gamma);
  out(1) = c[0] - (cg / sg) * c[1];
  out(2) = c[1] / sg;
  out(3) = c[2];
}

void MOMENT_SPH_TO_CRYST(float m, float phi, float theta, const RealMat3& M, const RealVec3& L,
                         RealVec3& out) {
  float c[3];
  Spherical_Moment(m, phi, theta, c);
  for (int i = 1; i <= 3; ++i) out(i) = L(i) * (M(i, 1) * c[0] + M(i, 2) * c[1] + M(i, 3) * c[2]);
}

void AFFINE_APPLY(const RealMat3& M, const RealVec3& v, RealVec3& out, const RealVec3& t, int32_t k) {
  const float rk = static_cast<float>(k);
  RealVec3 r;
  for (int i = 1; i <= 3; ++i) r(i) = rk * t(i) + M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3);
  out = r;  // out may be v itself
}

void MAT_TRANSPOSE_TIMES_DIFF(const RealMat3& M, const RealVec3& b, RealVec3& a) {
  // The differences are taken before the loop because a is both input and result.
  const float e[3] = {a(1) - b(1), a(2) - b(2), a(3) - b(3)};
  for (int i = 1; i <= 3; ++i) a(i) = M(1, i) * e[0] + M(2, i) * e[1] + M(3, i) * e[2];
}

void COMPLEX_FFT(float* data0, int32_t nn, int32_t isign) {
  if (nn <= 0) return;
  if (!Is_Power_Of_Two(nn)) {
    Set_Size_Error("COMPLEX_FFT", nn);
    return;
  }
  float* data = data0 - 1;  // 1-based, as the indices below
  const int64_t n = 2 * static_cast<int64_t>(nn);
  // Here j follows i with its bits mirrored, and j > i swaps a pair once only. With nn = 4, j runs
  // 1, 5, 3, 7, so just the second and third complex values change places.
  int64_t j = 1;
  for (int64_t i = 1; i <= n - 1; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    int64_t m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  if (nn <= 1) return;
  int64_t mmax = 2;
  while (n > mmax) {
    const int64_t istep = 2 * mmax;
    // The sign enters through the divisor, so isign must be +1 or -1.
    const double angle = 6.28318530717959 / static_cast<double>(isign * mmax);
    const double w = std::sin(angle / 2.0);
    // This is cos(angle) - 1 written through the half angle, which keeps its digits when the angle
    // is small.
    const double wpr = -2.0 * w * w;
    const double wpi = std::sin(angle);
    double wr = 1.0, wi = 0.0;
    for (int64_t m = 1; m <= mmax - 1; m += 2) {
      const float fwr = static_cast<float>(wr), fwi = static_cast<float>(wi);
      for (int64_t i = m; i <= n; i += istep) {
        const int64_t jj = i + mmax;
        const float tr = fwr * data[jj] - fwi * data[jj + 1];
        const float ti = fwr * data[jj + 1] + fwi * data[jj];
        data[jj] = data[i] - tr;
        data[jj + 1] = data[i + 1] - ti;
        data[i] = data[i] + tr;
        data[i + 1] = data[i + 1] + ti;
      }
      const double wtemp = wr;
      wr = wr + wr * wpr - wi * wpi;
      wi = wi + wi * wpr + wtemp * wpi;
    }
    mmax = istep;
  }
}

void REAL_FFT(float* data0, int32_t n, int32_t isign) {
  if (n <= 0) return;
  if (n < 2 || !Is_Power_Of_Two(n)) {
    Set_Size_Error("REAL_FFT", n);
    return;
  }
  float* data = data0 - 1;
  const int32_t nn = n / 2;
  double theta = 3.141592653589793 / nn;
  const float c1 = 0.5f;
  float c2;
  // The forward case transforms first and then separates the frequencies; the inverse merges them
  // first and transforms last, with the rotation reversed.
  if (isign == 1) {
    c2 = -0.5f;
    COMPLEX_FFT(data0, nn, +1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double w = std::sin(theta / 2.0);
  const double wpr = -2.0 * w * w;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  // Frequency i - 1 is treated together with its mirror image. With n = 16, i = 2 pairs elements
  // 3, 4 with 15, 16; the middle pair 9, 10 needs no change, so the loop stops before it.
  for (int32_t i = 2; i <= n / 4; ++i) {
    const int32_t i1 = 2 * i - 1, i2 = i1 + 1, i3 = n + 3 - i2, i4 = i3 + 1;
    const float fwr = static_cast<float>(wr), fwi = static_cast<float>(wi);
    const float h1r = c1 * (data[i1] + data[i3]);
    const float h1i = c1 * (data[i2] - data[i4]);
    const float h2r = -c2 * (data[i2] + data[i4]);
    const float h2i = c2 * (data[i1] - data[i3]);
    data[i1] = h1r + fwr * h2r - fwi * h2i;
    data[i2] = h1i + fwr * h2i + fwi * h2r;
    data[i3] = h1r - fwr * h2r + fwi * h2i;
    data[i4] = -h1i + fwr * h2i + fwi * h2r;
    const double wtemp = wr;
    wr = wr + wr * wpr - wi * wpi;
    wi = wi + wi * wpr + wtemp * wpi;
  }
  // The zero and n/2 terms are both real and share the first complex slot. With n = 2, the data 3,
  // 1 become 4, 2, and the inverse returns 3, 1.
  const float h = data[1];
  if (isign == 1) {
    data[1] = h + data[2];
    data[2] = h - data[2];
  } else {
    data[1] = c1 * (h + data[2]);
    data[2] = c1 * (h - data[2]);
    COMPLEX_FFT(data0, nn, -1);
  }
}

}  // namespace brovenix
