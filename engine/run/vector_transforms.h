// Small vector helpers shared by the refinement, listing, output, annealing and
// rigid-body stages (range test, magnetic moment from spherical to crystal-axis
// components, affine step, transposed difference) and the engine's radix-2
// complex and real Fourier transforms. No routine keeps state or touches the
// stores; a 3x3 matrix is a RealMat3 (column by column, single precision).
#pragma once

#include <cstdint>
#include <string>

#include "crystlib/geometry/zorl_geometry_3d.h"

namespace brovenix {

using zorl::RealMat3;
using zorl::RealVec3;

// Error state of the transforms: a size that is not a power of two leaves the
// data unchanged and sets Err with a message (the bit reversal would otherwise
// index past the data).
struct Vector_Transforms_Error_Type {
  bool Err = false;
  std::string Mess;
  void reset() { *this = Vector_Transforms_Error_Type{}; }
};
inline Vector_Transforms_Error_Type Vector_Transforms_Error;

// True when lo <= x and x <= hi; false when any comparison fails (a NaN in any
// argument gives false).
bool IN_RANGE(float x, float lo, float hi);

// Moment of modulus m, azimuth phi and polar angle theta (degrees) in a frame
// with x along a and z along c, for a cell with c perpendicular to a and b and
// angle gamma between a and b: components along the unit vectors of a, b, c.
void MOMENT_SPH_TO_CRYST_G(float m, float phi, float theta, float gamma, RealVec3& out);

// out(i) = L(i) * (M c)(i) with c = m (sin th cos ph, sin th sin ph, cos th).
// Callers pass the cell's Orth_Cr_cel as M and its lengths as L.
void MOMENT_SPH_TO_CRYST(float m, float phi, float theta, const RealMat3& M, const RealVec3& L,
                         RealVec3& out);

// out = M v + k t (k = 1 applies a symmetry operator, k = 0 its rotation alone).
void AFFINE_APPLY(const RealMat3& M, const RealVec3& v, RealVec3& out, const RealVec3& t, int32_t k);

// a := transpose(M) (a - b).
void MAT_TRANSPOSE_TIMES_DIFF(const RealMat3& M, const RealVec3& b, RealVec3& a);

// Radix-2 transform in place of nn complex values stored as 2 nn reals (real
// and imaginary parts alternating): data_k = sum_j x_j exp(isign 2 pi i jk/nn),
// not normalised. nn <= 0 does nothing; nn not a power of two sets the error.
// The trigonometric recurrence runs in double, the butterflies in single.
void COMPLEX_FFT(float* data, int32_t nn, int32_t isign);

// Real transform of n reals as n/2 complex values. isign = 1: data(1) holds
// the zero and data(2) the n/2 frequency term, then real and imaginary parts of
// frequencies 1 .. n/2-1 with the exp(+i) convention of COMPLEX_FFT. Any other
// isign is the inverse, which returns n/2 times the data. n <= 0 does nothing;
// n must otherwise be twice a power of two, or the error is set.
void REAL_FFT(float* data, int32_t n, int32_t isign);

}  // namespace brovenix
