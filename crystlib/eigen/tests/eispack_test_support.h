// Shared by the eigen-solver tests: the LAPACK reference routines, random
// test matrices and the residual and orthogonality measures.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"

extern "C" {
// Fortran calling convention: each argument goes by address, scalars included, so the wrappers
// below keep locals such as one, lwork and info just to have something to point at. Matrices are
// column-major.
void zgeev_(const char* jobvl, const char* jobvr, const int* n, std::complex<double>* a,
            const int* lda, std::complex<double>* w, std::complex<double>* vl, const int* ldvl,
            std::complex<double>* vr, const int* ldvr, std::complex<double>* work,
            const int* lwork, double* rwork, int* info);
void zheev_(const char* jobz, const char* uplo, const int* n, std::complex<double>* a,
            const int* lda, double* w, std::complex<double>* work, const int* lwork,
            double* rwork, int* info);
void dstev_(const char* jobz, const int* n, double* d, double* e, double* z, const int* ldz,
            double* work, int* info);
void dsbev_(const char* jobz, const char* uplo, const int* n, const int* kd, double* ab,
            const int* ldab, double* w, double* z, const int* ldz, double* work, int* info);
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
            double* work, const int* lwork, int* info);
void dggev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* b, const int* ldb, double* alphar, double* alphai, double* beta, double* vl,
            const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork,
            int* info);
void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a,
            const int* lda, double* b, const int* ldb, double* w, double* work, const int* lwork,
            int* info);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
            double* w, double* work, const int* lwork, int* info);
}

namespace eispack_test {

using cplx = std::complex<double>;

inline constexpr int Sizes[] = {1, 2, 5, 50, 300};

// A message as the module stores it: blank-padded to 150 characters.
inline std::string rt_padded(const std::string& text) {
  // The text must not exceed 150 characters: the subtraction is unsigned and would wrap to a huge
  // count. A 3-character text gets 147 blanks.
  return text + std::string(150 - text.size(), ' ');
}

// Lowers the iteration limit for one test and restores it afterwards.
struct Limit_Guard {
  // The member initialiser runs before the constructor body, so this holds the old limit before
  // the body overwrites it. Nested guards unwind correctly because they are destroyed in reverse
  // order.
  int32_t saved = zorl::eispack_detail::Iteration_Limit;
  explicit Limit_Guard(int32_t limit) { zorl::eispack_detail::Iteration_Limit = limit; }
  ~Limit_Guard() { zorl::eispack_detail::Iteration_Limit = saved; }
};

// Runs every parallel loop of the module in parallel, whatever its size,
// for one test, and restores the threshold afterwards.
struct Parallel_Everywhere {
  // Captured before the constructor body sets the threshold to zero. The threshold is global, so
  // the object has to stay alive for as long as the calls under test run.
  double saved = zorl::eispack_detail::Parallel_Min_Work;
  Parallel_Everywhere() { zorl::eispack_detail::Parallel_Min_Work = 0.0; }
  ~Parallel_Everywhere() { zorl::eispack_detail::Parallel_Min_Work = saved; }
};

// Draws advance the caller's generator, so adding, removing or reordering calls in a test changes
// every matrix drawn after that point, even with the same seed.
inline std::vector<double> random_vector(std::mt19937_64& rng, size_t count) {
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> v(count);
  for (auto& x : v) x = g(rng);
  return v;
}

// Column-major complex matrix as two real arrays.
struct Complex_Matrix {
  int n;
  std::vector<double> re, im;
  // The cast to size_t comes before the multiplication, so n * n is not computed in int. Both
  // arrays start at zero, which lets tests fill in only the nonzero entries.
  explicit Complex_Matrix(int n_) : n(n_), re(size_t(n_) * n_), im(size_t(n_) * n_) {}
  // Indices are 1-based, as in the Fortran formulas: with n = 4, element (2, 3) is at offset 1 + 2
  // * 4 = 9.
  double& r(int i, int j) { return re[size_t(i - 1) + size_t(j - 1) * n]; }
  double& i(int i_, int j) { return im[size_t(i_ - 1) + size_t(j - 1) * n]; }
  // Returns a value assembled from both arrays, so writes have to go through r and i.
  cplx at(int i_, int j) const { return {re[size_t(i_ - 1) + size_t(j - 1) * n], im[size_t(i_ - 1) + size_t(j - 1) * n]}; }
  // Largest column sum of moduli: an entry 3 + 4i adds 5, not 7. An order of zero gives 0.
  double norm1() const {
    double best = 0.0;
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int i_ = 1; i_ <= n; ++i_) s += std::abs(at(i_, j));
      best = std::max(best, s);
    }
    return best;
  }
};

inline Complex_Matrix random_complex(std::mt19937_64& rng, int n) {
  Complex_Matrix a(n);
  a.re = random_vector(rng, a.re.size());
  a.im = random_vector(rng, a.im.size());
  return a;
}

