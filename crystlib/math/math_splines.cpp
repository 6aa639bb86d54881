// Cubic splines through tables, spline values and derivatives, linear
// interpolation, neighbour smoothing and points on a segment, all in single
// precision.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

// n cut to the vectors passed, so that no routine reads past them.
int32_t fit_count(int32_t n, std::initializer_list<int32_t> sizes) {
  for (int32_t s : sizes) n = std::min(n, s);
  return n;
}

// Second derivatives by the tridiagonal sweep shared by the two spline
// builders: lower(y2_1, u_1) sets the first row, upper(qn, un) the last one
// (read after u(n-1) is known). Fewer than two points: y2 is set to 0.
template <class LowerEnd, class UpperEnd>
void spline_second_derivatives(Vector_View<const float> x, Vector_View<const float> y, int32_t n,
                               Vector_View<float> y2, LowerEnd lower, UpperEnd upper) {
  n = fit_count(n, {x.size(), y.size(), y2.size()});
  if (n < 2) {
    for (int32_t i = 1; i <= n; ++i) y2(i) = 0.0f;
    return;
  }
  std::vector<float> u(static_cast<size_t>(n) + 1);
  lower(y2(1), u[1]);
  for (int32_t i = 2; i <= n - 1; ++i) {
    const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
    const float p = sig * y2(i - 1) + 2.0f;
    y2(i) = (sig - 1.0f) / p;
    u[i] = (6.0f * ((y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1))) /
                (x(i + 1) - x(i - 1)) -
            sig * u[i - 1]) /
           p;
  }
  float qn, un;
  upper(n, qn, un);
  y2(n) = (un - qn * u[n - 1]) / (qn * y2(n - 1) + 1.0f);
  for (int32_t k = n - 1; k >= 1; --k) y2(k) = y2(k) * y2(k + 1) + u[k];
}

// The spline S(t) on a table, the end intervals extended outside it.
float spline_at(Vector_View<const float> xa, Vector_View<const float> ya, Vector_View<const float> y2a, int32_t n,
                float x) {
  int32_t lo = 1, hi = n;
  while (hi - lo > 1) {
    const int32_t k = (hi + lo) / 2;
    if (xa(k) > x)
      hi = k;
    else
      lo = k;
  }
  const float h = xa(hi) - xa(lo);
  const float a = (xa(hi) - x) / h;
  const float b = (x - xa(lo)) / h;
  return a * ya(lo) + b * ya(hi) + ((a * a * a - a) * y2a(lo) + (b * b * b - b) * y2a(hi)) * (h * h) / 6.0f;
}

}  // namespace

// An end slope above 1.0E30 (strictly) asks for a natural end.
void Cubic_Spline(Vector_View<const float> x, Vector_View<const float> y, int32_t n, float yp1, float ypn,
                  Vector_View<float> y2) {
  spline_second_derivatives(
      x, y, n, y2,
      [&](float& y2_1, float& u_1) {
        if (yp1 > 1.0E30f) {
          y2_1 = 0.0f;
          u_1 = 0.0f;
        } else {
          y2_1 = -0.5f;
          u_1 = (3.0f / (x(2) - x(1))) * ((y(2) - y(1)) / (x(2) - x(1)) - yp1);
        }
      },
      [&](int32_t m, float& qn, float& un) {
        if (ypn > 1.0E30f) {
          qn = 0.0f;
          un = 0.0f;
        } else {
          qn = 0.5f;
          un = (3.0f / (x(m) - x(m - 1))) * (ypn - (y(m) - y(m - 1)) / (x(m) - x(m - 1)));
        }
      });
}

// An empty table gives 0.
float Spline_Value(Vector_View<const float> xa, Vector_View<const float> ya, Vector_View<const float> y2a,
                   int32_t n, float x, float& y) {
  n = fit_count(n, {xa.size(), ya.size(), y2a.size()});
  if (n < 1) return y = 0.0f;
  if (n == 1) return y = ya(1);
  return y = spline_at(xa, ya, y2a, n, x);
}

// The spline whose end slopes are those of the end chords.
void Cubic_Spline_Chord_Ends(Vector_View<const float> x, Vector_View<const float> y, int32_t n,
                             Vector_View<float> y2) {
  spline_second_derivatives(
      x, y, n, y2,
      [](float& y2_1, float& u_1) {
        y2_1 = -0.5f;
        u_1 = 0.0f;
      },
      [](int32_t, float& qn, float& un) {
        qn = 0.5f;
        un = 0.0f;
      });
}

// Centred difference of the spline over one table step; needs n >= 2.
void Spline_Derivative(Vector_View<const float> x, Vector_View<const float> y, int32_t n,
                       Vector_View<const float> y2, Vector_View<float> dy) {
  n = fit_count(n, {x.size(), y.size(), y2.size(), dy.size()});
  if (n < 2) {
    for (int32_t i = 1; i <= n; ++i) dy(i) = 0.0f;
    return;
  }
  float h = 0.0f;
  for (int32_t i = 1; i <= n; ++i) {
    if (i < n) h = x(i + 1) - x(i);
    dy(i) = (spline_at(x, y, y2, n, x(i) + h / 2.0f) - spline_at(x, y, y2, n, x(i) - h / 2.0f)) / h;
  }
}

