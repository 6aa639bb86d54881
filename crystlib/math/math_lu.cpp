// LU decomposition with scaled partial pivoting, determinants from the
// factors, inverses by back-substitution, and the Gauss-Jordan inverse with
// full pivoting of ZORL_MATH_GENERAL. Each routine computes in its own
// precision throughout, logarithms and exponentials included.
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Tiny values: the constant of each precision nearest to 1.0e-7 and 1.0e-35.
template <class Real> constexpr Real tiny_value();
template <> constexpr float tiny_value<float>() { return 1.0e-7f; }
template <> constexpr double tiny_value<double>() { return 1.0e-35; }

// The determinant bound of both inverse routines: the single-precision value
// nearest to 1.0e-36, widened for the double routine.
constexpr float det_bound = 1.0e-36f;

// Steps of the decomposition over the leading n x n block of a (n = rows).
// indx may be null (not requested).
template <class Real>
void lu_decompose(Matrix_View<Real> a, Real& d, bool& singular, int32_t* indx) {
  const int32_t n = a.rows();
  const Real t = tiny_value<Real>();
  singular = false;
  if (indx)
    for (int32_t i = 1; i <= n; ++i) indx[i - 1] = i;
  d = Real(1);
  std::vector<Real> s(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    Real big = Real(0);
    for (int32_t k = 1; k <= a.cols(); ++k) big = std::max(big, std::fabs(a(i, k)));
    s[static_cast<size_t>(i - 1)] = big;
  }
  for (int32_t i = 1; i <= n; ++i) {
    if (std::fabs(s[static_cast<size_t>(i - 1)]) <= t) {
      singular = true;
      return;
    }
  }
  for (auto& v : s) v = Real(1) / v;
  for (int32_t j = 1; j <= n; ++j) {
    int32_t m = j;
    Real best = s[static_cast<size_t>(j - 1)] * std::fabs(a(j, j));
    for (int32_t i = j + 1; i <= n; ++i) {
      const Real c = s[static_cast<size_t>(i - 1)] * std::fabs(a(i, j));
      if (c > best) {
        best = c;
        m = i;
      }
    }
    if (m != j) {
      for (int32_t k = 1; k <= a.cols(); ++k) std::swap(a(m, k), a(j, k));
      d = -d;
      s[static_cast<size_t>(m - 1)] = s[static_cast<size_t>(j - 1)];
    }
    if (indx) indx[j - 1] = m;
    if (std::fabs(a(j, j)) <= t) {
      a(j, j) = t;
      singular = true;
    }
    for (int32_t i = j + 1; i <= n; ++i) a(i, j) = a(i, j) / a(j, j);
    for (int32_t i = j + 1; i <= n; ++i)
      for (int32_t k = j + 1; k <= n; ++k) a(i, k) = a(i, k) - a(i, j) * a(j, k);
  }
}

// Public entry: a matrix with fewer columns than rows, or an interchange
// record shorter than the order, cannot be factorised without reading or
// writing past it; it is flagged singular and left as it was.
template <class Real>
void lu_entry(Matrix_View<Real> a, Real& d, bool& singular, Vector_View<int32_t>* indx) {
  d = Real(1);
  const int32_t n = a.rows();
  if (a.cols() < n || (indx && indx->size() < n)) {
    singular = true;
    return;
  }
  std::vector<int32_t> record(static_cast<size_t>(n));
  lu_decompose(a, d, singular, indx ? record.data() : nullptr);
  if (indx)
    for (int32_t i = 1; i <= n; ++i) (*indx)(i) = record[static_cast<size_t>(i - 1)];
}

// Work copy of the leading n x n block (column-major).
template <class Real, class Src>
std::vector<Real> leading_block(Matrix_View<const Src> a, int32_t n) {
  std::vector<Real> w(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) w[static_cast<size_t>((j - 1) * n + (i - 1))] = static_cast<Real>(a(i, j));
  return w;
}

// sign * exp(sum of ln |pivot|), in the precision of Real.
template <class Real>
Real determinant_from_factors(Matrix_View<const Real> w, Real d) {
  Real sign = d, lambda = Real(0);
  for (int32_t i = 1; i <= w.rows(); ++i) {
    if (w(i, i) < Real(0)) sign = -sign;
    lambda += std::log(std::fabs(w(i, i)));
  }
  return sign * std::exp(lambda);
}

