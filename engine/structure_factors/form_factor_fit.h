// The form-factor fit of LOOK_SCATT: the fit data (SCATT_FIT_DATA), its
// objective FIT_SUMSQ and gradient FIT_GRADIENT, the variable-metric minimiser
// STEEP, and FIT_SCATT_COEFF, which turns a phase's tabulated form factor
// (FF_TABLE_S, FF_TABLE_F of PHASE_SETTINGS) into the nine coefficients
// a1 b1 a2 b2 a3 b3 a4 b4 c of a species in SCATT_TABLES.
//
// The model is f(s) = sum_k a_k exp(-b_k s^2); single precision throughout.
#pragma once

#include <cstdint>

#include "runtime/array.h"

namespace brovenix {

constexpr int32_t Max_Fit_Points = 60;
constexpr int32_t Fit_Params = 10;

struct SCATT_FIT_DATA_Type {
  int32_t FIT_NPTS = 0;
  rt::FixedArray<float, rt::Dim<1, Max_Fit_Points>> FIT_S2;    // s_j^2
  rt::FixedArray<float, rt::Dim<1, Max_Fit_Points>> FIT_FVAL;  // f_j
  rt::FixedArray<float, rt::Dim<1, Fit_Params>> FIT_PARAMS;    // a1 b1 a2 b2 ... a5 b5

  void reset() { *this = SCATT_FIT_DATA_Type{}; }
  // The problem's initialisation clears the points but keeps FIT_PARAMS.
  void clear_points();
};
inline SCATT_FIT_DATA_Type SCATT_FIT_DATA;

// Sum of squared residuals of the model P over the current fit points
// (0 with no points).
void FIT_SUMSQ(const float* P, float& F);
// Gradient of FIT_SUMSQ; components beyond the min(n, 9) free parameters are 0.
void FIT_GRADIENT(const float* P, float* G);

// Davidon-Fletcher-Powell minimisation of FIT_SUMSQ over P (n = 10 values
// spaced by stride), exactly niter iterations with a cubic step each, no
// convergence test; the last point reached is returned. niter <= 0 leaves P
// alone. A degenerate step (zero slope, no real cubic root, zero update
// denominators) ends the iterations with P and H as they stand, so P stays
// finite. The inverse-Hessian update runs in parallel over its columns; its
// result does not depend on the number of threads.
void STEEP(float* P, int32_t niter, int32_t n, int32_t stride = 1);

// Coefficients of species `species` (1-30) of phase p from points 1..npts
// (1-60) of the phase's tabulated form factor: three STEEP iterations from
// the start vector 1, 2, ..., min(n, 9), then slots 1-9 of the species' data
// and slot 10 = a1 + a2 + a3 + a4 + c. An a2 of magnitude 1e-10 or less is
// written as -1e-6.
void FIT_SCATT_COEFF(int32_t species, int32_t npts, int32_t p);

}  // namespace brovenix
