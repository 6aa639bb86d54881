// Helpers shared by the eigen-solver routines: 1-based column-major views of
// the caller's arrays, the machine constant the module uses, and the iteration
// limit that the published routines fix at 30.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>
#include <string_view>
#include <vector>

namespace zorl::eispack_detail {

// Spacing of doubles at 1; the module uses this constant directly and never
// computes a machine epsilon at run time.
inline constexpr double Eps = 2.220446049250313e-16;  // 2^-52

// Iteration limit per eigenvalue (per singular value, or 30 n for the whole
// call in the complex QR and LR routines). The published value is 30; tests
// lower it to reach the non-convergence paths and restore it afterwards.
inline int32_t Iteration_Limit = 30;

[[noreturn]] inline void index_fault(std::string_view what, long i, long j) {
  std::fprintf(stderr, "eispack: index (%ld, %ld) outside %.*s\n", i, j,
               static_cast<int>(what.size()), what.data());
  std::abort();
}

// 1-based column-major view: M(i, j) is p[(i-1) + (j-1) ld]. Bounds are
// checked in sanitizer builds (rows 1..ld, columns 1..cols).
template <class T>
struct Mat {
  T* p;
  int32_t ld;
  int32_t cols;
  T& operator()(int32_t i, int32_t j) const {
#ifdef RT_BOUNDS_CHECK
    if (i < 1 || i > ld || j < 1 || j > cols) index_fault("matrix", i, j);
#endif
    return p[(i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ld];
  }
};

// 1-based vector view.
template <class T>
struct Vec {
  T* p;
  int32_t size;
  T& operator()(int32_t i) const {
#ifdef RT_BOUNDS_CHECK
    if (i < 1 || i > size) index_fault("vector", i, 0);
#endif
    return p[i - 1];
  }
};

// Multiply-adds given to each thread of a parallel loop of the module.
// Starting a team of threads costs from microseconds to milliseconds (far
// more on a loaded machine, where the team waits for its slowest thread),
// and the loops inside one reduction step run O(n) times per call, so a
// loop is shared only among as many threads as it has shares of this size
// (about a millisecond each): below two shares it runs on one thread, and
// a parallel loop is never slower than one thread. Tests lower it to run
// the parallel loops on small matrices and restore it afterwards.
inline double Parallel_Min_Work = 4194304.0;  // 2^22

// Threads for a loop of `iterations` passes of `inner` multiply-adds each:
// 1 (run serially) below two shares of Parallel_Min_Work, otherwise one per
// share, at most the processors free now (rt::Region_Team).
int loop_threads(double iterations, double inner);

inline bool is_true(int32_t logical) { return (logical & 1) != 0; }

// Fortran SIGN(a, b) as the module uses it: |a| with the sign of b, where a
// zero b (either sign) counts as positive.
inline double sign_of(double a, double b) { return b < 0.0 ? -std::fabs(a) : std::fabs(a); }

// Undoes the row exchanges of a balancing on the rows of its vectors:
// positions low-1 down to 1, then igh+1 up to n; scale(i) holds the row that
// was exchanged with i. swap_rows(i, k) exchanges rows i and k of the vectors.
// A record that is no row index is skipped (it would address outside the
// vectors).
template <class SwapRows>
void undo_balance_exchanges(int32_t n, int32_t low, int32_t igh, const Vec<const double>& scale,
                            const SwapRows& swap_rows) {
  for (int32_t ii = 1; ii <= n; ++ii) {
    int32_t i = ii;
    if (i >= low && i <= igh) continue;
    if (i < low) i = low - ii;
    const auto k = static_cast<int32_t>(scale(i));
    if (k == i || k < 1 || k > n) continue;
    swap_rows(i, k);
  }
}

// Applies the complex Householder reflection with vector u = (ortr, orti)
// in rows k0..k1 to the columns j0..j1 of z: g = (u^H z(., j)) / d and
// z(., j) += g u. d is minus half of u^H u. One parallel loop over the
// columns; each column's sums are formed by one thread.
void reflect_columns(int32_t k0, int32_t k1, const Vec<double>& ortr, const Vec<double>& orti,
                     double d, const Mat<double>& zr, const Mat<double>& zi, int32_t j0,
                     int32_t j1);

// Balancing of a real (count 1) or complex (count 2: real and imaginary
// parts) general matrix, shared by CBAL and BALANCE_MATRIX.
void balance_parts(int32_t n, const Mat<double>* parts, int32_t count, int32_t& low,
                   int32_t& igh, const Vec<double>& scale);

// Bisection helpers shared by BISECT, BISECT_BY_INDEX and
// BISECT_STURM_VECTORS (d, e, e2 of order n, 1-based).
//
// Takes the submatrix that starts at row p: q receives its last row (the
// first q with e2(q+1) = 0, or n), a non-positive eps1 is replaced by the
// default of this submatrix, and the eigenvalues of the submatrix in
// [lb, ub) are found by bisection into hi(m1..m2) (m1 > m2 when there are
// none); lo and hi are work vectors of n. With grouped the Gerschgorin
// bounds are d(q) -/+ (a + t), otherwise d(q) - a - t and a + t + d(q), as
// the two published routines evaluate them.
void submatrix_eigenvalues(int32_t n, const double* d, const double* e, const double* e2,
                           int32_t p, int32_t& q, double lb, double ub, double& eps1, bool grouped,
                           const Vec<double>& lo, const Vec<double>& hi, int32_t& m1, int32_t& m2);
// Finds the eigenvalues with indices m1..m2 of rows p..q that lie in
// [lb, ub) by bisection into hi(m1..m2); lo and hi are work vectors of n.
void bisect_submatrix(int32_t n, const double* d, const double* e, const double* e2, int32_t p,
                      int32_t q, int32_t m1, int32_t m2, double lb, double ub, double eps1,
                      const Vec<double>& lo, const Vec<double>& hi);
// Merges hi(m1..m2), ascending, into w(1..r) with the tag in ind; values
// already there stay in front of equal new ones. r grows by m2 - m1 + 1.
void merge_eigenvalues(const Vec<double>& w, const Vec<int32_t>& ind, int32_t& r, int32_t m1,
                       int32_t m2, const Vec<double>& hi, int32_t tag);

// Moves the shift rl + i il of eigenvalue k up by eps3 until no earlier
// selected eigenvalue lies within eps3 of it in both parts (inverse
// iteration needs distinct shifts for independent vectors).
template <class Selected>
double separate_shift(int32_t k, double rl, double il, double eps3, const Selected& selected,
                      const Vec<double>& wr, const Vec<const double>& wi) {
  for (bool moved = true; moved;) {
    moved = false;
    for (int32_t i = k - 1; i >= 1; --i) {
      if (selected(i) && std::fabs(wr(i) - rl) < eps3 && std::fabs(wi(i) - il) < eps3) {
        rl += eps3;
        moved = true;
        break;
      }
    }
  }
  return rl;
}

// Records a driver's failure in the module error state: flag true, message
// padded with blanks to 150 characters.
void record_failure(std::string_view message);

// Error code of a driver that refuses a matrix holding a NaN or an infinite
// element (before any work: such an element would spread through every
// result while the iterations still report success). No routine of the
// module returns a negative code otherwise.
inline constexpr int32_t Nonfinite_Input = -1;

// Row ranges of the part of an n x n matrix that a routine reads, column by
// column: the lower triangle, the strict lower triangle, the upper triangle,
// and every row 1..rows.
struct Lower_Rows {
  int32_t n;
  std::pair<int32_t, int32_t> operator()(int32_t j) const { return {j, n}; }
};
struct Strict_Lower_Rows {
  int32_t n;
  std::pair<int32_t, int32_t> operator()(int32_t j) const { return {j + 1, n}; }
};
struct Upper_Rows {
  std::pair<int32_t, int32_t> operator()(int32_t j) const { return {1, j}; }
};
struct All_Rows {
  int32_t rows;
  std::pair<int32_t, int32_t> operator()(int32_t) const { return {1, rows}; }
};

// Scans the elements (i, j), i in rows(j), of columns 1..cols of the
// column-major array p with leading dimension ld. Returns false at the first
// NaN or infinite element; otherwise true, and largest is raised to the
// largest modulus seen (it is not reset, so several parts can be scanned in
// turn).
template <class Rows>
bool scan_finite(const double* p, int64_t ld, int32_t cols, const Rows& rows, double& largest) {
  for (int32_t j = 1; j <= cols; ++j) {
    const auto [first, last] = rows(j);
    if (first > last) continue;  // nothing read here (p may even be null)
    const double* column = p + static_cast<std::ptrdiff_t>(j - 1) * ld;
    for (int32_t i = first; i <= last; ++i) {
      const double x = std::fabs(column[i - 1]);
      if (!(x <= std::numeric_limits<double>::max())) return false;
      if (x > largest) largest = x;
    }
  }
  return true;
}

// With finite false: ierr = Nonfinite_Input, the module error state set with
// message, and true returned (the driver returns at once).
bool refuse_nonfinite(bool finite, std::string_view message, int32_t& ierr);

// The range of the largest element of a symmetric or Hermitian matrix in
// which the reductions and QL iterations run without underflow or overflow.
// The rational QL iteration forms products of three matrix-sized factors and
// the square of Eps times the norm, so the range is far narrower than the
// doubles': 2^-300 .. 2^300 (about 5e-91 .. 2e90) keeps the cube and that
// square normal numbers with room for the growth of sums over the rows.
inline constexpr double Safe_Range_Min = 0x1p-300;
inline constexpr double Safe_Range_Max = 0x1p+300;

// Factor by which such a matrix whose largest element has modulus `largest`
// is multiplied before its reduction, as LAPACK's drivers scale by the
// matrix norm: 1 inside the safe range (and for the zero matrix), otherwise
// the power of two that brings the largest element into [1/2, 1), so the
// scaling itself is exact. The eigenvalues of the scaled matrix are divided
// by the factor; the eigenvectors are the same.
double safe_range_factor(double largest);

// The count values at p multiplied by factor.
std::vector<double> scaled_copy(const double* p, size_t count, double factor);
// w(1..n) divided by factor: the eigenvalues of the matrix before scaling.
void unscale(int32_t n, double* w, double factor);

// Runs steps(matrix) on the count values at p when factor is 1; otherwise on
// a copy of them scaled by factor, and divides the n eigenvalues w after it
// (p keeps its values).
template <class Steps>
void solve_scaled(double* p, size_t count, double factor, int32_t n, double* w,
                  const Steps& steps) {
  if (factor == 1.0) {
    steps(p);
    return;
  }
  std::vector<double> copy = scaled_copy(p, count, factor);
  steps(copy.data());
  unscale(n, w, factor);
}

}  // namespace zorl::eispack_detail
