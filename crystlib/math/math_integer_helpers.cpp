// Factorials, common multiples and factors, the overflow-safe Euclidean norm,
// positions of extreme elements, lookup in ascending tables and reduction
// into the unit cell. The table of the first 1000 primes is computed by a
// sieve when the program starts (the 1000th prime is 7919).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "crystlib/math/zorl_math_general.h"

namespace zorl {

namespace {

constexpr std::array<int32_t, 1001> make_prime_table() {
  std::array<int32_t, 1001> t{};
  int32_t count = 0;
  for (int32_t c = 2; count < 1000; ++c) {
    bool prime = true;
    for (int32_t k = 1; k <= count && t[k] * t[k] <= c; ++k)
      if (c % t[k] == 0) {
        prime = false;
        break;
      }
    if (prime) t[++count] = c;
  }
  return t;
}

// Position in Prime_Table of the first prime >= value (1000 when none is).
int32_t first_prime_at_least(int64_t value) {
  const auto it = std::lower_bound(Prime_Table.begin() + 1, Prime_Table.end(), value);
  if (it == Prime_Table.end()) return 1000;
  return static_cast<int32_t>(it - Prime_Table.begin());
}

bool divides_all(Vector_View<const int32_t> v, int32_t p) {
  for (int32_t i = 1; i <= v.size(); ++i)
    if (v(i) % p != 0) return false;
  return true;
}

int64_t largest_magnitude(Vector_View<const int32_t> v) {
  int64_t m = 0;
  for (int32_t i = 1; i <= v.size(); ++i) m = std::max<int64_t>(m, std::llabs(static_cast<int64_t>(v(i))));
  return m;
}

}  // namespace

constexpr std::array<int32_t, 1001> Prime_Table = make_prime_table();

// ---- Factorials ------------------------------------------------------------------

int32_t Factorial(int32_t n) {
  if (n > 12) return 0;
  int32_t f = 1;
  for (int32_t i = 2; i <= n; ++i) f *= i;
  return f;
}
// Once the product is infinite it stays so: the loop ends there.
float Factorial_sp(int32_t n) {
  float f = 1.0f;
  for (int32_t i = 2; i <= n && !std::isinf(f); ++i) f *= static_cast<float>(i);
  return f;
}
double Factorial_dp(int32_t n) {
  double f = 1.0;
  for (int32_t i = 2; i <= n && !std::isinf(f); ++i) f *= static_cast<double>(i);
  return f;
}

// ---- Common multiples and factors ------------------------------------------------

// Trial division up to sqrt(l) + 1; the product is kept in 64 bits and a
// result beyond 32 bits wraps, as the caller keeps within the range.
int32_t Least_Common_Multiple(int32_t a, int32_t b) {
  const int32_t s = std::min(a, b), l = std::max(a, b);
  if (s <= 1) return l;
  int64_t result = 1;
  int32_t u = l, w = s;
  const int32_t top = static_cast<int32_t>(std::sqrt(static_cast<float>(l))) + 1;
  for (int32_t i = 2; i <= top; ++i) {
    while (u % i == 0 || w % i == 0) {
      result *= i;
      if (u % i == 0) u /= i;
      if (w % i == 0) w /= i;
    }
  }
  if (u > 1) result *= u;
  if (w > 1 && w != u) result *= w;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(result)));
}

// The divisor whose remainder is 1. Inputs whose remainders reach 0 before 1
// (a common factor, a value below 2) have none: 0 is returned for them.
int32_t Last_Euclid_Divisor(int32_t a, int32_t b) {
  int64_t u = std::max(a, b), w = std::min(a, b);
  while (w > 1) {
    const int64_t r = u % w;
    if (r == 1) return static_cast<int32_t>(w);
    u = w;
    w = r;
  }
  return 0;
}

namespace {

bool coprime_up_to(Vector_View<const int32_t> v, int64_t limit_value, int64_t m) {
  if (v.size() == 0) return false;
  if (m == 1) return true;
  if (m == 0) return false;
  const int32_t k = (limit_value > 7919) ? 1000 : first_prime_at_least(limit_value);
  for (int32_t i = 1; i <= k; ++i)
    if (divides_all(v, Prime_Table[i])) return false;
  return true;
}

}  // namespace

bool Coprime(Vector_View<const int32_t> v) {
  const int64_t m = largest_magnitude(v);
  return coprime_up_to(v, m, m);
}
bool Coprime(Vector_View<const int32_t> v, int32_t limit) {
  return coprime_up_to(v, limit, largest_magnitude(v));
}

