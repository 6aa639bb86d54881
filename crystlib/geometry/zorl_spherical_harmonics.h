// ZORL_SPHERICAL_HARMONICS: real spherical harmonics, density-normalised and
// cubic harmonics of a direction, spherical Bessel functions and the radial
// integrals of Slater-type densities. The cubic-harmonic table lives in
// cubic_harmonic_table.cpp (written by scripts/tables/gen_cubic_harmonics.py); the
// density normalisation factors are derived from their definition at first use.
#pragma once

#include <cstdint>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"

namespace zorl {

// The real harmonic of degree l and order m (0 <= m <= l) at the direction of
// v: the associated Legendre function with the Condon-Shortley phase (-1)^m
// times cos(m phi) when kind >= 1 and sin(m phi) when kind < 1, normalised to
// 1 over the sphere (sqrt((2l+1)/(4 pi)) for m = 0, sqrt(2 (2l+1)/(4 pi)
// (l-m)!/(l+m)!) for m > 0). v is normalised first when its squared length
// differs from 1 by more than 2.0E-5; a squared length <= 1.0E-5 gives 0;
// phi = 0 when |cos theta| is within 1.0E-5 of 1. l = m = 0 gives 0.2820948
// (for any vector); m < 0 or m > l gives 0.
float Real_Harmonic_Vector(int32_t l, int32_t m, int32_t kind, const RealVec3& v);

// For l <= 10 and 0 <= m <= l, Real_Harmonic_Vector times a positive factor
// per (kind, m, l) that density-normalises it: d00 = 1/(4 pi), and for l >= 1
// the integral of |d| over the sphere is 2. 0 outside that range.
float Real_Harmonic_Normalized(int32_t l, int32_t m, int32_t kind, const RealVec3& v);
// The factor itself (0 outside the table, and for the sine form of m = 0).
double Harmonic_Density_Factor(int32_t l, int32_t m, int32_t kind);

// Cubic harmonic number j of order l at the direction of v, a fixed
// combination of Real_Harmonic_Vector values (cube axes along x, y, z):
//   l = 0, 4, 6, 8, 10, j = 1: invariant under m-3m;
//   l = 6, 10, j = 2: invariant under 23 and m-3 but not m-3m;
//   l = 3, 7, 9, j = 1: invariant under -43m;  l = 9, j = 2: under 432.
// Each is normalised to 1 over the sphere. Any other (l, j) gives 0 and sets
// Geometry_3D_Error_State with "Cubic harmonic not available: l = <l>, j = <j>".
float Cubic_Harmonic(int32_t l, int32_t j, const RealVec3& v);

// Spherical Bessel functions j_l(x) and their derivatives j_l'(x) for
// l = 0 .. L (jl and djl are resized to L + 1, index l), in double precision;
// lmax receives the highest order computed (L; -1 for L < 0, with empty
// vectors). For |x| <= 1e-30: j_0 = 1, j_l = 0 for l > 0, j_1' = 1/3 and the
// other derivatives 0. Orders below |x| come from the upward recurrence, the
// others from the downward one (Miller), normalised on j_0 or j_1.
void Spherical_Bessel_Values(int32_t L, double x, int32_t& lmax, std::vector<double>& jl, std::vector<double>& djl);

// The integral over r from 0 to infinity of r^(m+2) exp(-a r) j_L(k r) dr;
// 0 unless m >= -1 and 0 <= L <= m + 1, and 0 when a = k = 0 (the integral
// diverges). Closed forms for L = m + 1 and L = m, then the upward recurrence
// on the power of r. Formed in double, returned in single precision.
float Harmonic_Norm_Factor(int32_t m, int32_t L, float a, float k);
// The same in double precision throughout (sums of such integrals with
// alternating signs cancel to a small part of their terms).
double Harmonic_Norm_Factor_dp(int32_t m, int32_t L, double a, double k);

}  // namespace zorl
