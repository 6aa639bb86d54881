// The line transform under the mixed-radix kernel: a self-sorting
// (Stockham) transform of one contiguous line of any length, radix 8, 4, 2,
// 3, 5 and odd factors up to Max_Direct_Factor, with every twiddle factor
// evaluated in double precision; a length with a larger prime factor costs
// O(n log n) instead of O(n p) through a convolution in double precision: a
// prime whose predecessor has only direct factors through Rader's cyclic
// convolution of length n - 1, any other through Bluestein's chirp
// convolution on a power-of-two transform of at least 2n - 1.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorl::fft_internal {

// Largest prime factor transformed directly (O(p) work per output value);
// a length with a larger one takes the chirp convolution.
inline constexpr int32_t Max_Direct_Factor = 61;

template <class Real>
struct Stockham_Plan {
  using Cx = std::complex<Real>;
  int32_t n = 0;
  int sign = -1;                 // -1: exp(-2 pi i jk/n), +1: exp(+2 pi i jk/n)
  std::vector<int32_t> radices;  // in the order applied
  // Per stage s: the twiddles w^(r j) for j < Ns(s) and r = 1..radix-1, at
  // twiddle_offset[s] + (r - 1) Ns(s) + j (consecutive in j, as the
  // butterflies of a block run), real and imaginary parts apart.
  std::vector<std::size_t> twiddle_offset;
  std::vector<Real> twiddle_re, twiddle_im;
  // Roots exp(sign 2 pi i k / p), k < p, of each odd radix above 5, at
  // root_offset[s].
  std::vector<std::size_t> root_offset;
  std::vector<Cx> roots;
};

// Chirp convolution for lengths with a large prime factor.
struct Bluestein_Plan {
  int32_t n = 0;
  int32_t m = 0;  // power of two >= 2n - 1
  std::vector<std::complex<double>> chirp;            // exp(sign i pi k^2 / n), k < n
  std::vector<std::complex<double>> kernel_spectrum;  // transform of the conjugate chirp, divided by m
  std::shared_ptr<const Stockham_Plan<double>> forward, backward;
};

// Rader's cyclic convolution for a prime length n: with g a generator of
// the multiplicative group mod n, X(g^-q) = x(0) + sum_k x(g^k) w^(g^(k-q)),
// a cyclic convolution of length n - 1 of the inputs in generator order.
struct Rader_Plan {
  int32_t n = 0;
  std::vector<int32_t> gather;   // g^k mod n, k < n - 1: the inputs' order
  std::vector<int32_t> scatter;  // g^-q mod n, q < n - 1: the outputs' places
  std::vector<std::complex<double>> kernel_spectrum;  // transform of w^(g^-j), divided by n - 1
  std::shared_ptr<const Stockham_Plan<double>> forward, backward;
};

struct Line_Plan {
  int32_t n = 0;
  std::shared_ptr<const Stockham_Plan<float>> direct;  // null when a convolution is set
  std::shared_ptr<const Rader_Plan> rader;
  std::shared_ptr<const Bluestein_Plan> bluestein;
};

// Work values left uninitialised (every value is written before it is
// read): clearing the tens of megabytes of a long convolution would cost a
// tenth of its transform. Grows, never shrinks.
// The storage holds the real and imaginary parts as plain reals, which
// default initialisation leaves as they are (std::complex would be cleared).
template <class Real>
struct Work_Values {
  std::unique_ptr<Real[]> parts;
  std::size_t size = 0;  // complex values
  void resize(std::size_t n) {
    if (n <= size) return;
    parts.reset();
    size = 0;
    parts.reset(new Real[2 * n]);
    size = n;
  }
  std::complex<Real>* data() { return reinterpret_cast<std::complex<Real>*>(parts.get()); }
};

// Work storage of one line transform.
struct Line_Work {
  Work_Values<float> single;   // the direct transform's work
  Work_Values<double> twice;   // the convolution's line and its transforms' work
};

// The plan of length n >= 2 and direction (inverse: exp(+...)); plans are
// kept per thread for the last few lengths used. May throw std::bad_alloc.
std::shared_ptr<const Line_Plan> line_plan(int32_t n, bool inverse);

// Sizes work for plan; false when an array would exceed cap_bytes or cannot
// be obtained.
bool acquire_line_work(const Line_Plan& plan, Line_Work& work, std::size_t cap_bytes);

// Transforms the n contiguous values at x in place.
void transform_line(const Line_Plan& plan, std::complex<float>* x, Line_Work& work);

// Complex values of work that stockham needs: two planar copies of the
// line, none for a single pass.
template <class Real>
std::size_t stockham_work_values(const Stockham_Plan<Real>& plan);

template <class Real>
void stockham(const Stockham_Plan<Real>& plan, std::complex<Real>* x, std::complex<Real>* work);

template <class Real>
std::shared_ptr<const Stockham_Plan<Real>> make_stockham_plan(int32_t n, int sign);

}  // namespace zorl::fft_internal
