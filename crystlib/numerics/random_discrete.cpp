// Discrete deviates (Poisson, binomial, negative binomial, permutations),
// log-gamma, the module's error state and the seeding dialogue.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/numerics/random_deviates_internal.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace zorl {

using random_internal::draw;
using random_internal::int_trunc;
using random_internal::nint;
using random_internal::set_error;

namespace {

// r0 is the mode, p0 its probability and odds is p / (1 - p), which drives the step from one
// probability to the next.
struct Mode_Search_Set {
  int32_t r0 = 0;
  float p0 = 0, odds = 0;
};

// xnp decides which fields are filled: above 30 those for rejection, otherwise only qn, r and g.
// The draw repeats the same test, so it reads the matching half.
struct Binomial_Set {
  float pp = 0, q = 0, xnp = 0;
  int32_t m = 0;
  float ffm = 0, xm = 0, xnpq = 0, p1 = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;
  float qn = 0, r = 0, g = 0;
};

Mode_Search_Set mode_search_set;
Binomial_Set binomial_set;

}  // namespace

namespace random_internal {
void reset_discrete_sets() {
  mode_search_set = {};
  binomial_set = {};
}
}  // namespace random_internal

void Reset_Random_Error() {
  Random_Error = false;
  // Blank at the same width of 150 that set_error uses for messages.
  Random_Error_Message.assign(150, ' ');
}

// Method 2 is the cosine half of Box-Muller and method 3 a ratio of uniforms; other values leave z
// as it was.
void Random_Normal_By_Method(int32_t method, float& z) {
  if (method == 2) {
    const float u1 = draw();
    const float u2 = draw();
    z = std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
  } else if (method == 3) {
    float u1, v;
    // Repeats until v * v <= -4 * u1 * u1 * ln(u1). With u1 = 0.5 and u2 = 0.75, v is 0.429 and
    // 0.184 is below 0.693, so z = 0.858.
    do {
      u1 = draw();
      const float u2 = draw();
      v = ((u2 - 1.0f) + u2) * 0.8577639f;
    } while (!(-std::log(u1) >= (0.25f * v * v) / (u1 * u1)));
    z = v / u1;
  }
}

int32_t Random_Poisson_Normal_Approx(float mean, int32_t method, int32_t approximation) {
  float z = 0.0f;
  // Comes before the check on mean, so a negative mean still uses up draws. An unknown method
  // leaves z at 0.
  Random_Normal_By_Method(method, z);
  if (mean < 0.0f) return 0;  // no meaningful square root
  float value;
  if (approximation <= 0) {
    value = mean + std::sqrt(mean) * z;
  } else {
    // Square-root transform, which skews the result to the right: mean = 36 and z = 2 give 49 -
    // 0.33, rounded to 49, where the plain form gives 48.
    const float t = std::sqrt(mean) + z / 2.0f;
    value = t * t - 0.33f;
  }
  return std::max(0, nint(value));
}

// Counts the factors by which a product of uniforms can be extended before it falls below
// exp(-mean). For mean = 1 the limit is 0.368: draws 0.8, 0.6, 0.5 give products 0.8, 0.48, 0.24,
// so the result is 2.
int32_t Random_Poisson_Product(float mean) {
  float a = draw();
  const float g = std::exp(-mean);
  int32_t k = 0;
  if (g > 0.0f && std::isnormal(g)) {
    while (g <= a) {
      a *= draw();
      ++k;
    }
    return k;
  }
  // exp(-mean) is no normal single (mean above about 87.3): the same test,
  // ln a >= -mean, carried in logarithms so that the loop ends.
  double log_a = std::log(double(a));
  while (log_a >= -double(mean)) {
    // A zero draw adds minus infinity, which ends the loop.
    log_a += std::log(double(draw()));
    ++k;
  }
  return k;
}

int32_t Random_Poisson(float mean) {
  // A negative mean is handed back truncated, -2.7 as -2, without an error flag or a draw.
  if (mean < 0.0f) return int_trunc(mean);
  // The product method needs about mean + 1 uniforms, so larger means go to the normal
  // approximations.
  if (mean < 30.0f) return Random_Poisson_Product(mean);
  if (mean < 87.0f) return Random_Poisson_Normal_Approx(mean, 2, 1);
  if (mean < 500.0f) return Random_Poisson_Normal_Approx(mean, 3, 1);
  return Random_Poisson_Normal_Approx(mean, 2, 0);
}