// When the largest magnitude reaches 7919, all 1000 primes of the table are
// tried (the choice Coprime makes for such values).
void Reduce_By_Common_Factor(Vector_View<const int32_t> v, Vector_View<int32_t> w, int32_t& g) {
  const int32_t n = std::min(v.size(), w.size());
  for (int32_t i = 1; i <= n; ++i) w(i) = v(i);
  g = 1;
  const Vector_View<const int32_t> wv(w.data(), n, w.stride());
  const int64_t m = largest_magnitude(wv);
  if (m <= 1) return;
  const auto it = std::upper_bound(Prime_Table.begin() + 1, Prime_Table.end(), m);
  const int32_t kmax = (it == Prime_Table.end()) ? 1000 : static_cast<int32_t>(it - Prime_Table.begin());
  int64_t f = 1;
  for (int32_t k = 1; k <= kmax; ++k) {
    const int32_t p = Prime_Table[k];
    while (divides_all(wv, p)) {
      f *= p;
      for (int32_t i = 1; i <= n; ++i) w(i) /= p;
    }
  }
  g = static_cast<int32_t>(f);
}
void Reduce_By_Common_Factor(Vector_View<const int32_t> v, Vector_View<int32_t> w) {
  int32_t g;
  Reduce_By_Common_Factor(v, w, g);
}

// ---- Euclidean norm (the scaled sums of MINPACK's enorm) -----------------------

float Euclidean_Norm(int32_t n, Vector_View<const float> x) {
  if (n <= 0) return 0.0f;
  n = std::min(n, x.size());
  const float rdwarf = 3.834e-20f, rgiant = 1.304e19f;
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, x1max = 0.0f, x3max = 0.0f;
  const float agiant = rgiant / static_cast<float>(n);
  for (int32_t i = 1; i <= n; ++i) {
    const float a = std::fabs(x(i));
    if (a > rdwarf && a < agiant) {
      s2 += a * a;
    } else if (a <= rdwarf) {
      if (a > x3max) {
        const float r = x3max / a;
        s3 = 1.0f + s3 * r * r;
        x3max = a;
      } else if (a != 0.0f) {
        const float r = a / x3max;
        s3 += r * r;
      }
    } else {
      if (a > x1max) {
        const float r = x1max / a;
        s1 = 1.0f + s1 * r * r;
        x1max = a;
      } else {
        const float r = a / x1max;
        s1 += r * r;
      }
    }
  }
  if (s1 != 0.0f) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0.0f) {
    if (s2 >= x3max) return std::sqrt(s2 * (1.0f + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * std::sqrt(s3);
}

// ---- Positions of extreme elements ---------------------------------------------

namespace {

template <class T>
int32_t extreme_location(Vector_View<const T> v, bool largest) {
  T best = largest ? (std::numeric_limits<T>::has_infinity ? -std::numeric_limits<T>::infinity()
                                                            : std::numeric_limits<T>::lowest())
                   : (std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                                            : std::numeric_limits<T>::max());
  int32_t pos = 1;
  for (int32_t i = 1; i <= v.size(); ++i) {
    if (largest ? (v(i) > best) : (v(i) < best)) {
      best = v(i);
      pos = i;
    }
  }
  return pos;
}

}  // namespace

int32_t Max_Location_Int(Vector_View<const int32_t> v) { return extreme_location(v, true); }
int32_t Max_Location(Vector_View<const float> v) { return extreme_location(v, true); }
int32_t Max_Location_dp(Vector_View<const double> v) { return extreme_location(v, true); }
int32_t Min_Location_Int(Vector_View<const int32_t> v) { return extreme_location(v, false); }
int32_t Min_Location(Vector_View<const float> v) { return extreme_location(v, false); }
int32_t Min_Location_dp(Vector_View<const double> v) { return extreme_location(v, false); }

// ---- Table lookup ------------------------------------------------------------------

namespace {

// n is cut to the table passed so the search never reads past it.
template <class T>
int32_t locate(Vector_View<const T> t, int32_t n, T x) {
  n = std::min(n, t.size());
  if (n < 1) return 0;
  if (x <= t(1)) return 1;
  if (x >= t(n)) return n;
  const bool ascending = t(1) < t(n);
  int32_t lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (ascending == (t(mid) < x))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

int32_t Locate_In_Table(Vector_View<const float> t, int32_t n, float x) { return locate(t, n, x); }
int32_t Locate_In_Array(Vector_View<const float> t, float x) { return locate(t, t.size(), x); }
int32_t Locate_In_Int_Table(Vector_View<const int32_t> t, int32_t n, int32_t x) { return locate(t, n, x); }
int32_t Locate_In_Int_Array(Vector_View<const int32_t> t, int32_t x) { return locate(t, t.size(), x); }

// ---- Unit cell -----------------------------------------------------------------------

std::vector<float> Reduce_Into_Cell(Vector_View<const float> x) {
  std::vector<float> r(static_cast<size_t>(x.size()));
  for (int32_t i = 1; i <= x.size(); ++i) {
    const float y = x(i) + 10.0f;
    r[static_cast<size_t>(i - 1)] = y - std::trunc(y);
  }
  return r;
}

}  // namespace zorl
