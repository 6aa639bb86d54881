// Least-squares polynomial through the normal equations, solved by Gaussian
// elimination without pivoting in single precision; the row updates of each
// elimination step are shared among threads.
#include <algorithm>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "runtime/teams.h"

namespace zorl {

std::vector<float> POLYNOMIAL_FIT(Vector_View<const float> x, Vector_View<const float> y, int32_t npoints,
                                  int32_t order) {
  if (order < 0) return {};
  const size_t no = static_cast<size_t>(order) + 1;
  std::vector<float> c(no, 0.0f);
  if (npoints < order) return c;
  npoints = std::min({npoints, x.size(), y.size()});  // never read past the points passed

  auto ipow = [](float v, int32_t k) {
    float p = 1.0f;
    for (int32_t i = 0; i < k; ++i) p *= v;
    return p;
  };
  std::vector<float> sx(2 * no + 1, 0.0f), r(no, 0.0f), m(no * no, 0.0f);
  for (int32_t i = 1; i <= npoints; ++i) {
    for (int32_t k = 1; k <= 2 * order; ++k) sx[static_cast<size_t>(k)] += ipow(x(i), k);
    r[0] += y(i);
    for (int32_t k = 1; k <= order; ++k) r[static_cast<size_t>(k)] += ipow(x(i), k) * y(i);
  }
  auto M = [&](int32_t i, int32_t j) -> float& { return m[static_cast<size_t>(i) * no + static_cast<size_t>(j)]; };
  for (int32_t i = 0; i <= order; ++i)
    for (int32_t j = 0; j <= order; ++j) M(i, j) = (i == 0 && j == 0) ? static_cast<float>(npoints) : sx[i + j];

  for (int32_t k = 0; k <= order - 1; ++k) {
    // Each thread updates its own rows; row k is only read during the step.
#pragma omp parallel for schedule(static) \
    num_threads(rt::Region_Team(double(order - k) * (order - k), rt::Operations_Per_Thread, order - k))
    for (int32_t i = k + 1; i <= order; ++i) {
      const float f = M(i, k) / M(k, k);
      for (int32_t j = k + 1; j <= order; ++j) M(i, j) = M(i, j) - f * M(k, j);
    }
    for (int32_t i = k + 1; i <= order; ++i) r[static_cast<size_t>(i)] -= (M(i, k) / M(k, k)) * r[static_cast<size_t>(k)];
  }
  c[static_cast<size_t>(order)] = r[static_cast<size_t>(order)] / M(order, order);
  for (int32_t i = order - 1; i >= 0; --i) {
    float s = 0.0f;
    for (int32_t j = i + 1; j <= order; ++j) s += M(i, j) * c[static_cast<size_t>(j)];
    c[static_cast<size_t>(i)] = (r[static_cast<size_t>(i)] - s) / M(i, i);
  }
  return c;
}

}  // namespace zorl