double Log_Gamma(double x) {
  // At zero and the negative integers the gamma function has poles; 0 is returned there.
  if (x <= 0.0 && std::abs(x - std::trunc(x)) <= 2.2250738585072014e-308) return 0.0;
  double y = x < 0.0 ? 1.0 - x : x;
  double f = 1.0;
  // The series below needs a large argument, so y is raised above 10 and the factors collected in
  // f are divided out again. For x = 1, y ends at 11 and f at 10!, which cancel to about 0.
  while (y <= 10.0) {
    f *= y;
    y += 1.0;
  }
  const double w = y - 0.5;
  const double t = 1.0 / (w * w);
  const double a1 = -0.04166666666554424, a2 = 0.002430554511376954, a3 = -0.0007685928044064347,
               a4 = 0.0005660478426014386;
  const double l = 0.9189385332046727 - std::log(f) + w * (std::log(w) - 1.0 + t * (a1 + t * (a2 + t * (a3 + t * a4))));
  if (x < 0.0) {
    const double pi = 3.141592653589793;
    return std::log(pi / std::sin(pi * x)) - l;
  }
  return l;
}

// Works in logarithms so that the factorials cannot overflow; p must lie strictly between 0 and 1.
// n = 4, p = 0.5, r = 2 gives 0.375. The 64-bit arguments keep n + 1 from overflowing.
float Binomial_Probability(int32_t n, float p, int32_t r) {
  auto lg = [](int64_t k) { return Log_Gamma(double(static_cast<float>(k))); };
  const float t1 = static_cast<float>(r) * std::log(p);
  const float t2 = static_cast<float>(n - r) * std::log(1.0f - p);
  const double sum = lg(int64_t{n} + 1) - lg(int64_t{r} + 1) + double(t1) + double(t2) - lg(int64_t{n} - r + 1);
  return static_cast<float>(std::exp(sum));
}

// Inversion that starts at the mode and alternates one step down, one step up, so likely values
// come first. For n = 4, p = 0.5, u = 0.7: 0.325 is left after the mode 2, 0.075 after 1, and
// value 3 takes it below zero. n and p must match the set-up.
int32_t Random_Binomial_Mode_Search(int32_t n, float p, bool first) {
  Mode_Search_Set& s = mode_search_set;
  if (first) {
    s.r0 = int_trunc(p * static_cast<float>(n + 1));
    s.p0 = Binomial_Probability(n, p, s.r0);
    s.odds = p / (1.0f - p);
  }
  float u = draw() - s.p0;
  if (u < 0.0f) return s.r0;
  int32_t rd = s.r0, ru = s.r0;
  float pd = s.p0, pu = s.p0;
  for (;;) {
    --rd;
    if (rd >= 0) {
      pd = pd * static_cast<float>(rd + 1) / (static_cast<float>(n - rd) * s.odds);
      u -= pd;
      if (u < 0.0f) return rd;
    }
    ++ru;
    if (ru <= n) {
      pu = pu * s.odds * static_cast<float>(n - ru + 1) / static_cast<float>(ru);
      u -= pu;
      if (u < 0.0f) return ru;
    }
    // Rounding can leave u above every probability: both ends passed.
    if (rd < 0 && ru > n) return s.r0;
  }
}

