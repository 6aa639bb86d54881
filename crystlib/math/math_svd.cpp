// Singular value decomposition by Householder bidiagonalisation and the
// implicit-shift QR iteration of Golub and Reinsch, in double and in single
// precision; the numerical rank from it, and the linear-dependence tests
// that rest on that rank.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Factors a matrix into left vectors, singular values and right vectors, and builds rank and
// linear-dependence answers on that. One template, svd, works in place for both precisions: it
// reduces a to bidiagonal form, accumulates the right and then the left transformations, and
// iterates until the off-diagonal vanishes. rank runs svd on a copy and counts the values above a
// tolerance. The dependence tests place the vector beside the matrix rows or columns in a
// zero-padded square and compare its rank with the number of vectors. Failures travel through the
// shared Math_Error_State, which each svd call and each dependence test clears on entry.
template <class Real>
struct svd_traits;
template <>
struct svd_traits<double> {
  // Serves as a floor below which a scale or divisor counts as zero. It is not the rounding unit:
  // convergence is judged by negligible, relative to the size of the matrix.
  static constexpr double eps = 2.2250738585072014e-308;  // 2^-1022
  static constexpr const char* name = "SVDcmp_dp";
};
template <>
struct svd_traits<float> {
  static constexpr float eps = 1.1754943508222875e-38f;  // 2^-126
  static constexpr const char* name = "SVDcmp_sp";
};

constexpr int32_t max_passes = 500;

// The larger magnitude is factored out, so squaring cannot overflow while the result itself is
// representable. For 3 and 4, r = 0.75 and the result is 4 * sqrt(1.5625) = 5.
template <class Real>
Real hypotenuse(Real p, Real q) {
  const Real ap = std::fabs(p), aq = std::fabs(q);
  if (ap > aq) {
    const Real r = aq / ap;
    return ap * std::sqrt(Real(1) + r * r);
  }
  // Here aq is the larger of the two, so this catches both being zero before the division 0/0.
  if (aq < svd_traits<Real>::eps) return Real(0);
  const Real r = ap / aq;
  return aq * std::sqrt(Real(1) + r * r);
}

// Magnitude of x with the sign of f; a zero f counts as positive, so the result never collapses to
// zero because of f.
template <class Real>
Real sign_of(Real x, Real f) {
  return f >= Real(0) ? std::fabs(x) : -std::fabs(x);
}

// |x| + N rounded to the working precision equals N.
template <class Real>
bool negligible(Real x, Real anorm) {
  // volatile forces the sum to be stored as Real. Kept in a wider register, it could retain the
  // low bits of x and the test would fail for values that no longer matter.
  volatile Real s = std::fabs(x) + anorm;
  return s == anorm;
}

// Rotation of columns j and i of m over rows 1..rows with c and s.
template <class Real>
void rotate_columns(Matrix_View<Real> m, int32_t rows, int32_t j, int32_t i, Real c, Real s) {
  // Both old values are read before either is written, since each new value needs both.
  for (int32_t r = 1; r <= rows; ++r) {
    const Real y = m(r, j), z = m(r, i);
    m(r, j) = y * c + z * s;
    m(r, i) = -y * s + z * c;
  }
}