inline Complex_Matrix random_hermitian(std::mt19937_64& rng, int n) {
  Complex_Matrix a = random_complex(rng, n);
  // The lower triangle is kept and mirrored: a(3,1) = 1 + 2i makes a(1,3) = 1 - 2i. The diagonal
  // has to be real for the matrix to be Hermitian.
  for (int j = 1; j <= n; ++j) {
    a.i(j, j) = 0.0;
    for (int i = j + 1; i <= n; ++i) {
      a.r(j, i) = a.r(i, j);
      a.i(j, i) = -a.i(i, j);
    }
  }
  return a;
}

// Eigenvalues from LAPACK zgeev.
inline std::vector<cplx> lapack_complex_eigenvalues(const Complex_Matrix& a) {
  // zgeev needs a workspace of at least 2n complex elements, so 4n + 8 is enough at every order.
  int n = a.n, info = 0, one = 1, lwork = 4 * n + 8;
  std::vector<cplx> m(size_t(n) * n), w(n), work(lwork), dummy(1);
  std::vector<double> rwork(2 * n + 2);
  // zgeev overwrites its input and wants interleaved complex storage, so the two real arrays are
  // merged into a scratch matrix.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) m[size_t(i - 1) + size_t(j - 1) * n] = a.at(i, j);
  // With "N" for both sides no vectors are computed and dummy is not referenced, but the leading
  // dimensions must still be at least 1.
  zgeev_("N", "N", &n, m.data(), &n, w.data(), dummy.data(), &one, dummy.data(), &one,
         work.data(), &lwork, rwork.data(), &info);
  return w;
}

// Largest distance between the two eigenvalue lists, matched greedily.
inline double eigenvalue_distance(std::vector<cplx> ours, const std::vector<cplx>& ref) {
  double worst = 0.0;
  // Each reference value takes the nearest of our values still left, so ours needs at least as
  // many entries as ref.
  for (const cplx& x : ref) {
    size_t best = 0;
    for (size_t k = 1; k < ours.size(); ++k)
      if (std::abs(ours[k] - x) < std::abs(ours[best] - x)) best = k;
    worst = std::max(worst, std::abs(ours[best] - x));
    // Removing the match makes multiplicity count: ours {1, 1.1} against ref {1, 1} gives 0.1,
    // whereas without the removal both would match 1 and give 0.
    ours.erase(ours.begin() + long(best));
  }
  return worst;
}

// max over columns of ||A z - w z|| / (||A||_1 ||z||).
inline double complex_residual(const Complex_Matrix& a, const std::vector<double>& wr,
                               const std::vector<double>& wi, const std::vector<double>& zr,
                               const std::vector<double>& zi, int columns) {
  const int n = a.n;
  // The floor keeps the division below defined for a zero matrix.
  const double anorm = std::max(a.norm1(), 1e-300);
  double worst = 0.0;
  for (int j = 1; j <= columns; ++j) {
    double rnorm = 0.0, znorm = 0.0;
    const cplx w{wr[j - 1], wi[j - 1]};
    for (int i = 1; i <= n; ++i) {
      cplx s = 0.0;
      for (int k = 1; k <= n; ++k)
        s += a.at(i, k) * cplx(zr[size_t(k - 1) + size_t(j - 1) * n], zi[size_t(k - 1) + size_t(j - 1) * n]);
      const cplx zij{zr[size_t(i - 1) + size_t(j - 1) * n], zi[size_t(i - 1) + size_t(j - 1) * n]};
      // std::norm is the squared modulus (25 for 3 + 4i), hence the square roots when the column
      // is finished.
      rnorm += std::norm(s - w * zij);
      znorm += std::norm(zij);
    }
    // Otherwise 0/0 would give NaN, which std::max drops in favour of the old worst. INFINITY
    // fails every EXPECT_LT, even one whose bound is itself INFINITY.
    if (znorm == 0.0) return INFINITY;  // no vector at all
    worst = std::max(worst, std::sqrt(rnorm) / (anorm * std::sqrt(znorm)));
  }
  return worst;
}

// max |Z^H Z - I| for n columns of a complex matrix.
inline double complex_orthogonality(int n, const std::vector<double>& zr,
                                    const std::vector<double>& zi) {
  double worst = 0.0;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      // The first factor must be conjugated: for the unit vector (1, i)/sqrt(2) the plain product
      // sums to 0 instead of 1.
      cplx s = 0.0;
      for (int k = 0; k < n; ++k)
        s += std::conj(cplx(zr[k + size_t(a) * n], zi[k + size_t(a) * n])) *
             cplx(zr[k + size_t(b) * n], zi[k + size_t(b) * n]);
      worst = std::max(worst, std::abs(s - (a == b ? 1.0 : 0.0)));
    }
  return worst;
}

// max |Z^T Z - I| for the first cols columns of a real n-row matrix.
inline double real_orthogonality(int n, int cols, const std::vector<double>& z) {
  double worst = 0.0;
  for (int a = 0; a < cols; ++a)
    for (int b = 0; b < cols; ++b) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += z[k + size_t(a) * n] * z[k + size_t(b) * n];
      // Equal indices test for unit length, different ones for orthogonality. A column too long by
      // a factor 1 + t shows up as about 2t.
      worst = std::max(worst, std::fabs(s - (a == b ? 1.0 : 0.0)));
    }
  return worst;
}

