// Continuous deviates: normal, exponential, Weibull, gamma (large and small
// shapes, chi-square), beta, Student's t, multivariate normal, generalised
// inverse Gaussian, Cauchy and von Mises, with their saved set-ups.
#include <algorithm>
#include <cmath>

#include "crystlib/numerics/random_deviates_internal.h"

namespace zorl {

using random_internal::draw;
using random_internal::Huge;
using random_internal::int_trunc;
using random_internal::set_error;
using random_internal::Tiny;

namespace {

// Set-up values that gamma_large keeps between calls: b is the mode s - 1 and h the spread of its
// candidates.
struct Large_Gamma_Set {
  float b = 0, h = 0;
};
struct Small_Gamma_Set {
  float a = 0, p = 0, c = 0, uf = 0, vr = 0, d = 0;
};
struct Beta_Set {
  // True when aa < bb: the set-up works with the larger shape first, so the draw must be turned
  // back with 1 - value.
  bool swap = false;
  float d = 0, f = 0, t = 0, h = 0, c = 0;
};
struct Student_Set {
  // Zero marks an empty set-up. Valid degrees of freedom start at 1, so the first call after a
  // reset builds the constants.
  int32_t m = 0;
  float s = 0, c = 0, a = 0, f = 0, b = 0;
};
struct Gig_Set {
  float d = 0, e = 0, a = 0, c = 0;
};
struct Von_Mises_Set {
  int32_t nk = 0;    // intervals of the set-up
  int32_t in_use = 0;  // intervals the draw chooses among
  // Interval j runs from theta[j - 1] to theta[j] and has probability p[j]; p[0] stays unused.
  // With at most 20 intervals, 21 elements suffice.
  float theta[21] = {};
  float p[21] = {};
};

// These sets are single, unlocked copies shared by every caller. A draw with first = false uses
// whatever the latest set-up stored, so parameters must not change without first = true.
Large_Gamma_Set large_set;
Small_Gamma_Set small_set;
Beta_Set beta_set;
Student_Set student_set;
int32_t multinormal_n2 = 0;
Gig_Set gig_set;
Von_Mises_Set von_mises_set;

float exponential_draw() {
  float u;
  // A zero draw is repeated because its logarithm would be infinite.
  do u = draw();
  while (u <= 0.0f);
  return -std::log(u);
}

// Rejection with Student-t-shaped candidates centred on the mode; needs s > 1, or log(x / b) has
// no meaning. For s = 4, b is 3 and h about 3.354; u = 0.5 gives w = 0.25, y = 0 and x = 3, and z
// is then v * v, so 3 is accepted at the first test for a v below 1.
float gamma_large(float s, bool first) {
  Large_Gamma_Set& g = large_set;
  if (first) {
    g.b = s - 1.0f;
    g.h = std::sqrt(3.0f * s - 0.75f);
  }
  for (;;) {
    const float u = draw();
    const float w = u - u * u;
    // u = 0 makes w zero, which would be a division by zero below.
    if (w <= 0.0f) continue;
    const float y = (u - 0.5f) * g.h / std::sqrt(w);
    const float x = g.b + y;
    if (x <= 0.0f) continue;
    const float v = draw();
    const float z = 64.0f * v * v * w * w * w;
    // A zero z has logarithm minus infinity, so the last test would accept as well; returning here
    // avoids taking it.
    if (z <= 0.0f) return x;
    if (x - 2.0f * y * y > x * z) return x;
    if (2.0f * (g.b * std::log(x / g.b) - y) > std::log(z)) return x;
  }
}

// False when the set-up refuses the shape (error state set).
bool gamma_small(float s, bool first, float& x) {
  // The candidate density has two pieces joined at a = 1 - s: a power curve below it, chosen with
  // probability p, and an exponential tail above. For s = 0.5, a is 0.5 and p about 0.6225; u =
  // 0.3 lies in the lower piece and gives x = 0.5 * (0.3 / 0.6225)^2, about 0.116.
  Small_Gamma_Set& g = small_set;
  if (first) {
    g.a = 1.0f - s;
    g.p = g.a / (g.a + s * std::exp(-g.a));
    if (s < Tiny) {
      set_error("Shape Parameter Value Too Small");
      return false;
    }
    g.c = 1.0f / s;
    // At u = uf the power piece yields exactly Tiny; smaller draws are returned as 0 instead of a
    // subnormal value.
    g.uf = g.p * std::pow(Tiny / g.a, s);
    g.vr = 1.0f;
    g.d = g.a * std::log(g.a);
  }
  for (;;) {
    const float u = draw();
    // Keeps 1 - u above zero for the logarithm in the tail piece.
    if (u >= g.vr) continue;
    float w;
    if (u > g.p) {
      x = g.a - std::log((1.0f - u) / (1.0f - g.p));
      w = g.a * std::log(x) - g.d;
    } else if (u > g.uf) {
      x = g.a * std::pow(u / g.p, g.c);
      w = x;
    } else {
      x = 0.0f;
      return true;
    }
    const float v = draw();
    // The exact condition is v < exp(-w). Since 1 - w <= exp(-w) <= 1 / (1 + w), this line accepts
    // and the next rejects without a logarithm; only the gap between them needs one.
    if (w < 1.0f - v || v <= 0.0f) return true;
    if (v * (w + 1.0f) >= 1.0f) continue;
    if (-std::log(v) <= w) continue;
    return true;
  }
}

}  // namespace

namespace random_internal {
// Defined in random_discrete.cpp, because the discrete sets are local to that file.
void reset_discrete_sets();
}  // namespace random_internal

// Empties the set-ups and the error state. The next draw from a routine with a first argument must
// then pass true, while Random_Student_T rebuilds by itself.
void Reset_Random_Saved_State() {
  large_set = {};
  small_set = {};
  beta_set = {};
  student_set = {};
  multinormal_n2 = 0;
  gig_set = {};
  von_mises_set = {};
  random_internal::reset_discrete_sets();
  Reset_Random_Error();
}

// Ratio of uniforms: v / u is normal when the point (u, v) lies inside a certain region. The
// quadratic q settles most points, below 0.27597 inside and above 0.27846 outside, and only the
// thin band between needs the exact logarithmic test.
float Random_Normal() {
  for (;;) {
    const float u = draw();
    float v = draw();
    v = 1.7156f * (v - 0.5f);
    const float x = u - 0.449871f;
    const float y = std::abs(v) + 0.386595f;
    const float q = x * x + y * (0.19600f * y - 0.25472f * x);
    if (q < 0.27597f) return v / u;
    if (q > 0.27846f) continue;
    if (v * v < -4.0f * u * u * std::log(u)) return v / u;
  }
}

float Random_Exponential() { return exponential_draw(); }

// Unit-scale Weibull by a power of an exponential deviate: with a = 2, an exponential value of 4
// becomes 2. The shape is not checked.
float Random_Weibull(float a) { return std::pow(exponential_draw(), 1.0f / a); }

// On a refused shape fn_val keeps its old value, so callers must look at Random_Error.
void Random_Gamma_Large_Shape(float s, bool first, float& fn_val) {
  Reset_Random_Error();
  if (s <= 1.0f) {
    set_error("Impermissible Shape Parameter Value");
    return;
  }
  fn_val = gamma_large(s, first);
}

void Random_Gamma_Small_Shape(float s, bool first, float& fn_val) {
  Reset_Random_Error();
  if (s <= 0.0f || s >= 1.0f) {
    set_error("Shape Parameter Value Outside Permitted Range");
    return;
  }
  float x;
  if (gamma_small(s, first, x)) fn_val = x;
}

void Random_Gamma(float s, bool first, float& fn_val) {
  Reset_Random_Error();
  if (s <= 0.0f) {
    set_error("Shape Parameter Value Must Be Positive");
    return;
  }
  // Shape 1 is exactly the exponential, which both other routines refuse; it needs no set-up and
  // ignores first. The two gamma sets are separate, so setting up one leaves the other intact.
  if (s > 1.0f)
    Random_Gamma_Large_Shape(s, first, fn_val);
  else if (s < 1.0f)
    Random_Gamma_Small_Shape(s, first, fn_val);
  else
    fn_val = exponential_draw();
}

// Twice a gamma deviate of shape ndf / 2: ndf = 3 uses shape 1.5, ndf = 2 the exponential. When
// the shape is refused g is never written, hence the check before it is read.
void Random_Chi_Square(int32_t ndf, bool first, float& fn_val) {
  float g;
  const float s = 0.5f * static_cast<float>(ndf);
  Random_Gamma(s, first, g);
  if (!Random_Error) fn_val = 2.0f * g;
}

void Random_Beta(float aa, float bb, bool first, float& fn_val) {
  Reset_Random_Error();
  if (aa <= 0.0f || bb <= 0.0f) {
    set_error("Impermissible Shape Parameter Value(s)");
    return;
  }
  Beta_Set& s = beta_set;
  if (first) {
    // Example: aa = 2, bb = 3 gives swap = true, a = 3, b = 2, d = 1.5, f = 5 and h = sqrt(7 / 3),
    // about 1.528.
    s.swap = aa < bb;
    const float a = std::max(aa, bb), b = std::min(aa, bb);
    s.d = a / b;
    s.f = a + b;
    if (b > 1.0f) {
      s.h = std::sqrt((2.0f * a * b - s.f) / (s.f - 2.0f));
      s.t = 1.0f;
    } else {
      s.h = b;
      // Beyond this r the ratio y would exceed Huge, so the draw below returns 1 there instead of
      // computing it. For b > 1, t = 1 switches that branch off.
      s.t = 1.0f / (1.0f + std::pow(a / (Huge * b), b));
    }
    s.c = a + s.h;
  }
  const float ln4 = 1.3862944f;
  float value;
  for (;;) {
    const float r = draw();
    const float x = draw();
    const float sv = r * r * x;
    if (r < Tiny || sv <= 0.0f) continue;
    if (r < s.t) {
      const float yp = std::log(r / (1.0f - r)) / s.h;
      const float y = s.d * std::exp(yp);
      const float z = s.c * yp + s.f * std::log((1.0f + s.d) / (1.0f + y)) - ln4;
      // log(sv) lies between 1 - 1 / sv and sv - 1, so the outer test accepts and the first inner
      // one rejects before the logarithm is needed.
      if (sv - 1.0f > z) {
        if (sv - sv * z > 1.0f) continue;
        if (std::log(sv) > z) continue;
      }
      value = y / (1.0f + y);
      break;
    }
    if (4.0f * sv > std::pow(1.0f + 1.0f / s.d, s.f)) continue;
    value = 1.0f;
    break;
  }
  fn_val = s.swap ? 1.0f - value : value;
}

void Random_Student_T(int32_t m, float& fn_val) {
  Reset_Random_Error();
  if (m < 1) {
    set_error("Impermissible Degrees Of Freedom");
    return;
  }
  Student_Set& s = student_set;
  // Constants are rebuilt only when m changes. For m = 3 they are c = -1, a = 5.333, f = 3 and b =
  // 0.866; u1 = 0.5 and u2 = 0.75 then give x = 0.866 and v = 0.75, below 5 - 2.667, so x is
  // accepted at once.
  if (m != s.m) {
    s.s = static_cast<float>(m);
    s.c = -0.25f * (1.0f + s.s);
    s.a = 4.0f / std::pow(1.0f + 1.0f / s.s, s.c);
    s.f = 16.0f / s.a;
    // m = 1 is separate because s - 1 would be a zero divisor.
    s.b = m > 1 ? std::pow((1.0f + s.s) / (s.s - 1.0f), s.c) * std::sqrt(2.0f * s.s / (s.s - 1.0f)) : 1.0f;
    s.m = m;
  }
  for (;;) {
    float u1;
    do u1 = draw();
    while (u1 <= 0.0f);
    const float u2 = draw();
    const float x = ((u2 - 1.0f) + u2) * s.b / u1;
    const float v = x * x;
    if (v <= 5.0f - s.a * u1) {
      fn_val = x;
      return;
    }
    if (u1 * (3.0f + v) > s.f) continue;
    if (u1 > std::pow(1.0f + v / s.s, s.c)) continue;
    fn_val = x;
    return;
  }
}

// Returns h + L * z, with L the Cholesky factor of the covariance d and z independent normals.
// Later calls with first = false need the same n and an untouched f. ier = 1 means a negative
// pivot, with x unwritten; n < 1 is reported through Random_Error and leaves ier alone.
void Random_Multivariate_Normal(int32_t n, std::span<const float> h, std::span<const float> d, std::span<float> f,
                                bool first, std::span<float> x, int32_t& ier) {
  Reset_Random_Error();
  if (n < 1) {
    set_error("Size Of Vector Is Non Positive");
    return;
  }
  // 1-based packed elements: covariance (i <= j) and factor L(i, j), j <= i.
  auto dd = [&](int32_t k) { return d[k - 1]; };
  // Columns follow one another without the upper part: for n = 3, L(3, 1) is f[2], L(2, 2) is f[3]
  // and L(3, 3) is f[5].
  auto L = [&](int32_t i, int32_t j) -> float& { return f[(j - 1) * (multinormal_n2 - j) / 2 + i - 1]; };
  if (first) {
    // Must precede any use of L, whose indexing reads it.
    multinormal_n2 = 2 * n;
    if (dd(1) < 0.0f) {
      ier = 1;
      return;
    }
    ier = 0;
    L(1, 1) = std::sqrt(dd(1));
    for (int32_t j = 2; j <= n; ++j) L(j, 1) = dd(1 + j * (j - 1) / 2) / L(1, 1);
    for (int32_t i = 2; i <= n; ++i) {
      float v = dd(i * (i + 1) / 2);
      for (int32_t m = 1; m <= i - 1; ++m) v -= L(i, m) * L(i, m);
      if (v < 0.0f) {
        ier = 1;
        return;
      }
      L(i, i) = std::sqrt(v);
      for (int32_t j = i + 1; j <= n; ++j) {
        float t = dd(i + j * (j - 1) / 2);
        for (int32_t m = 1; m <= i - 1; ++m) t -= L(i, m) * L(j, m);
        L(j, i) = t / L(i, i);
      }
    }
  } else {
    ier = 0;
  }
  for (int32_t i = 1; i <= n; ++i) x[i - 1] = h[i - 1];
  for (int32_t j = 1; j <= n; ++j) {
    const float z = Random_Normal();
    for (int32_t i = j; i <= n; ++i) x[i - 1] += L(i, j) * z;
  }
}

// Ratio of uniforms for a density proportional to x^(h - 1) * exp(-b * (x + 1 / x) / 2). A refused
// set-up may have stored some constants already, so set up successfully before drawing with first
// = false.
void Random_Gen_Inverse_Gaussian(float h, float b, bool first, float& fn_val) {
  Reset_Random_Error();
  if (h < 0.0f || b <= 0.0f) {
    set_error("Impermissible Distribution Parameter Values");
    return;
  }
  Gig_Set& g = gig_set;
  if (first) {
    if (h > b * 0.25f * std::sqrt(Huge)) {
      set_error("The Ratio H:B Is Too Small");
      return;
    }
    const float ym = (std::sqrt((h + 1.0f) * (h + 1.0f) + b * b) - (h + 1.0f)) / b;
    if (ym < Tiny) {
      set_error("The Value Of B Is Too Small");
      return;
    }
    const float xm = (std::sqrt((h - 1.0f) * (h - 1.0f) + b * b) + (h - 1.0f)) / b;
    g.d = (h - 1.0f) / 2.0f;
    g.e = -b / 4.0f;
    const float r = xm + 1.0f / xm;
    g.a = std::pow(xm * ym, -h / 2.0f) * std::sqrt(xm / ym) * std::exp(-g.e * (r - ym - 1.0f / ym));
    if (g.a < Tiny) {
      set_error("The Value Of H Is Too Large");
      return;
    }
    // Makes the acceptance bound 0 at the mode xm. For h = 1, b = 1: xm = 1, d = 0, e = -0.25, r =
    // 2 and c = 0.5.
    g.c = -g.d * std::log(xm) - g.e * r;
  }
  for (;;) {
    float u1;
    do u1 = draw();
    while (u1 <= 0.0f);
    const float u2 = draw();
    const float x = g.a * u2 / u1;
    if (x <= 0.0f) continue;
    if (std::log(u1) < g.d * std::log(x) + g.e * (x + 1.0f / x) + g.c) {
      fn_val = x;
      return;
    }
  }
}

// The ratio of the coordinates of a uniform point in the unit disc: s1 = 0.3, s2 = 0.5 gives 0.6.
// Points outside the disc would bias the angle.
float Random_Cauchy() {
  for (;;) {
    const float u1 = draw();
    const float u2 = draw();
    const float s1 = 2.0f * (u1 - 0.5f);
    const float s2 = 2.0f * (u2 - 0.5f);
    if (std::abs(s2) < Tiny) continue;
    if (s1 * s1 + s2 * s2 < 1.0f) return s1 / s2;
  }
}

// Six-point Gauss-Legendre estimate of the integral of exp(k * cos x) from a to b; each stored
// node serves both sides of the midpoint. For k = 0 it gives b - a.
float Integral_Exp_Cos(float a, float b, double k) {
  static constexpr double nodes[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  static constexpr double weights[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};
  const double m = double(a + b) / 2.0;
  const double r = double(b - a) / 2.0;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    sum += weights[i] * (std::exp(k * std::cos(m + r * nodes[i])) + std::exp(k * std::cos(m - r * nodes[i])));
  return static_cast<float>(r * double(static_cast<float>(sum)));
}

void random_von_Mises(float k, bool first, float& fn_val) {
  Reset_Random_Error();
  Von_Mises_Set& s = von_mises_set;
  const float pi = 3.1415927f;
  if (first) {
    if (k < 0.0f) {
      set_error("Error in argument k for random_von_Mises");
      return;
    }
    // The count is 2k + 1 truncated: k = 2 gives 5, and k = 10 gives 21, which is refused.
    s.nk = int_trunc(k + (k + 1.0f));
    if (s.nk > 20) {
      set_error("Error in argument k for random_von_Mises");
      return;
    }
    s.theta[0] = 0.0f;
    if (k > 0.5f) {
      // Each step lowers k * cos(theta) by 1, which keeps w between 0 and 1 in the draw below.
      for (int32_t j = 1; j <= s.nk - 1; ++j) s.theta[j] = std::acos(1.0f - static_cast<float>(j) / k);
      s.theta[s.nk] = pi;
      float sum = 0.0f;
      for (int32_t j = 1; j <= s.nk; ++j) {
        s.p[j] = Integral_Exp_Cos(s.theta[j - 1], s.theta[j], double(k));
        sum += s.p[j];
      }
      for (int32_t j = 1; j <= s.nk; ++j) s.p[j] /= sum;
      s.in_use = s.nk;
    } else {
      s.p[1] = 1.0f;
      s.theta[1] = pi;
      s.in_use = 1;
    }
  }
  float u = draw();
  int32_t j = 1;
  // One uniform picks the interval and the place in it. With p = 0.3 and 0.7, u = 0.5 becomes 0.2,
  // then -0.5, so j = 2 and x starts 0.5 / 0.7 of the way along.
  for (; j <= s.in_use; ++j) {
    u -= s.p[j];
    if (u < 0.0f) break;
  }
  if (j > s.in_use) {
    // Rounding left u at or above 0 after every interval: the last one, at
    // its upper end.
    j = s.in_use;
    u = -s.p[j];
  }
  const float lo = s.theta[j - 1], width = s.theta[j] - s.theta[j - 1];
  float x = lo + (-u / s.p[j]) * width;
  // Uses the k argument, not a saved one, so it must equal the k of the set-up.
  const float base = k + 1.0f - static_cast<float>(j);
  for (;;) {
    float w = base - k * std::cos(x);
    int32_t n = 1;
    float v;
    // Counts a falling run of uniforms; its length is odd with probability exp(-w), which accepts
    // x without an exponential. From w = 0.6, draws 0.4 and 0.7 give n = 2, so a new x is tried.
    for (;;) {
      v = draw();
      if (v > w) break;
      ++n;
      w = v;
    }
    if (n % 2 == 0) {
      x = lo + draw() * width;
      continue;
    }
    // Given v > w, this fraction is uniform on 0 to 1, so it supplies the random sign without
    // another draw.
    fn_val = (v - w) / (1.0f - w) < 0.5f ? -x : x;
    return;
  }
}

}  // namespace zorl
