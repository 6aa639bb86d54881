// Traces, triangular parts and the products and lengths of vectors in the
// metric of a matrix.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// Answer of the metric products and norms to sizes that do not fit: 2^-126.
constexpr float metric_sentinel = 1.1754943508222875e-38f;

// Sums the diagonal over the shorter side, so a 2 x 5 matrix gives m(1,1) + m(2,2); an empty one
// gives the zero that s starts from.
template <class T>
T trace(Matrix_View<const T> m) {
  T s{};
  const int32_t k = std::min(m.rows(), m.cols());
  for (int32_t i = 1; i <= k; ++i) s += m(i, i);
  return s;
}

// The result is n x n whatever the size of a. Elements outside the copied triangle are not
// assigned here and keep what the rt::Array constructor gave them.
template <class T>
rt::Array<T, 2> triangle(Matrix_View<const T> a, int32_t n, bool lower) {
  rt::Array<T, 2> r(std::max(n, 0), std::max(n, 0));
  if (n <= 0) return r;
  // When a is too small in either direction, k falls below n and bounds both reads and writes: a 2
  // x 5 matrix with n = 3 gives k = 2, leaving row and column 3 of r unassigned.
  const int32_t k = (a.rows() >= n && a.cols() >= n) ? n : std::min(a.rows(), a.cols());
  for (int32_t j = 1; j <= k; ++j) {
    // The diagonal belongs to both triangles: with k = 3, column 2 takes rows 2 to 3 for the lower
    // one and rows 1 to 2 for the upper.
    const int32_t first = lower ? j : 1, last = lower ? k : j;
    for (int32_t i = first; i <= last; ++i) r(i, j) = a(i, j);
  }
  return r;
}

// x^T G y accumulated in single precision, t = G y formed column by column.
template <class V>
float metric_product(Vector_View<const V> x, Vector_View<const V> y, Matrix_View<const float> g) {
  const int32_t n = x.size();
  // Sizes must match exactly; a larger g is refused too. The answer is a tiny positive number, not
  // zero, so a caller can tell it from the 0 of orthogonal vectors.
  if (y.size() != n || g.rows() != n || g.cols() != n) return metric_sentinel;
  std::vector<float> t(static_cast<size_t>(n), 0.0f);
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) t[static_cast<size_t>(i - 1)] += g(i, j) * static_cast<float>(y(j));
  float s = 0.0f;
  // Integer components are rounded on conversion to float once their magnitude exceeds 2^24.
  for (int32_t i = 1; i <= n; ++i) s += static_cast<float>(x(i)) * t[static_cast<size_t>(i - 1)];
  return s;
}

template <class V>
float metric_norm(Vector_View<const V> v, Matrix_View<const float> g) {
  // Checked before the root is taken: the sentinel coming back from metric_product would otherwise
  // turn into 2^-63 and no longer compare equal to 2^-126.
  if (g.rows() != v.size() || g.cols() != v.size()) return metric_sentinel;
  // A g that makes the product negative yields NaN.
  return std::sqrt(metric_product(v, v, g));
}

}  // namespace

int32_t Int_Matrix_Trace(Matrix_View<const int32_t> m) {
  // Summed in 64 bits and wrapped to 32, as the 32-bit sum would wrap.
  int64_t s = 0;
  const int32_t k = std::min(m.rows(), m.cols());
  for (int32_t i = 1; i <= k; ++i) s += m(i, i);
  // Keeps the low 32 bits: a diagonal of 2147483647 and 1 sums to 2147483648 and returns
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s)));
}
float Real_Matrix_Trace(Matrix_View<const float> m) { return trace(m); }
std::complex<float> Complex_Matrix_Trace(Matrix_View<const std::complex<float>> m) { return trace(m); }

rt::Array<int32_t, 2> Lower_Triangle_Int(Matrix_View<const int32_t> a, int32_t n) { return triangle(a, n, true); }
rt::Array<float, 2> Lower_Triangle(Matrix_View<const float> a, int32_t n) { return triangle(a, n, true); }
rt::Array<int32_t, 2> Upper_Triangle_Int(Matrix_View<const int32_t> a, int32_t n) { return triangle(a, n, false); }
rt::Array<float, 2> Upper_Triangle(Matrix_View<const float> a, int32_t n) { return triangle(a, n, false); }

float Metric_Product_Int(Vector_View<const int32_t> x, Vector_View<const int32_t> y, Matrix_View<const float> g) {
  return metric_product(x, y, g);
}
float Metric_Product_Real(Vector_View<const float> x, Vector_View<const float> y, Matrix_View<const float> g) {
  return metric_product(x, y, g);
}
float Metric_Norm_Int(Vector_View<const int32_t> v, Matrix_View<const float> g) { return metric_norm(v, g); }
float Metric_Norm_Real(Vector_View<const float> v, Matrix_View<const float> g) { return metric_norm(v, g); }

}  // namespace zorl
