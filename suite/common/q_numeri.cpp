// Linear systems and polynomial normal equations.
#include "suite/common/q_numeri.h"

#include <algorithm>
#include <cmath>

namespace morvelan {

// Solves dense linear systems in place and sets up and evaluates polynomial fits. GaussJordan
// turns a matrix into its inverse while carrying m right-hand columns along; SolveInverse and
// InvertMatrix run it with the static work tables. SolveGauss and SolveLinearSystem instead
// triangulate with ForwardEliminate, then find the unknowns from the last row up. PolyNormalEq
// fills the layout they take: coefficients in columns 1..n, right-hand side in n + 1. Indices
// start at 1, and the status is set to 1 first, so an early return reports failure.
void GaussJordan(TSqMatrix& A, TAugMatrix& B, int n, uint8_t& flag, int m) {
  flag = 1;
  if (n > MaxUnknowns || m > MaxUnknowns + 1 || n < 0 || m < 0) return;
  int ipiv[MaxUnknowns + 1] = {}, indxr[MaxUnknowns + 1] = {}, indxc[MaxUnknowns + 1] = {};
  for (int i = 1; i <= n; ++i) {
    double big = 0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          if (std::fabs(A(j, k)) >= big) {  // a later element wins a tie
            big = std::fabs(A(j, k));
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          return;  // a column used twice
        }
      }
    }
    // No element compared as >= 0, which happens when the remaining ones are NaN. An all-zero
    // remainder does pick a pivot and stops at the zero test below.
    if (icol == 0) return;
    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(A(irow, l), A(icol, l));
      for (int l = 1; l <= m; ++l) std::swap(B(irow, l), B(icol, l));
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (A(icol, icol) == 0) return;
    double pivinv = 1 / A(icol, icol);
    // The pivot column's place is reused for the inverse: with A = 4 and B = 8, A becomes 1 * 0.25
    // = 0.25 and B becomes 2.
    A(icol, icol) = 1;
    for (int l = 1; l <= n; ++l) A(icol, l) *= pivinv;
    for (int l = 1; l <= m; ++l) B(icol, l) *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      double dum = A(ll, icol);
      A(ll, icol) = 0;
      for (int l = 1; l <= n; ++l) A(ll, l) -= A(icol, l) * dum;
      for (int l = 1; l <= m; ++l) B(ll, l) -= B(icol, l) * dum;
    }
  }
  // Row swaps in A are column swaps in its inverse, so they are undone last to first. B needs none
  // of this: its row icol already belongs to unknown icol.
  for (int l = n; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(A(k, indxr[l]), A(k, indxc[l]));
  flag = 0;
}

namespace {
// Work tables of the solvers: static, so nothing is allocated while solving.
TSqMatrix workSquare;
// Both tables are shared between calls, so two solves must not overlap.
TAugMatrix workAug;
}  // namespace

// The left block of aug goes in as right-hand sides too and is reduced to the identity, then
// overwritten with the inverse; column n + 1 becomes the solution. On failure x keeps its old
// values and aug is left partly reduced.
void SolveInverse(TAugMatrix& aug, TVector& x, int n, uint8_t& flag) {
  flag = 1;
  if (n > MaxUnknowns || n < 0) return;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) workSquare(i, j) = aug(i, j);
  GaussJordan(workSquare, aug, n, flag, n + 1);
  if (flag != 0) return;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) aug(i, j) = workSquare(i, j);
    x(i) = aug(i, n + 1);
  }
}

void InvertMatrix(TSqMatrix& A, int n, uint8_t& flag) {
  flag = 1;
  if (n > MaxUnknowns || n < 0) return;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) workAug(i, j) = A(i, j);
  GaussJordan(A, workAug, n, flag, n);
}