int32_t Random_Binomial(int32_t n, float p, bool first) {
  Binomial_Set& s = binomial_set;
  if (first) {
    // Everything works with the smaller of p and 1 - p; the last line of the function mirrors the
    // result back.
    s.pp = std::min(p, 1.0f - p);
    s.q = 1.0f - s.pp;
    s.xnp = static_cast<float>(n) * s.pp;
    if (s.xnp > 30.0f) {
      s.ffm = s.xnp + s.pp;
      s.m = int_trunc(s.ffm);
      s.xnpq = s.xnp * s.q;
      s.p1 = static_cast<float>(int_trunc(2.195f * std::sqrt(s.xnpq) - 4.6f * s.q)) + 0.5f;
      s.xm = static_cast<float>(s.m) + 0.5f;
      s.xl = s.xm - s.p1;
      s.xr = s.xm + s.p1;
      s.c = 0.134f + 20.5f / (15.3f + static_cast<float>(s.m));
      float al = (s.ffm - s.xl) / (s.ffm - s.xl * s.pp);
      s.xll = al * (1.0f + 0.5f * al);
      al = (s.xr - s.ffm) / (s.xr * s.q);
      s.xlr = al * (1.0f + 0.5f * al);
      // p1 to p4 are cumulative areas of the envelope: a central triangle, the parallelograms
      // beside it, then the left and right exponential tails.
      s.p2 = s.p1 * (1.0f + s.c + s.c);
      s.p3 = s.p2 + s.c / s.xll;
      s.p4 = s.p3 + s.c / s.xlr;
    } else {
      // Probability of 0; later ones follow by the factor g / ix - r. For n = 10, pp = 0.2: qn =
      // 0.107, r = 0.25, g = 2.75, so value 1 has 0.107 * 2.5 = 0.268.
      s.qn = std::pow(s.q, n);
      s.r = s.pp / s.q;
      s.g = s.r * static_cast<float>(n + 1);
    }
  }

  int32_t ix = 0;
  if (s.xnp <= 30.0f) {
    // Inversion; no value above 110 is returned.
    for (bool accepted = false; !accepted;) {
      ix = 0;
      float f = s.qn;
      float u = draw();
      if (u < f) break;
      for (;;) {
        ++ix;
        u -= f;
        f *= (s.g / static_cast<float>(ix) - s.r);
        // Leaves accepted false, so the search restarts with a fresh uniform.
        if (ix > 110) break;
        if (u < f) {
          accepted = true;
          break;
        }
      }
    }
  } else {
    const float fn = static_cast<float>(n);
    const float fm = static_cast<float>(s.m);
    auto stirling = [](float y) {
      const float y2 = y * y;
      // Correction term of Stirling's series; its leading part is 13860 / 166320 / y, or 1 /
      // (12y).
      return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / y2) / y2) / y2) / y2) / y / 166320.0f;
    };
    const float f1 = fm + 1.0f;
    const float z = fn + 1.0f - fm;
    const float s_f1 = stirling(f1), s_z = stirling(z);
    for (;;) {
      const float u = draw() * s.p4;
      float v = draw();
      // The triangle lies wholly under the target curve, so its candidates need no acceptance
      // test.
      if (u <= s.p1) {
        ix = int_trunc(s.xm - s.p1 * v + u);
        break;
      }
      if (u <= s.p2) {
        const float x = s.xl + (u - s.p1) / s.c;
        v = v * s.c + 1.0f - std::abs(s.xm - x) / s.p1;
        if (v > 1.0f || v <= 0.0f) continue;
        ix = int_trunc(x);
      } else if (u <= s.p3) {
        if (v <= 0.0f) continue;  // ln 0: no finite candidate
        ix = int_trunc(s.xl + std::log(v) / s.xll);
        if (ix < 0) continue;
        v = v * (u - s.p2) * s.xll;
      } else {
        if (v <= 0.0f) continue;
        ix = int_trunc(s.xr - std::log(v) / s.xlr);
        if (ix > n) continue;
        v = v * (u - s.p3) * s.xlr;
      }
      const int32_t k = std::abs(ix - s.m);
      // Near the mode, or far out where the bounds below do not serve, the ratio to the mode's
      // probability is multiplied out exactly; otherwise logarithmic bounds come first.
      if (static_cast<float>(k) <= 20.0f || static_cast<float>(k) >= s.xnpq / 2.0f - 1.0f) {
        float f = 1.0f;
        const float r = s.pp / s.q;
        const float g = static_cast<float>(n + 1) * r;
        if (s.m < ix)
          for (int32_t i = s.m + 1; i <= ix; ++i) f *= (g / static_cast<float>(i) - r);
        else if (s.m > ix)
          for (int32_t i = ix + 1; i <= s.m; ++i) f /= (g / static_cast<float>(i) - r);
        if (v <= f) break;
        continue;
      }
      const float fk = static_cast<float>(k);
      const float amaxp = (fk / s.xnpq) * ((fk * (fk / 3.0f + 0.625f) + 0.1666667f) / s.xnpq + 0.5f);
      // k*k as an integer, in 64 bits so that it cannot overflow.
      const float ynorm = -static_cast<float>(int64_t{k} * k) / (2.0f * s.xnpq);
      const float alv = std::log(v);
      // amaxp bounds the error of the normal approximation ynorm, so only values of alv between
      // the two limits go on to the full Stirling formula.
      if (alv < ynorm - amaxp) break;
      if (alv > ynorm + amaxp) continue;
      const float x1 = static_cast<float>(ix + 1);
      const float w = fn - static_cast<float>(ix) + 1.0f;
      const float bound = s.xm * std::log(f1 / x1) + (fn - fm + 0.5f) * std::log(z / w) +
                          static_cast<float>(ix - s.m) * std::log(w * s.pp / (x1 * s.q)) + s_f1 + s_z +
                          stirling(x1) + stirling(w);
      if (alv <= bound) break;
    }
  }
  return p > 0.5f ? n - ix : ix;
}