template <class Real>
void determinant(Matrix_View<const Real> a, int32_t n, Real& det) {
  if (n < 0 || a.rows() < n || a.cols() < n) {
    det = Real(0);
    return;
  }
  std::vector<Real> w = leading_block<Real>(a, n);
  const auto view = Matrix_View<Real>::column_major(w.data(), n, n);
  Real d;
  bool singular;
  lu_decompose(view, d, singular, static_cast<int32_t*>(nullptr));
  det = singular ? Real(0) : determinant_from_factors(Matrix_View<const Real>(view), d);
}

// Forward pass with the interchanges, then backward pass, on b in place.
template <class Real, class Index>
void back_substitute(Matrix_View<const Real> a, const Index& indx, Vector_View<Real> b) {
  const int32_t n = a.rows();
  int32_t ii = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t ip = indx(i);
    Real s = b(ip);
    b(ip) = b(i);
    if (ii != 0) {
      Real sum = Real(0);
      for (int32_t j = ii; j <= i - 1; ++j) sum += a(i, j) * b(j);
      s -= sum;
    } else if (s != Real(0) || std::isnan(s)) {
      ii = i;
    }
    b(i) = s;
  }
  for (int32_t i = n; i >= 1; --i) {
    Real sum = Real(0);
    for (int32_t j = i + 1; j <= n; ++j) sum += a(i, j) * b(j);
    b(i) = (b(i) - sum) / a(i, i);
  }
}

template <class Real>
void inverse(Matrix_View<const Real> a, Matrix_View<Real> b, bool& singular, Vector_View<int32_t>* perm) {
  const int32_t n = a.rows();
  // A non-square a, or a b or perm too small to take the result, is refused
  // as singular with b untouched instead of being read or written past.
  if (a.cols() < n || b.rows() < n || b.cols() < n || (perm && perm->size() < n)) {
    singular = true;
    return;
  }
  std::vector<Real> w = leading_block<Real>(a, n);
  const auto wv = Matrix_View<Real>::column_major(w.data(), n, n);
  std::vector<int32_t> p(static_cast<size_t>(n));
  Real d;
  lu_decompose(wv, d, singular, p.data());
  if (perm)
    for (int32_t i = 1; i <= n; ++i) (*perm)(i) = p[static_cast<size_t>(i - 1)];
  auto copy_factors = [&] {
    for (int32_t j = 1; j <= n; ++j)
      for (int32_t i = 1; i <= n; ++i) b(i, j) = wv(i, j);
  };
  if (singular) {
    copy_factors();
    return;
  }
  const Real delta = determinant_from_factors(Matrix_View<const Real>(wv), d);
  if (std::fabs(delta) <= static_cast<Real>(det_bound)) {
    singular = true;
    copy_factors();
    return;
  }
  for (int32_t j = 1; j <= b.cols(); ++j)
    for (int32_t i = 1; i <= b.rows(); ++i) b(i, j) = Real(0);
  const Vector_View<const int32_t> pv(p.data(), n);
  for (int32_t c = 1; c <= n; ++c) {
    b(c, c) = Real(1);
    back_substitute<Real>(Matrix_View<const Real>(wv), pv, b.column(c));
  }
}

}  // namespace

// ---- Decomposition -------------------------------------------------------------

void LU_Decompose(Matrix_View<float> a, float& d, bool& singular) { lu_entry<float>(a, d, singular, nullptr); }
void LU_Decompose(Matrix_View<float> a, float& d, bool& singular, Vector_View<int32_t> indx) {
  lu_entry<float>(a, d, singular, &indx);
}
void LU_Decompose_dp(Matrix_View<double> a, double& d, bool& singular) {
  lu_entry<double>(a, d, singular, nullptr);
}
void LU_Decompose_dp(Matrix_View<double> a, double& d, bool& singular, Vector_View<int32_t> indx) {
  lu_entry<double>(a, d, singular, &indx);
}

// ---- Determinants ----------------------------------------------------------------

void Matrix_Determinant(Matrix_View<const float> a, int32_t n, float& det) { determinant<float>(a, n, det); }
void Matrix_Determinant_dp(Matrix_View<const double> a, int32_t n, double& det) {
  determinant<double>(a, n, det);
}

// det of [[B, -C], [C, B]] for A = B + iC, which is |det A|^2.
void Complex_Matrix_Determinant(Matrix_View<const std::complex<float>> a, int32_t n, float& det) {
  if (n < 0 || a.rows() < n || a.cols() < n) {
    det = 0.0f;
    return;
  }
  const int32_t n2 = 2 * n;
  std::vector<float> m(static_cast<size_t>(n2) * static_cast<size_t>(n2));
  const auto mv = Matrix_View<float>::column_major(m.data(), n2, n2);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) {
      const float re = a(i, j).real(), im = a(i, j).imag();
      mv(i, j) = re;
      mv(n + i, j) = im;
      mv(i, n + j) = -im;
      mv(n + i, n + j) = re;
    }
  float d;
  bool singular;
  lu_decompose(mv, d, singular, static_cast<int32_t*>(nullptr));
  det = singular ? 0.0f : determinant_from_factors(Matrix_View<const float>(mv), d);
}