void ForwardEliminate(TAugMatrix& aug, int n, int columns, long double& det, uint8_t& flag) {
  flag = 1;
  det = 0;
  if (n > MaxUnknowns || columns > MaxUnknowns + 1 || n < 1) return;
  for (int i = 1; i <= n - 1; ++i) {
    if (PartialPivoting) {
      int best = i;
      for (int r = i + 1; r <= n; ++r)
        if (std::fabs(aug(r, i)) > std::fabs(aug(best, i))) best = r;
      if (best != i)
        for (int c = 1; c <= columns; ++c) std::swap(aug(i, c), aug(best, c));
    }
    if (aug(i, i) == 0) return;
    for (int r = i + 1; r <= n; ++r) {
      double f = aug(r, i) / aug(i, i);
      if (f != 0)
        for (int c = 1; c <= columns; ++c) aug(r, c) -= f * aug(i, c);
    }
  }
  // The loop stops at row n - 1, so the last pivot is tested here.
  if (aug(n, n) == 0) return;
  flag = 0;
  long double d = 1;
  for (int i = 1; i <= n; ++i) d *= aug(i, i);
  det = d;
}

namespace {
// Back substitution over the reduced system (right-hand side in column n+1).
// A pivot of at most 1e-50 in magnitude cannot be divided by: its unknown
// takes `tinyPivotValue` and, when flags are kept, its flag.
void BackSubstitute(const TAugMatrix& aug, TVector& x, int n, double tinyPivotValue, TFlagVector* flags) {
  for (int i = n; i >= 1; --i) {
    // ForwardEliminate refuses exact zeros only, so a tiny pivot such as 1e-60 arrives here with a
    // success status.
    if (std::fabs(aug(i, i)) <= 1e-50) {
      x(i) = tinyPivotValue;
      if (flags) (*flags)(i) = 1;
      continue;
    }
    double s = aug(i, n + 1);
    for (int k = i + 1; k <= n; ++k) s -= aug(i, k) * x(k);
    x(i) = s / aug(i, i);
  }
}
}  // namespace

// An unknown with a tiny pivot comes out as 1, and the status stays 0.
void SolveGauss(TAugMatrix& aug, TVector& x, int n, long double& det, uint8_t& flag) {
  for (double& v : x.v) v = 0;
  flag = 1;
  if (n > MaxUnknowns) return;
  ForwardEliminate(aug, n, n + 1, det, flag);
  if (flag != 0) return;
  BackSubstitute(aug, x, n, 1.0, nullptr);
}

// Passing n columns leaves column n + 1 untouched.
double GaussDeterminant(TAugMatrix& aug, int n, uint8_t& flag) {
  long double det = 0;
  ForwardEliminate(aug, n, n, det, flag);
  return flag == 0 ? static_cast<double>(det) : 0.0;
}

// A status of 0 is not enough to accept x: an unknown with a tiny pivot is 0 and has its flag set.
void SolveLinearSystem(TAugMatrix& aug, TVector& x, int n, TFlagVector& flags, uint8_t& failed) {
  for (double& v : x.v) v = 0;
  for (uint8_t& f : flags.v) f = 0;
  failed = 1;
  if (n > MaxUnknowns || n < 1) return;
  long double det = 0;
  ForwardEliminate(aug, n, n + 1, det, failed);
  if (failed != 0) return;
  BackSubstitute(aug, x, n, 0.0, &flags);
}

// Horner's scheme with c[1] as the constant: c[1] = 2, c[2] = 3, x = 4 gives 3, then 3 * 4 + 2 =
// 14.
double PolyValue(const double* c, int n, double x) {
  double r = 0;
  for (int i = n; i >= 1; --i) r = r * x + c[i];
  return r;
}

void PolyNormalEq(TAugMatrix& aug, int m, const double* x, const double* y, const double* w, int first, int last) {
  if (m > MaxUnknowns || m < 1) return;
  // S(k) = sum w x^(k-2), k = 2..2m; R(r) = sum w y x^(r-1)
  double S[2 * MaxUnknowns + 1] = {}, R[MaxUnknowns + 1] = {};
  for (int p = first; p <= last; ++p) {
    double t = w[p];  // the work value starts as the weight
    // One point x = 3, y = 5, w = 1 with m = 2 gives S[2..4] = 1, 3, 9 and R[1..2] = 5, 15.
    for (int k = 2; k <= 2 * m; ++k) {
      S[k] += t;
      if (k - 1 <= m) R[k - 1] += t * y[p];
      t *= x[p];
    }
  }
  for (int r = 1; r <= m; ++r) {
    for (int c = 1; c <= m; ++c) aug(r, c) = S[r + c];
    aug(r, m + 1) = R[r];
  }
}

}  // namespace morvelan