// Beyond x(n) the last segment is extended (the first one is below x(1));
// the table is never read past its end. A table of one point gives y(1).
void Linear_Interpolate(Vector_View<const float> x, Vector_View<const float> y, float t, float& v) {
  const int32_t n = std::min(x.size(), y.size());
  if (n < 1) {
    v = 0.0f;
    return;
  }
  if (n == 1) {
    v = y(1);
    return;
  }
  int32_t i = Locate_In_Table(x, n, t);
  if (i >= n) i = n - 1;
  if (i < 1) i = 1;
  v = (t - x(i)) * ((y(i + 1) - y(i)) / (x(i + 1) - x(i))) + y(i);
}

// Each point becomes the weighted mean of its six nearest neighbours
// (weights 10, 5, 1). Fewer than six points are left as they are (s, when
// given, receives a copy). With s given every pass starts again from y.
namespace {
void smooth(Vector_View<float> y, int32_t n, int32_t passes, Vector_View<float>* s) {
  n = std::min(n, y.size());
  if (s) n = std::min(n, s->size());
  if (n < 6) {
    if (s)
      for (int32_t i = 1; i <= n; ++i) (*s)(i) = y(i);
    return;
  }
  std::vector<float> w(static_cast<size_t>(n) + 1);
  for (int32_t pass = 1; pass <= passes; ++pass) {
    w[1] = (10.0f * y(2) + 5.0f * y(3) + y(4)) * (1.0f / 16.0f);
    w[2] = (10.0f * (y(1) + y(3)) + 5.0f * y(4) + y(5)) / 26.0f;
    w[3] = (10.0f * (y(2) + y(4)) + 5.0f * (y(1) + y(5)) + y(6)) / 31.0f;
    for (int32_t i = 4; i <= n - 3; ++i)
      w[i] = (10.0f * (y(i - 1) + y(i + 1)) + 5.0f * (y(i - 2) + y(i + 2)) + y(i - 3) + y(i + 3)) * (1.0f / 32.0f);
    w[n - 2] = (10.0f * (y(n - 3) + y(n - 1)) + 5.0f * (y(n - 4) + y(n)) + y(n - 5)) / 31.0f;
    w[n - 1] = (10.0f * (y(n - 2) + y(n)) + 5.0f * y(n - 3) + y(n - 4)) / 26.0f;
    w[n] = (10.0f * y(n - 1) + 5.0f * y(n - 2) + y(n - 3)) * (1.0f / 16.0f);
    for (int32_t i = 1; i <= n; ++i) (s ? (*s)(i) : y(i)) = w[static_cast<size_t>(i)];
  }
}
}  // namespace

void Neighbour_Smooth(Vector_View<float> y, int32_t n, int32_t passes) { smooth(y, n, passes, nullptr); }
void Neighbour_Smooth(Vector_View<float> y, int32_t n, int32_t passes, Vector_View<float> s) {
  smooth(y, n, passes, &s);
}

void Segment_Points(Vector_View<const float> a, Vector_View<const float> b, int32_t n, Matrix_View<float> p) {
  for (int32_t j = 1; j <= p.cols(); ++j)
    for (int32_t i = 1; i <= p.rows(); ++i) p(i, j) = 0.0f;
  // Two coordinates per end point and a column per point are needed.
  if (n < 2 || a.size() < 2 || b.size() < 2 || p.rows() < 2 || p.cols() < n) return;
  const float dx = b(1) - a(1), dy = b(2) - a(2);
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len <= 1.0E-4f) return;
  p(1, 1) = a(1);
  p(2, 1) = a(2);
  p(1, n) = b(1);
  p(2, n) = b(2);
  if (n == 2) return;
  for (int32_t k = 2; k <= n - 1; ++k) {
    if (std::fabs(dy) <= 1.0E-4f) {
      const float h = std::fabs(dx) / static_cast<float>(n - 1);
      p(1, k) = b(1) > a(1) ? p(1, k - 1) + h : p(1, k - 1) - h;
      p(2, k) = a(2);
    } else if (std::fabs(dx) <= 1.0E-4f) {
      const float h = std::fabs(dy) / static_cast<float>(n - 1);
      p(2, k) = b(2) > a(2) ? p(2, k - 1) + h : p(2, k - 1) - h;
      p(1, k) = a(1);
    } else {
      const float g = dy / dx, c = a(2) - a(1) * g;
      const float w = 1.0f + g * g;
      const float cc = 2.0f * ((c - a(2)) * g - a(1));
      const float e = a(1) * a(1) + (a(2) - c) * (a(2) - c);
      const float f = static_cast<float>(k - 1) / static_cast<float>(n - 1);
      const float d = std::sqrt(cc * cc - 4.0f * w * (e - len * len * f * f));
      const float x1 = (d - cc) / (2.0f * w), x2 = -(d + cc) / (2.0f * w);
      const float x = (a(1) <= x1 && x1 <= b(1)) ? x1 : x2;
      p(1, k) = x;
      p(2, k) = g * x + c;
    }
  }
}

}  // namespace zorl