// Inverts the distribution from 0 upward, starting at (1 - p)^sk. For sk = 2, p = 0.5 the
// probabilities are 0.25, 0.25, 0.1875; u = 0.6 leaves 0.35, then 0.1, so count is 2. On error
// count is unchanged.
void Random_Negative_Binomial(float sk, float p, int32_t& count) {
  Reset_Random_Error();
  if (sk <= 0.0f || p <= 0.0f || p >= 1.0f) {
    set_error("impermissible distribution parameter values");
    return;
  }
  float y = 0.0f;
  // For large p the whole part of sk is drawn as a sum of geometric deviates, each ln(u) / ln(p)
  // truncated: p = 0.8, u = 0.3 gives 5. Only the fraction of sk is left for inversion; if that is
  // 0, big_p is 1 and the loop adds nothing.
  if (p > 0.7f) {
    const float inv_log_p = 1.0f / std::log(p);
    const int32_t whole = int_trunc(sk);
    for (int32_t i = 0; i < whole; ++i) {
      float u;
      do u = draw();
      while (u <= 0.0f);
      y += static_cast<float>(int_trunc(std::log(u) * inv_log_p));
    }
    sk -= static_cast<float>(whole);
  }
  // Refuses a starting probability below about exp(-87.34), too small for the recurrence in single
  // precision.
  if (sk > -87.3365478515625f / std::log(1.0f - p)) {
    set_error(" P Is Too Large For This Value Of Sk");
    return;
  }
  float big_p = std::pow(1.0f - p, sk);
  float u = draw();
  float x = 0.0f;
  while (big_p <= u) {
    const float before = u;
    u -= big_p;
    big_p *= p;
    x += 1.0f;
    big_p *= sk;
    sk += 1.0f;
    big_p /= x;
    // Rounding can leave u above every remaining probability: stop there.
    if (big_p <= 0.0f || u == before) break;
  }
  count = int_trunc(y + 0.5f + x);
}

// Fisher-Yates shuffle of the values 1 to n. n is cut to the size of order, later elements stay
// untouched, and n < 1 changes nothing.
void Random_Permutation(std::span<int32_t> order, int32_t n) {
  if (n < 1) return;
  n = std::min<int32_t>(n, static_cast<int32_t>(order.size()));
  for (int32_t i = 1; i <= n; ++i) order[i - 1] = i;
  for (int32_t i = n; i >= 2; --i) {
    // i = 5 with a draw of 0.5 gives j = 3. Should rounding give i + 1, the test below makes no
    // swap, so the index stays in range.
    const int32_t j = int_trunc(draw() * static_cast<float>(i) + 1.0f);
    if (j < i) std::swap(order[i - 1], order[j - 1]);
  }
}

// The prompt goes to the console whatever units are passed; the seeds are read from input_unit and
// echoed to output_unit. While Uniform_Source is set, draw() bypasses the runtime generator seeded
// here.
void Read_Random_Seeds(int input_unit, int output_unit) {
  const int k = rt::random_seed_size();
  std::vector<int32_t> seeds(k, 0);
  rt::write(rt::kConsoleOut, "(A,I2,A)", " Enter ", k, " integers for random no. seeds: ");
  rt::read_list(input_unit, seeds);
  rt::write(output_unit, "(A,7I10/(7I10))", " Random no. seeds: ", seeds);
  rt::random_seed_put(seeds);
}

}  // namespace zorl