// On success a holds the left vectors, w the singular values, unsorted, and v the right vectors
// themselves, not their transpose. A refused shape leaves all three untouched.
template <class Real>
void svd(Matrix_View<Real> a, Vector_View<Real> w, Matrix_View<Real> v) {
  using T = svd_traits<Real>;
  const Real eps = T::eps;
  Reset_Math_Error();
  const int32_t m = a.rows(), n = a.cols();
  if (v.rows() != n || v.cols() != n || w.size() != n) {
    Math_Error_State.set(std::string(" => Physical dimensions of arguments in ") + T::name + " are not compatible ");
    return;
  }
  // One extra element lets these use the same 1-based indices as the views; element 0 is unused.
  // e[i] is the off-diagonal element between columns i - 1 and i, so e[1] is 0.
  std::vector<Real> e(static_cast<size_t>(n) + 1), tn(static_cast<size_t>(n) + 1), tm(static_cast<size_t>(m) + 1);
  Real g = 0, scale = 0, anorm = 0;
  int32_t l = 1;

  // Phase 1: Householder reduction to upper bidiagonal form.
  for (int32_t i = 1; i <= n; ++i) {
    l = i + 1;
    e[i] = scale * g;
    g = 0;
    scale = 0;
    if (i <= m) {
      for (int32_t k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      // Dividing by the column's absolute sum keeps the squares in range. A zero column is
      // skipped, leaving g = 0 and hence w(i) = 0.
      if (std::fabs(scale) > eps) {
        Real s = 0;
        for (int32_t k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        const Real f = a(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. A column
        // (3, 4) has scale 7, s = 25/49 and g = -5/7, which gives w(i) = -5; phase 4 makes it
        // positive.
        g = -sign_of(std::sqrt(s), f);
        const Real h = f * g - s;
        a(i, i) = f - g;
        for (int32_t j = l; j <= n; ++j) {
          Real sum = 0;
          for (int32_t k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
          tn[j] = sum / h;
        }
        for (int32_t j = l; j <= n; ++j)
          for (int32_t k = i; k <= m; ++k) a(k, j) += a(k, i) * tn[j];
        // The reflection vector stays in column i, at its original scale, until phase 3 rebuilds
        // the left vectors from it.
        for (int32_t k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = 0;
    scale = 0;
    if (i <= m && i != n) {
      for (int32_t k = l; k <= n; ++k) scale += std::fabs(a(i, k));
      if (std::fabs(scale) > eps) {
        Real s = 0;
        for (int32_t k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const Real f = a(i, l);
        g = -sign_of(std::sqrt(s), f);
        const Real h = f * g - s;
        a(i, l) = f - g;
        // The part of e from l on is scratch space here. Each element receives its real value when
        // the outer loop reaches its index.
        for (int32_t k = l; k <= n; ++k) e[k] = a(i, k) / h;
        for (int32_t j = l; j <= m; ++j) {
          Real sum = 0;
          for (int32_t k = l; k <= n; ++k) sum += a(j, k) * a(i, k);
          tm[j] = sum;
        }
        for (int32_t j = l; j <= m; ++j)
          for (int32_t k = l; k <= n; ++k) a(j, k) += tm[j] * e[k];
        for (int32_t k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
  }
  // The largest |w| + |e| is the yardstick for every negligible test in phase 4.
  for (int32_t i = 1; i <= n; ++i) anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(e[i]));

  // Phase 2: right-hand transformations into v.
  for (int32_t i = n; i >= 1; --i) {
    // Going backwards, g and l still hold e[i + 1] and i + 1 from the previous turn. The last
    // column has no row reflection and starts as a unit vector.
    if (i < n) {
      if (std::fabs(g) > eps) {
        // Two divisions replace one by the product a(i, l) * g, which could underflow.
        for (int32_t j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int32_t j = l; j <= n; ++j) {
          Real sum = 0;
          for (int32_t k = l; k <= n; ++k) sum += a(i, k) * v(k, j);
          tn[j] = sum;
        }
        for (int32_t j = l; j <= n; ++j)
          for (int32_t k = l; k <= n; ++k) v(k, j) += v(k, i) * tn[j];
      }
      for (int32_t j = l; j <= n; ++j) {
        v(i, j) = 0;
        v(j, i) = 0;
      }
    }
    v(i, i) = 1;
    g = e[i];
    l = i;
  }

  // Phase 3: left-hand transformations into a.
  for (int32_t i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    // The row reflection stored here was consumed by phase 2, so phase 3 must not run before it.
    for (int32_t j = l; j <= n; ++j) a(i, j) = 0;
    if (std::fabs(g) > eps) {
      g = Real(1) / g;
      for (int32_t j = l; j <= n; ++j) {
        Real sum = 0;
        for (int32_t k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
        tn[j] = (sum / a(i, i)) * g;
      }
      for (int32_t j = l; j <= n; ++j)
        for (int32_t k = i; k <= m; ++k) a(k, j) += a(k, i) * tn[j];
      for (int32_t k = i; k <= m; ++k) a(k, i) *= g;
    } else {
      // A zero diagonal element has no usable reflection; the column becomes a unit column once 1
      // is added below.
      for (int32_t k = i; k <= m; ++k) a(k, i) = 0;
    }
    a(i, i) += Real(1);
  }

  // Phase 4: diagonalisation of the bidiagonal form.
  for (int32_t k = n; k >= 1; --k) {
    for (int32_t pass = 1;; ++pass) {
      l = 1;
      bool cancel = false;
      // Looks upwards from k for a place where the block splits. A negligible e[ll] separates it
      // directly; a negligible w(ll - 1) first needs e[ll] rotated away. If neither is found, l
      // stays 1.
      for (int32_t ll = k; ll >= 2; --ll) {
        if (negligible(e[ll], anorm)) {
          l = ll;
          break;
        }
        if (negligible(w(ll - 1), anorm)) {
          l = ll;
          cancel = true;
          break;
        }
      }
      if (cancel) {
        Real c = 0, s = 1;
        // The first turn has c = 0 and s = 1, so e[l] becomes 0 and its old value moves on as f.
        // Each rotation folds f into w(i) and pushes a remainder to the next column, until it is
        // negligible.
        for (int32_t i = l; i <= k; ++i) {
          const Real f = s * e[i];
          e[i] = c * e[i];
          if (negligible(f, anorm)) break;
          g = w(i);
          Real h = hypotenuse(f, g);
          w(i) = h;
          h = Real(1) / h;
          c = g * h;
          s = -f * h;
          rotate_columns(a, m, l - 1, i, c, s);
        }
      }
      Real z = w(k);
      if (l == k) {
        // Negating column k of v along with w(k) keeps the product unchanged while making the
        // singular value non-negative.
        if (z < Real(0)) {
          w(k) = -z;
          for (int32_t j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }
      // Tested after the convergence check, so a value gets at most 499 sweeps. On failure a, w
      // and v are left partly transformed, and callers must look at Math_Error_State.
      if (pass == max_passes) {
        Math_Error_State.set(std::string(" => ") + T::name + ": convergence not reached ! ");
        return;
      }
      Real x = w(l), y = w(k - 1);
      g = e[k - 1];
      Real h = e[k];
      // The shift comes from the bottom two rows of the block. A negligible e[k] or w(k - 1) makes
      // l equal to k in the scan and leaves the loop above, so the divisions by h and y come only
      // after that test.
      Real f = ((y - z) * (y + z) + (g - h) * (g + h)) / (Real(2) * h * y);
      g = hypotenuse(f, Real(1));
      f = ((x - z) * (x + z) + h * ((y / (f + sign_of(g, f))) - h)) / x;
      Real c = 1, s = 1;
      // One sweep chases the unwanted element down the block: a rotation from the right goes into
      // v, then one from the left into a. Both must use the same c and s as the bidiagonal
      // elements, or the factors no longer multiply back to the matrix.
      for (int32_t j = l; j <= k - 1; ++j) {
        const int32_t i = j + 1;
        g = e[i];
        y = w(i);
        h = s * g;
        g = c * g;
        z = hypotenuse(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        rotate_columns(v, n, j, i, c, s);
        z = hypotenuse(f, h);
        w(j) = z;
        // If z is practically zero any rotation will do, so c and s keep the values from the
        // right-hand rotation.
        if (std::fabs(z) > eps) {
          z = Real(1) / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        rotate_columns(a, m, j, i, c, s);
      }
      // The sweep wrote to e[l] on its first turn, but that element lies outside the block and
      // must be zero.
      e[l] = 0;
      e[k] = f;
      w(k) = x;
    }
  }
}

// Works on a copy because svd overwrites its input. The tolerance is absolute, so scaling the
// matrix can change the rank: values 5 and 1.0E-9 with tol 1.0E-6 give 1.
template <class Real>
void rank(Matrix_View<const Real> a, Real tol, int32_t& r) {
  const int32_t m = a.rows(), n = a.cols();
  std::vector<Real> work(static_cast<size_t>(m) * static_cast<size_t>(n)), w(static_cast<size_t>(n)),
      v(static_cast<size_t>(n) * static_cast<size_t>(n));
  const auto av = Matrix_View<Real>::column_major(work.data(), m, n);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= m; ++i) av(i, j) = a(i, j);
  svd<Real>(av, Vector_View<Real>(w.data(), n), Matrix_View<Real>::column_major(v.data(), n, n));
  r = 0;
  // A failed decomposition leaves r = 0, as a zero matrix does; only the error state tells them
  // apart.
  if (Math_Error_State.error) return;
  for (Real x : w)
    if (x > tol) ++r;
}

// ---- Linear dependence --------------------------------------------------------------

// Steps shared by the three members: reset, size and orientation checks.
// Returns 0 on a refusal, 1 for the row test, 2 for the column test.
int32_t dependence_setup(const char* member, int32_t a_size, int32_t na, int32_t b_rows, int32_t b_cols,
                         int32_t n, int32_t m, bool& info) {
  Reset_Math_Error();
  // info starts as true, meaning dependent, and only a full rank clears it. Refusals and failed
  // decompositions therefore report true as well.
  info = true;
  if (n > b_rows || m > b_cols || na > a_size) {
    Math_Error_State.set(std::string(" ") + member + ": Error in dimension of input matrix or vector");
    return 0;
  }
  // The row test takes precedence, so with n = m the vector is always treated as a row.
  if (na == m) return 1;
  if (na == n) return 2;
  Math_Error_State.set(std::string(" ") + member + ": input dimension of vector incompatible with matrix");
  return 0;
}

// Real and integer members: the matrix with the vector as row n+1 (or column m+1).
template <class T>
void dependent_real(const char* member, Vector_View<const T> a, int32_t na, Matrix_View<const T> b, int32_t n,
                    int32_t m, bool& info) {
  const int32_t test = dependence_setup(member, a.size(), na, b.rows(), b.cols(), n, m, info);
  if (test == 0) return;
  // Integers pass through single precision first (above 2^24 they round).
  auto widen = [](T x) { return static_cast<double>(static_cast<float>(x)); };
  if (n < 0 || m < 0) return;
  // The square is large enough for either orientation; the unused rows and columns stay zero and
  // do not affect the rank.
  const int32_t p = std::max(n, m) + 1;
  std::vector<double> z(static_cast<size_t>(p) * static_cast<size_t>(p), 0.0);
  const auto zv = Matrix_View<double>::column_major(z.data(), p, p);
  if (test == 1) {
    // More vectors than components are always dependent, so no decomposition is needed: with n = m
    // = 3, four rows of length 3 return here with info still true.
    if (m < n + 1) return;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= m; ++j) zv(i, j) = widen(b(i, j));
    for (int32_t j = 1; j <= m; ++j) zv(n + 1, j) = widen(a(j));
  } else {
    if (n < m + 1) return;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= m; ++j) zv(i, j) = widen(b(i, j));
    for (int32_t i = 1; i <= n; ++i) zv(i, m + 1) = widen(a(i));
  }
  int32_t r;
  Matrix_Rank_dp(zv, 1.0E-6, r);
  // With b = (1, 2, 3) and a = (2, 4, 6), n + 1 = 2 but the rank is 1, so info stays true.
  if (r == (test == 1 ? n + 1 : m + 1)) info = false;
}

}  // namespace

// ---- Public routines ------------------------------------------------------------------

void Reset_Math_Error() { Math_Error_State.clear(); }

double Hypotenuse_dp(double p, double q) { return hypotenuse(p, q); }
float Hypotenuse_sp(float p, float q) { return hypotenuse(p, q); }

namespace {
// x runs down the rows and y along the columns: for (1, 2) and (3, 4), r(2, 1) = 2 * 3 = 6.
template <class Real>
rt::Array<Real, 2> outer_product(Vector_View<const Real> x, Vector_View<const Real> y) {
  rt::Array<Real, 2> r(x.size(), y.size());
  for (int32_t j = 1; j <= y.size(); ++j)
    for (int32_t i = 1; i <= x.size(); ++i) r(i, j) = x(i) * y(j);
  return r;
}
}  // namespace

rt::Array<double, 2> Outer_Product_dp(Vector_View<const double> x, Vector_View<const double> y) {
  return outer_product(x, y);
}
rt::Array<float, 2> Outer_Product_sp(Vector_View<const float> x, Vector_View<const float> y) {
  return outer_product(x, y);
}

void SVDcmp_dp(Matrix_View<double> a, Vector_View<double> w, Matrix_View<double> v) { svd<double>(a, w, v); }
void SVDcmp_sp(Matrix_View<float> a, Vector_View<float> w, Matrix_View<float> v) { svd<float>(a, w, v); }

void Matrix_Rank_dp(Matrix_View<const double> a, double tol, int32_t& r) { rank<double>(a, tol, r); }
void Matrix_Rank_sp(Matrix_View<const float> a, float tol, int32_t& r) { rank<float>(a, tol, r); }

void Linear_DependentR(Vector_View<const float> a, int32_t na, Matrix_View<const float> b, int32_t n, int32_t m,
                       bool& info) {
  dependent_real("Linear_DependentR", a, na, b, n, m, info);
}
void Linear_DependentI(Vector_View<const int32_t> a, int32_t na, Matrix_View<const int32_t> b, int32_t n,
                       int32_t m, bool& info) {
  dependent_real("Linear_DependentI", a, na, b, n, m, info);
}

// Each complex row or column c is represented by the real vectors of c and of
// i c, so that complex dependence becomes real dependence.
void Linear_DependentC(Vector_View<const std::complex<float>> a, int32_t na,
                       Matrix_View<const std::complex<float>> b, int32_t n, int32_t m, bool& info) {
  const int32_t test = dependence_setup("Linear_DependentC", a.size(), na, b.rows(), b.cols(), n, m, info);
  if (test == 0 || n < 0 || m < 0) return;
  // Each complex vector becomes two real ones of twice the length, so both dimensions double.
  const int32_t p = 2 * (std::max(n, m) + 1);
  std::vector<double> z(static_cast<size_t>(p) * static_cast<size_t>(p), 0.0);
  const auto zv = Matrix_View<double>::column_major(z.data(), p, p);
  auto re = [](std::complex<float> c) { return static_cast<double>(c.real()); };
  auto im = [](std::complex<float> c) { return static_cast<double>(c.imag()); };
  if (test == 1) {
    // The left side is odd and the right side even, so this holds exactly when n >= m. With n = 2
    // and m = 3, 5 < 6 and the test goes on with six rows of six columns.
    if (2 * n + 1 >= 2 * m) return;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= m; ++j) {
        // Row i holds (Re, Im) of the complex row; row n + i holds (-Im, Re), which is the same
        // row times i.
        zv(i, j) = re(b(i, j));
        zv(i, m + j) = im(b(i, j));
        zv(n + i, j) = -im(b(i, j));
        zv(n + i, m + j) = re(b(i, j));
      }
    for (int32_t j = 1; j <= m; ++j) {
      zv(2 * n + 1, j) = re(a(j));
      zv(2 * n + 1, m + j) = im(a(j));
      zv(2 * n + 2, j) = -im(a(j));
      zv(2 * n + 2, m + j) = re(a(j));
    }
  } else {
    if (2 * m + 1 >= 2 * n) return;
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= m; ++j) {
        // The same pairing turned on its side: real parts above imaginary parts, with the column
        // times i placed m columns further right.
        zv(i, j) = re(b(i, j));
        zv(n + i, j) = im(b(i, j));
        zv(i, m + j) = -im(b(i, j));
        zv(n + i, m + j) = re(b(i, j));
      }
    for (int32_t i = 1; i <= n; ++i) {
      zv(i, 2 * m + 1) = re(a(i));
      zv(n + i, 2 * m + 1) = im(a(i));
      zv(i, 2 * m + 2) = -im(a(i));
      zv(n + i, 2 * m + 2) = re(a(i));
    }
  }
  int32_t r;
  Matrix_Rank_dp(zv, 1.0E-6, r);
  // Independence over the complex numbers requires all the real vectors, two for each complex one,
  // to be independent.
  if (r == (test == 1 ? 2 * n + 2 : 2 * m + 2)) info = false;
}

}  // namespace zorl
