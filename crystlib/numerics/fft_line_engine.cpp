// Self-sorting mixed-radix line transform and the chirp convolution for
// lengths with large prime factors (see fft_line_engine.h).
#include "crystlib/numerics/fft_line_engine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace zorl::fft_internal {

namespace {

// One complex value in registers. The passes read and write separate
// arrays of real and imaginary parts (see Planar), so that each operation
// below is one vector instruction over consecutive butterflies; the
// arithmetic is that of std::complex, without its slow path for infinities.
template <class Real>
struct Cv {
  Real re, im;
};
template <class Real>
inline Cv<Real> operator+(Cv<Real> a, Cv<Real> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class Real>
inline Cv<Real> operator-(Cv<Real> a, Cv<Real> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class Real>
inline Cv<Real> operator*(Real s, Cv<Real> a) {
  return {s * a.re, s * a.im};
}
template <class Real>
inline Cv<Real> mul(Cv<Real> a, Cv<Real> b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class Cx>
inline Cx mul(Cx a, Cx b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Sign i z: +i z = (-y, x), -i z = (y, -x). The sign is a template
// argument so that the butterflies carry no branch.
template <int Sign, class Real>
inline Cv<Real> times_i(Cv<Real> z) {
  if constexpr (Sign > 0)
    return {-z.im, z.re};
  else
    return {z.im, -z.re};
}

// The two layouts of a line: the caller's interleaved complex values (read
// by the first pass, written by the last) and the separate real and
// imaginary arrays of the passes between.
template <class Real>
struct Interleaved {
  Real* p;
  Cv<Real> load(int64_t i) const { return {p[2 * i], p[2 * i + 1]}; }
  void store(int64_t i, Cv<Real> v) const {
    p[2 * i] = v.re;
    p[2 * i + 1] = v.im;
  }
};
template <class Real>
struct Planar {
  Real* re;
  Real* im;
  Cv<Real> load(int64_t i) const { return {re[i], im[i]}; }
  void store(int64_t i, Cv<Real> v) const {
    re[i] = v.re;
    im[i] = v.im;
  }
};

// exp(sign 2 pi i num / den) in double precision; num is reduced first so
// that the angle is exact to the last bit whatever the length.
std::complex<double> root(int64_t num, int64_t den, int sign) {
  num %= den;
  if (num < 0) num += den;
  const double angle = 2.0 * std::numbers::pi * static_cast<double>(num) / static_cast<double>(den);
  return {std::cos(angle), sign * std::sin(angle)};
}

std::vector<int32_t> factor_radices(int32_t n) {
  std::vector<int32_t> r;
  while (n % 8 == 0) {
    r.push_back(8);
    n /= 8;
  }
  while (n % 4 == 0) {
    r.push_back(4);
    n /= 4;
  }
  if (n % 2 == 0) {
    r.push_back(2);
    n /= 2;
  }
  for (int32_t p = 3; n > 1; p += 2) {
    if (int64_t{p} * p > n) {
      r.push_back(n);  // the remaining prime
      break;
    }
    while (n % p == 0) {
      r.push_back(p);
      n /= p;
    }
  }
  return r;
}

// The twiddles of one pass: w^(r k) at (r - 1) ns + k, real and imaginary
// parts apart.
template <class Real>
struct Twiddles {
  const Real* re;
  const Real* im;
  Cv<Real> at(int64_t i) const { return {re[i], im[i]}; }
};

// One pass of radix R over the n values of in, written to out: butterfly j
// (block b, position k < ns) takes in[j + r n/R] times its twiddle
// tw[(r - 1) ns + k] for r = 0..R-1 and writes its R outputs ns apart from
// b ns R + k: dft(a, out, o, ns) writes the R-point transform of a to
// out[o], out[o + ns], ... out[o + (R-1) ns]. The butterflies are inlined
// into the pass, so that each pass runs as one vector loop.
template <int R, class Real, class In, class Out, class Dft>
void radix_pass(In in, Out out, int32_t n, int32_t ns, Twiddles<Real> tw, const Dft& dft) {
  const int32_t stride = n / R;
  if (ns == 1) {
    // First pass: every twiddle is 1, one butterfly per block.
#pragma GCC ivdep
    for (int32_t j = 0; j < stride; ++j) {
      Cv<Real> a[R];
#pragma GCC unroll 16
      for (int r = 0; r < R; ++r) a[r] = in.load(j + r * stride);
      dft(a, out, j * R, 1);
    }
    return;
  }
  for (int32_t b = 0; b < stride / ns; ++b) {
    // The butterflies of one block read and write consecutive values: one
    // vector loop.
#pragma GCC ivdep
    for (int32_t k = 0; k < ns; ++k) {
      const int32_t j = b * ns + k;
      Cv<Real> a[R];
      a[0] = in.load(j);
#pragma GCC unroll 16
      for (int r = 1; r < R; ++r) a[r] = mul(in.load(j + r * stride), tw.at((r - 1) * ns + k));
      dft(a, out, b * ns * R + k, ns);
    }
  }
}

template <class Real, class Driver>
void radix2(const Driver& drive) {
  drive.template run<2>([](const Cv<Real>* a, auto y, int32_t o, int32_t ns) __attribute__((always_inline)) {
    y.store(o, a[0] + a[1]);
    y.store(o + ns, a[0] - a[1]);
  });
}

template <int Sign, class Real, class Driver>
void radix4(const Driver& drive) {
  drive.template run<4>([](const Cv<Real>* a, auto y, int32_t o, int32_t ns) __attribute__((always_inline)) {
    const auto t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], t3 = times_i<Sign>(a[1] - a[3]);
    y.store(o, t0 + t2);
    y.store(o + ns, t1 + t3);
    y.store(o + 2 * ns, t0 - t2);
    y.store(o + 3 * ns, t1 - t3);
  });
}

template <int Sign, class Real, class Driver>
void radix8(const Driver& drive) {
  const Real h = static_cast<Real>(0.70710678118654752440);  // 1 / sqrt 2
  drive.template run<8>([h](const Cv<Real>* a, auto y, int32_t o, int32_t ns) __attribute__((always_inline)) {
    // Four-point transforms of the even and the odd inputs, joined by the
    // powers of w = exp(sign i pi / 4).
    const auto e0 = a[0] + a[4], e1 = a[0] - a[4], e2 = a[2] + a[6], e3 = times_i<Sign>(a[2] - a[6]);
    const auto o0 = a[1] + a[5], o1 = a[1] - a[5], o2 = a[3] + a[7], o3 = times_i<Sign>(a[3] - a[7]);
    const auto E0 = e0 + e2, E1 = e1 + e3, E2 = e0 - e2, E3 = e1 - e3;
    const auto O0 = o0 + o2, O1 = o1 + o3, O2 = o0 - o2, O3 = o1 - o3;
    const auto W1 = h * (O1 + times_i<Sign>(O1));
    const auto W2 = times_i<Sign>(O2);
    const auto W3 = h * (times_i<Sign>(O3) - O3);
    y.store(o, E0 + O0);
    y.store(o + 4 * ns, E0 - O0);
    y.store(o + ns, E1 + W1);
    y.store(o + 5 * ns, E1 - W1);
    y.store(o + 2 * ns, E2 + W2);
    y.store(o + 6 * ns, E2 - W2);
    y.store(o + 3 * ns, E3 + W3);
    y.store(o + 7 * ns, E3 - W3);
  });
}

template <int Sign, class Real, class Driver>
void radix3(const Driver& drive) {
  const Real s60 = static_cast<Real>(0.86602540378443864676);  // sin 60
  drive.template run<3>([s60](const Cv<Real>* a, auto y, int32_t o, int32_t ns) __attribute__((always_inline)) {
    const auto t = a[1] + a[2];
    const auto m = a[0] - static_cast<Real>(0.5) * t;
    const auto d = times_i<Sign>(s60 * (a[1] - a[2]));
    y.store(o, a[0] + t);
    y.store(o + ns, m + d);
    y.store(o + 2 * ns, m - d);
  });
}

template <int Sign, class Real, class Driver>
void radix5(const Driver& drive) {
  constexpr Real c1 = static_cast<Real>(0.30901699437494742410);   // cos 72
  constexpr Real c2 = static_cast<Real>(-0.80901699437494742410);  // cos 144
  constexpr Real s1 = static_cast<Real>(0.95105651629515357212);   // sin 72
  constexpr Real s2 = static_cast<Real>(0.58778525229247312917);   // sin 144
  drive.template run<5>([=](const Cv<Real>* a, auto y, int32_t o, int32_t ns) __attribute__((always_inline)) {
    const auto p14 = a[1] + a[4], m14 = a[1] - a[4], p23 = a[2] + a[3], m23 = a[2] - a[3];
    const auto r1 = a[0] + c1 * p14 + c2 * p23;
    const auto r2 = a[0] + c2 * p14 + c1 * p23;
    const auto i1 = times_i<Sign>(s1 * m14 + s2 * m23);
    const auto i2 = times_i<Sign>(s2 * m14 - s1 * m23);
    y.store(o, a[0] + p14 + p23);
    y.store(o + ns, r1 + i1);
    y.store(o + 4 * ns, r1 - i1);
    y.store(o + 2 * ns, r2 + i2);
    y.store(o + 3 * ns, r2 - i2);
  });
}

// Odd radix P by pairs as radix_odd below, the same operations in the same
// order, with P known so that the pass runs as one vector loop.
template <int P, class Real, class Driver>
void radix_prime(const Driver& drive, const std::complex<Real>* roots) {
  drive.template run<P>([roots](const Cv<Real>* a, auto y, int32_t o, int32_t ns) __attribute__((always_inline)) {
    constexpr int half = P / 2;
    Cv<Real> sum[half + 1], dif[half + 1];
    Cv<Real> total = a[0];
#pragma GCC unroll 16
    for (int r = 1; r <= half; ++r) {
      sum[r] = a[r] + a[P - r];
      dif[r] = a[r] - a[P - r];
      total = total + sum[r];
    }
    y.store(o, total);
#pragma GCC unroll 16
    for (int q = 1; q <= half; ++q) {
      Cv<Real> re = a[0], im{0, 0};
#pragma GCC unroll 16
      for (int r = 1; r <= half; ++r) {
        const int idx = (q * r) % P;
        re = re + roots[idx].real() * sum[r];
        im = im + roots[idx].imag() * dif[r];
      }
      const Cv<Real> rot{-im.im, im.re};  // i times im
      y.store(o + q * ns, re + rot);
      y.store(o + (P - q) * ns, re - rot);
    }
  });
}

// Odd radix p by pairs: with s_r = a_r + a_(p-r) and d_r = a_r - a_(p-r),
// X_q = a_0 + sum c_qr s_r + i sum t_qr d_r and X_(p-q) the same with the
// second sum subtracted (c and t: real and imaginary parts of the roots),
// a quarter of the products of the plain sum.
template <class Real, class In, class Out>
void radix_odd(In in, Out out, int32_t n, int32_t ns, int32_t p, Twiddles<Real> tw,
               const std::complex<Real>* roots) {
  const int32_t stride = n / p;
  const int32_t half = p / 2;
  Cv<Real> a[Max_Direct_Factor], sum[Max_Direct_Factor / 2 + 1], dif[Max_Direct_Factor / 2 + 1];
  for (int32_t b = 0; b < stride / ns; ++b)
    for (int32_t k = 0; k < ns; ++k) {
      const int32_t j = b * ns + k;
      a[0] = in.load(j);
      for (int32_t r = 1; r < p; ++r)
        a[r] = ns == 1 ? in.load(j + r * stride) : mul(in.load(j + r * stride), tw.at((r - 1) * ns + k));
      Cv<Real> total = a[0];
      for (int32_t r = 1; r <= half; ++r) {
        sum[r] = a[r] + a[p - r];
        dif[r] = a[r] - a[p - r];
        total = total + sum[r];
      }
      const int32_t o = b * ns * p + k;
      out.store(o, total);
      for (int32_t q = 1; q <= half; ++q) {
        Cv<Real> re = a[0], im{0, 0};
        int32_t idx = 0;
        for (int32_t r = 1; r <= half; ++r) {
          idx += q;
          if (idx >= p) idx -= p;
          re = re + roots[idx].real() * sum[r];
          im = im + roots[idx].imag() * dif[r];
        }
        const Cv<Real> rot{-im.im, im.re};  // i times im
        out.store(o + q * ns, re + rot);
        out.store(o + (p - q) * ns, re - rot);
      }
    }
}

bool has_large_factor(const std::vector<int32_t>& radices) {
  return std::any_of(radices.begin(), radices.end(), [](int32_t r) { return r > Max_Direct_Factor; });
}

std::shared_ptr<const Bluestein_Plan> make_bluestein_plan(int32_t n, int sign) {
  auto plan = std::make_shared<Bluestein_Plan>();
  plan->n = n;
  int32_t m = 1;
  while (m < 2 * n - 1) m *= 2;
  plan->m = m;
  plan->chirp.resize(n);
  // exp(sign i pi k^2 / n) = exp(sign 2 pi i (k^2 mod 2n) / 2n).
  for (int32_t k = 0; k < n; ++k) plan->chirp[k] = root(int64_t{k} * k % (2 * int64_t{n}), 2 * int64_t{n}, sign);
  plan->forward = make_stockham_plan<double>(m, -1);
  plan->backward = make_stockham_plan<double>(m, +1);
  std::vector<std::complex<double>> b(m, 0.0), work(stockham_work_values(*plan->forward));
  b[0] = std::conj(plan->chirp[0]);
  for (int32_t k = 1; k < n; ++k) b[k] = b[m - k] = std::conj(plan->chirp[k]);
  stockham(*plan->forward, b.data(), work.data());
  for (auto& v : b) v /= static_cast<double>(m);
  plan->kernel_spectrum = std::move(b);
  return plan;
}

void bluestein(const Bluestein_Plan& plan, std::complex<float>* x, std::complex<double>* a,
               std::complex<double>* work) {
  const int32_t n = plan.n, m = plan.m;
  for (int32_t k = 0; k < n; ++k) a[k] = mul(std::complex<double>(x[k]), plan.chirp[k]);
  std::fill(a + n, a + m, std::complex<double>(0.0));
  stockham(*plan.forward, a, work);
  for (int32_t k = 0; k < m; ++k) a[k] = mul(a[k], plan.kernel_spectrum[k]);
  stockham(*plan.backward, a, work);
  for (int32_t k = 0; k < n; ++k) x[k] = std::complex<float>(mul(a[k], plan.chirp[k]));
}

bool is_prime(int32_t n) {
  if (n < 2) return false;
  for (int32_t p = 2; int64_t{p} * p <= n; ++p)
    if (n % p == 0) return false;
  return true;
}

int32_t power_mod(int64_t base, int64_t e, int32_t n) {
  int64_t r = 1;
  base %= n;
  for (; e > 0; e >>= 1) {
    if (e & 1) r = r * base % n;
    base = base * base % n;
  }
  return static_cast<int32_t>(r);
}

// The least generator of the multiplicative group mod the prime n: no
// g^((n-1)/q) is 1 for a prime factor q of n - 1.
int32_t group_generator(int32_t n) {
  std::vector<int32_t> factors;
  int32_t m = n - 1;
  for (int32_t q = 2; int64_t{q} * q <= m; ++q)
    if (m % q == 0) {
      factors.push_back(q);
      while (m % q == 0) m /= q;
    }
  if (m > 1) factors.push_back(m);
  for (int32_t g = 2;; ++g)
    if (std::none_of(factors.begin(), factors.end(), [&](int32_t q) { return power_mod(g, (n - 1) / q, n) == 1; }))
      return g;
}

// A prime length above the direct factors whose predecessor has none.
bool takes_rader(int32_t n, const std::vector<int32_t>& radices) {
  if (n <= Max_Direct_Factor || radices.size() != 1 || radices.front() != n || !is_prime(n)) return false;
  return !has_large_factor(factor_radices(n - 1));
}

}  // namespace

template <class Real>
std::shared_ptr<const Stockham_Plan<Real>> make_stockham_plan(int32_t n, int sign) {
  auto plan = std::make_shared<Stockham_Plan<Real>>();
  plan->n = n;
  plan->sign = sign;
  plan->radices = factor_radices(n);
  int32_t ns = 1;
  for (const int32_t r : plan->radices) {
    plan->twiddle_offset.push_back(plan->twiddle_re.size());
    for (int32_t q = 1; q < r; ++q)
      for (int32_t k = 0; k < ns; ++k) {
        const std::complex<Real> w(root(int64_t{q} * k, int64_t{ns} * r, sign));
        plan->twiddle_re.push_back(w.real());
        plan->twiddle_im.push_back(w.imag());
      }
    plan->root_offset.push_back(plan->roots.size());
    if (r > 5)
      for (int32_t k = 0; k < r; ++k) plan->roots.push_back(std::complex<Real>(root(k, r, sign)));
    ns *= r;
  }
  return plan;
}

namespace {

std::shared_ptr<const Rader_Plan> make_rader_plan(int32_t n, int sign) {
  auto plan = std::make_shared<Rader_Plan>();
  plan->n = n;
  const int32_t m = n - 1, g = group_generator(n), g_inverse = power_mod(g, n - 2, n);
  plan->gather.resize(m);
  plan->scatter.resize(m);
  for (int64_t k = 0, up = 1, down = 1; k < m; ++k, up = up * g % n, down = down * g_inverse % n) {
    plan->gather[k] = static_cast<int32_t>(up);
    plan->scatter[k] = static_cast<int32_t>(down);
  }
  plan->forward = make_stockham_plan<double>(m, -1);
  plan->backward = make_stockham_plan<double>(m, +1);
  std::vector<std::complex<double>> c(m), work(stockham_work_values(*plan->forward));
  for (int32_t j = 0; j < m; ++j) c[j] = root(plan->scatter[j], n, sign);
  stockham(*plan->forward, c.data(), work.data());
  for (auto& v : c) v /= static_cast<double>(m);
  plan->kernel_spectrum = std::move(c);
  return plan;
}

void rader(const Rader_Plan& plan, std::complex<float>* x, std::complex<double>* a, std::complex<double>* work) {
  const int32_t m = plan.n - 1;
  const std::complex<double> x0(x[0]);
  for (int32_t k = 0; k < m; ++k) a[k] = std::complex<double>(x[plan.gather[k]]);
  stockham(*plan.forward, a, work);
  const std::complex<double> total = x0 + a[0];  // a[0]: the sum of the other inputs
  for (int32_t k = 0; k < m; ++k) a[k] = mul(a[k], plan.kernel_spectrum[k]);
  stockham(*plan.backward, a, work);
  x[0] = std::complex<float>(total);
  for (int32_t q = 0; q < m; ++q) x[plan.scatter[q]] = std::complex<float>(x0 + a[q]);
}

// The butterfly of radix r run by drive (a pass over a line, or over
// lanes of lines); false for the odd radices above 5. The direction is a
// template argument of the kernels.
template <int Sign, class Real, class Driver>
bool run_butterfly(int32_t r, const Driver& drive, const std::complex<Real>* roots) {
  switch (r) {
    case 7: radix_prime<7, Real>(drive, roots); return true;
    case 11: radix_prime<11, Real>(drive, roots); return true;
    case 13: radix_prime<13, Real>(drive, roots); return true;
    case 2: radix2<Real>(drive); return true;
    case 3: radix3<Sign, Real>(drive); return true;
    case 4: radix4<Sign, Real>(drive); return true;
    case 5: radix5<Sign, Real>(drive); return true;
    case 8: radix8<Sign, Real>(drive); return true;
    default: return false;
  }
}

template <class Real, class In, class Out>
struct Line_Pass {
  In in;
  Out out;
  int32_t n, ns;
  Twiddles<Real> tw;
  template <int R, class Dft>
  void run(const Dft& dft) const {
    radix_pass<R, Real>(in, out, n, ns, tw, dft);
  }
};

// One pass of radix r.
template <int Sign, class Real, class In, class Out>
void pass(int32_t r, In in, Out out, int32_t n, int32_t ns, Twiddles<Real> tw, const std::complex<Real>* roots) {
  if (!run_butterfly<Sign, Real>(r, Line_Pass<Real, In, Out>{in, out, n, ns, tw}, roots))
    radix_odd<Real>(in, out, n, ns, r, tw, roots);
}

template <class Real, class In, class Out>
void pass(const Stockham_Plan<Real>& plan, std::size_t s, In in, Out out, int32_t ns) {
  const int32_t r = plan.radices[s];
  const Twiddles<Real> tw{plan.twiddle_re.data() + plan.twiddle_offset[s],
                          plan.twiddle_im.data() + plan.twiddle_offset[s]};
  const std::complex<Real>* roots = plan.roots.data() + plan.root_offset[s];
  if (plan.sign > 0)
    pass<+1>(r, in, out, plan.n, ns, tw, roots);
  else
    pass<-1>(r, in, out, plan.n, ns, tw, roots);
}

}  // namespace

// The first pass reads the interleaved values of x, the last writes them
// back; the passes between go back and forth between two planar copies in
// work. A single pass is one butterfly, which reads all its inputs before
// it writes, so it runs in place.
template <class Real>
void stockham(const Stockham_Plan<Real>& plan, std::complex<Real>* x, std::complex<Real>* work) {
  const int32_t n = plan.n;
  const Interleaved<Real> line{reinterpret_cast<Real*>(x)};
  const std::size_t passes = plan.radices.size();
  if (passes == 1) {
    pass(plan, 0, line, line, 1);
    return;
  }
  Real* w = reinterpret_cast<Real*>(work);
  Planar<Real> in{w, w + n}, out{w + 2 * n, w + 3 * n};
  pass(plan, 0, line, in, 1);
  int32_t ns = plan.radices[0];
  for (std::size_t s = 1; s + 1 < passes; ++s) {
    pass(plan, s, in, out, ns);
    std::swap(in, out);
    ns *= plan.radices[s];
  }
  pass(plan, passes - 1, in, line, ns);
}

template std::shared_ptr<const Stockham_Plan<float>> make_stockham_plan<float>(int32_t, int);
template std::shared_ptr<const Stockham_Plan<double>> make_stockham_plan<double>(int32_t, int);
template void stockham<float>(const Stockham_Plan<float>&, std::complex<float>*, std::complex<float>*);
template void stockham<double>(const Stockham_Plan<double>&, std::complex<double>*, std::complex<double>*);

template <class Real>
std::size_t stockham_work_values(const Stockham_Plan<Real>& plan) {
  return plan.radices.size() > 1 ? 2 * static_cast<std::size_t>(plan.n) : 0;
}

template std::size_t stockham_work_values<float>(const Stockham_Plan<float>&);
template std::size_t stockham_work_values<double>(const Stockham_Plan<double>&);

namespace {

std::size_t convolution_values(const Stockham_Plan<double>& plan) {
  return static_cast<std::size_t>(plan.n) + stockham_work_values(plan);
}

}  // namespace

bool acquire_line_work(const Line_Plan& plan, Line_Work& work, std::size_t cap_bytes) {
  const std::size_t single = plan.direct ? stockham_work_values(*plan.direct) : 0;
  // The convolution's line of m values and its transforms' work.
  const std::size_t twice = plan.bluestein ? convolution_values(*plan.bluestein->forward)
                            : plan.rader   ? convolution_values(*plan.rader->forward)
                                           : 0;
  if (single * sizeof(std::complex<float>) > cap_bytes || twice * sizeof(std::complex<double>) > cap_bytes)
    return false;
  try {
    work.single.resize(single);
    work.twice.resize(twice);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::shared_ptr<const Line_Plan> line_plan(int32_t n, bool inverse) {
  struct Cached {
    bool inverse;
    std::shared_ptr<const Line_Plan> plan;
  };
  // A few recent plans per thread: an array transform asks for one per
  // dimension, repeatedly.
  thread_local std::vector<Cached> cache;
  for (const auto& c : cache)
    if (c.plan->n == n && c.inverse == inverse) return c.plan;
  const int sign = inverse ? +1 : -1;
  auto plan = std::make_shared<Line_Plan>();
  plan->n = n;
  const std::vector<int32_t> radices = factor_radices(n);
  if (takes_rader(n, radices))
    plan->rader = make_rader_plan(n, sign);
  else if (has_large_factor(radices))
    plan->bluestein = make_bluestein_plan(n, sign);
  else
    plan->direct = make_stockham_plan<float>(n, sign);
  if (cache.size() >= 6) cache.erase(cache.begin());
  cache.push_back({inverse, plan});
  return plan;
}

void transform_line(const Line_Plan& plan, std::complex<float>* x, Line_Work& work) {
  if (plan.direct) {
    stockham(*plan.direct, x, work.single.data());
    return;
  }
  if (plan.rader) {
    rader(*plan.rader, x, work.twice.data(), work.twice.data() + (plan.n - 1));
    return;
  }
  const int32_t m = plan.bluestein->m;
  bluestein(*plan.bluestein, x, work.twice.data(), work.twice.data() + m);
}

}  // namespace zorl::fft_internal