// Eigenvalues of the symmetric tridiagonal matrix (d, e(2..n)) from LAPACK.
inline std::vector<double> lapack_tridiagonal_eigenvalues(std::vector<double> d,
                                                          const std::vector<double>& e) {
  int n = int(d.size()), info = 0, one = 1;
  // At least one element, so that order 1 still passes a real array. Without vectors dstev does
  // not reference work or z.
  std::vector<double> off(std::max(n - 1, 1)), work(1), z(1);
  // Here e(1) is unused and the subdiagonal starts at e(2), while LAPACK starts at the first
  // element: {x, a, b} becomes {a, b}.
  for (int i = 1; i < n; ++i) off[i - 1] = e[i];
  dstev_("N", &n, d.data(), off.data(), z.data(), &one, work.data(), &info);
  // dstev has replaced the by-value copy of the diagonal with the eigenvalues in ascending order.
  return d;
}

// Column-major real matrix.
struct Real_Matrix {
  int rows, cols;
  std::vector<double> v;
  Real_Matrix(int r, int c) : rows(r), cols(c), v(size_t(r) * c, 0.0) {}
  // The column stride is rows, not cols: in a 3 x 2 matrix, element (1, 2) is at offset 3.
  double& operator()(int i, int j) { return v[size_t(i - 1) + size_t(j - 1) * rows]; }
  double operator()(int i, int j) const { return v[size_t(i - 1) + size_t(j - 1) * rows]; }
  double norm1() const {
    double best = 0.0;
    for (int j = 1; j <= cols; ++j) {
      double s = 0.0;
      for (int i = 1; i <= rows; ++i) s += std::fabs((*this)(i, j));
      best = std::max(best, s);
    }
    return best;
  }
};

inline Real_Matrix random_real(std::mt19937_64& rng, int rows, int cols) {
  Real_Matrix a(rows, cols);
  a.v = random_vector(rng, a.v.size());
  return a;
}

inline Real_Matrix random_symmetric(std::mt19937_64& rng, int n) {
  Real_Matrix a = random_real(rng, n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = j + 1; i <= n; ++i) a(j, i) = a(i, j);
  return a;
}

// Eigenvalues of a real general matrix from LAPACK dgeev.
inline std::vector<cplx> lapack_real_eigenvalues(const Real_Matrix& a) {
  // dgeev needs at least 3n elements of workspace when no vectors are wanted.
  int n = a.rows, info = 0, one = 1, lwork = 8 * n + 16;
  std::vector<double> m = a.v, wr(n), wi(n), work(lwork), dummy(1);
  dgeev_("N", "N", &n, m.data(), &n, wr.data(), wi.data(), dummy.data(), &one, dummy.data(), &one,
         work.data(), &lwork, &info);
  std::vector<cplx> w(n);
  // dgeev places conjugate pairs next to each other, the one with positive imaginary part first.
  for (int k = 0; k < n; ++k) w[k] = {wr[k], wi[k]};
  return w;
}

// Residual of the real eigenvector layout (a complex pair j, j+1 with
// wi(j) > 0 holds real and imaginary part in columns j and j+1):
// max ||A v - lambda v|| / (||A||_1 ||v||).
inline double real_pair_residual(const Real_Matrix& a, const std::vector<double>& wr,
                                 const std::vector<double>& wi, const std::vector<double>& z) {
  const int n = a.rows;
  const double anorm = std::max(a.norm1(), 1e-300);
  double worst = 0.0;
  for (int j = 1; j <= n; ++j) {
    std::vector<cplx> v(n);
    cplx lambda{wr[j - 1], wi[j - 1]};
    // The comparison is exact: any nonzero wi, however small, selects the pair layout and makes
    // the neighbouring column part of the vector.
    if (wi[j - 1] == 0.0) {
      for (int i = 0; i < n; ++i) v[i] = z[i + size_t(j - 1) * n];
    } else if (wi[j - 1] > 0.0) {
      for (int i = 0; i < n; ++i) v[i] = {z[i + size_t(j - 1) * n], z[i + size_t(j) * n]};
    } else {
      // Second of a pair: the conjugate of the vector for j - 1. For j = 3 it is column 2 minus i
      // times column 3. This relies on the partner with positive wi standing directly before it,
      // so j is at least 2 here.
      for (int i = 0; i < n; ++i) v[i] = {z[i + size_t(j - 2) * n], -z[i + size_t(j - 1) * n]};
    }
    double rn = 0.0, vn = 0.0;
    for (int i = 1; i <= n; ++i) {
      cplx s = 0.0;
      for (int k = 1; k <= n; ++k) s += a(i, k) * v[k - 1];
      rn += std::norm(s - lambda * v[i - 1]);
      vn += std::norm(v[i - 1]);
    }
    // A zero vector would satisfy A v = lambda v trivially, so it is reported as a failure rather
    // than divided by.
    if (vn == 0.0) return INFINITY;
    worst = std::max(worst, std::sqrt(rn) / (anorm * std::sqrt(vn)));
  }
  return worst;
}

}  // namespace eispack_test