// ---- Inverses -----------------------------------------------------------------------

void Matrix_Inverse(Matrix_View<const float> a, Matrix_View<float> b, bool& singular) {
  inverse<float>(a, b, singular, nullptr);
}
void Matrix_Inverse(Matrix_View<const float> a, Matrix_View<float> b, bool& singular, Vector_View<int32_t> perm) {
  inverse<float>(a, b, singular, &perm);
}
void Matrix_Inverse_dp(Matrix_View<const double> a, Matrix_View<double> b, bool& singular) {
  inverse<double>(a, b, singular, nullptr);
}
void Matrix_Inverse_dp(Matrix_View<const double> a, Matrix_View<double> b, bool& singular,
                       Vector_View<int32_t> perm) {
  inverse<double>(a, b, singular, &perm);
}

// ---- Back-substitution ---------------------------------------------------------------

// An interchange record shorter than the order, a right-hand side shorter
// than it, or an entry of the record outside 1..n would send the solution
// past the vector: such a call changes nothing.
namespace {
template <class Real>
void back_substitute_entry(Matrix_View<const Real> a, Vector_View<const int32_t> indx, Vector_View<Real> b) {
  const int32_t n = a.rows();
  if (n < 1 || a.cols() < n || indx.size() < n || b.size() < n) return;
  for (int32_t i = 1; i <= n; ++i)
    if (indx(i) < 1 || indx(i) > n) return;
  back_substitute<Real>(a, indx, b);
}
}  // namespace

void LU_Back_Substitute(Matrix_View<const float> a, Vector_View<const int32_t> indx, Vector_View<float> b) {
  back_substitute_entry<float>(a, indx, b);
}
void LU_Back_Substitute_dp(Matrix_View<const double> a, Vector_View<const int32_t> indx, Vector_View<double> b) {
  back_substitute_entry<double>(a, indx, b);
}

// ---- Gauss-Jordan inverse with full pivoting ------------------------------------------

void Matrix_Inverse_Full_Pivot(Matrix_View<float> a, int32_t n) {
  if (n > a.rows() || n > a.cols()) return;  // the block must fit in a
  if (n < 1) return;
  std::vector<int32_t> L(static_cast<size_t>(n) + 1), M(static_cast<size_t>(n) + 1);
  for (int32_t k = 1; k <= n; ++k) {
    float biga = 0.0f;
    L[k] = k;
    M[k] = k;
    for (int32_t i = k; i <= n; ++i)
      for (int32_t j = k; j <= n; ++j) {
        const float diff = std::fabs(biga) - std::fabs(a(i, j));
        if (diff <= 0.0f || std::isnan(diff)) {
          biga = a(i, j);
          L[k] = i;
          M[k] = j;
        }
      }
    if (L[k] > k)
      for (int32_t j = 1; j <= n; ++j) {
        const float h = a(k, j);
        a(k, j) = a(L[k], j);
        a(L[k], j) = -h;
      }
    if (M[k] > k)
      for (int32_t i = 1; i <= n; ++i) {
        const float h = a(i, k);
        a(i, k) = a(i, M[k]);
        a(i, M[k]) = -h;
      }
    for (int32_t i = 1; i <= n; ++i)
      if (i != k) a(i, k) = a(i, k) / (-biga);
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= n; ++j)
        if (i != k && j != k) a(i, j) = a(i, k) * a(k, j) + a(i, j);
    for (int32_t j = 1; j <= n; ++j)
      if (j != k) a(k, j) = a(k, j) / biga;
    a(k, k) = 1.0f / biga;
  }
  for (int32_t k = n; k >= 1; --k) {
    if (L[k] > k)
      for (int32_t j = 1; j <= n; ++j) {
        const float h = a(j, k);
        a(j, k) = -a(j, L[k]);
        a(j, L[k]) = h;
      }
    if (M[k] > k)
      for (int32_t j = 1; j <= n; ++j) {
        const float h = a(k, j);
        a(k, j) = -a(M[k], j);
        a(M[k], j) = h;
      }
  }
}

}  // namespace zorl
