// ZORL_FFT: fast Fourier transforms of complex single-precision data.
//  - Fft_Split_Radix_Inplace / Fft_Split_Radix: power-of-two lengths, unscaled
//    forward transform with exp(-2 pi i jk/N), inverse divided by N;
//    Convolve_On_Grid / Convolve_Centred convolve two sampled functions.
//  - Fft_Mixed_Radix: one dimension of an array of any extents (a
//    self-sorting mixed-radix transform; lengths with a prime factor above
//    61 by Bluestein's chirp convolution), unscaled; Fft_Array_Rank1..7 and Fft_Flat_Array
//    apply it along chosen dimensions with the unitary scale 1/sqrt(N).
//  - HFFT: three-dimensional radix-4 transform of power-of-two grids; +1 is
//    the unscaled exp(+i phi) transform, -1 the exp(-i phi) one divided by N.
// Multi-dimensional data are column-major (first index fastest).
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/array.h"

namespace zorl {

using Complex_Sp = std::complex<float>;

// A one-dimensional strided view of complex values: element k (1-based) is
// base[(k - 1) * stride]. Elements between the members are never touched.
struct Complex_View {
  Complex_Sp* base = nullptr;
  std::ptrdiff_t stride = 1;
  int32_t n = 0;

  Complex_Sp& operator()(int32_t k) const { return base[(k - 1) * stride]; }
  static Complex_View of(std::vector<Complex_Sp>& v) { return {v.data(), 1, static_cast<int32_t>(v.size())}; }
};

// ---------------------------------------------------------------- split radix
// mode "INV" (trailing blanks allowed, case-sensitive) selects the inverse.
// With status given: 1 and the array unchanged unless N is a power of two
// from 2 to 2^20, else 0. Without status the length is not validated (a
// length that is not such a power of two leaves the array unchanged).
void Fft_Split_Radix_Inplace(Complex_View array, std::optional<std::string_view> mode = std::nullopt,
                             int32_t* status = nullptr);
std::vector<Complex_Sp> Fft_Split_Radix(Complex_View array, std::optional<std::string_view> mode = std::nullopt);

struct SAMPLING_GRID_TYPE {
  int32_t Npoints = 0;
  float X_First = 0.0f;
  float X_Last = 0.0f;
};

// A sampled function: value = F(x, parameters).
using Sampled_Function = std::function<float(float x, std::span<const float> par)>;

// Cyclic convolution of F and G sampled on the grid (Npoints a power of two
// from 2 to 2^20), half-step averaged and scaled so that h * sum = 1. Other
// point counts give an empty result.
std::vector<float> Convolve_On_Grid(const Sampled_Function& f, std::span<const float> f_par, const Sampled_Function& g,
                                    std::span<const float> g_par, const SAMPLING_GRID_TYPE& grid);

// Convolution on [-t, t], t = f_par[0] * range_factor, computed on a power of
// two of points and returned (interpolated) on npoints points. npoints < 1
// gives an empty result.
std::vector<float> Convolve_Centred(const Sampled_Function& f, std::span<const float> f_par, const Sampled_Function& g,
                                    std::span<const float> g_par, float range_factor, int32_t npoints);

// ---------------------------------------------------------------- mixed radix
// Transforms in place every line of the dimension of length n whose span
// (n times the extents before it) is nspan, within ntot values:
// X(q) = sum x(r) exp(+-2 pi i rq/n), + when inverse. Unscaled. n < 2 changes
// nothing. status (when given) is 0 after success, non-zero when a work
// array could not be obtained.
void Fft_Mixed_Radix(Complex_View array, int32_t ntot, int32_t n, int32_t nspan, bool inverse,
                     int32_t* status = nullptr);

// Status of the last kernel call of the array functions (module variable).
inline int32_t Fft_Status = 0;

// Transforms along the listed dimensions (default: all, in order), scaled by
// 1/sqrt(N) with N the product of the listed extents. The argument is left
// untouched; the result has its extents with lower bounds 1. A dimension
// number outside 1..rank is skipped (it contributes nothing).
rt::Array<Complex_Sp, 1> Fft_Array_Rank1(const rt::Array<Complex_Sp, 1>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);
rt::Array<Complex_Sp, 2> Fft_Array_Rank2(const rt::Array<Complex_Sp, 2>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);
rt::Array<Complex_Sp, 3> Fft_Array_Rank3(const rt::Array<Complex_Sp, 3>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);
rt::Array<Complex_Sp, 4> Fft_Array_Rank4(const rt::Array<Complex_Sp, 4>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);
rt::Array<Complex_Sp, 5> Fft_Array_Rank5(const rt::Array<Complex_Sp, 5>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);
rt::Array<Complex_Sp, 6> Fft_Array_Rank6(const rt::Array<Complex_Sp, 6>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);
rt::Array<Complex_Sp, 7> Fft_Array_Rank7(const rt::Array<Complex_Sp, 7>& a,
                                         std::optional<std::span<const int32_t>> dims = std::nullopt,
                                         std::optional<bool> inverse = std::nullopt);

// In place on the first product(shape) elements of array read with the given
// extents. Returns false (array unchanged) when an extent is below 1, a
// listed dimension is outside 1..size(shape), or the array is too short.
bool Fft_Flat_Array(Complex_View array, std::span<const int32_t> shape,
                    std::optional<std::span<const int32_t>> dims = std::nullopt,
                    std::optional<bool> inverse = std::nullopt, int32_t* status = nullptr);

// ---------------------------------------------------------------- HFFT
// A three-dimensional grid of complex values with any element spacing per
// dimension (spacings in elements).
struct Complex_Grid3 {
  Complex_Sp* base = nullptr;
  int32_t n[3] = {0, 0, 0};
  std::ptrdiff_t stride[3] = {1, 0, 0};

  static Complex_Grid3 of(rt::Array<Complex_Sp, 3>& a);
};

// direction +1, -1 or 0 (0 leaves the grid unchanged). status 1, grid
// unchanged, when an extent is not a power of two from 8 to 2^20, the grid
// holds 2^30 points or more, or the direction is none of the three; else 0.
void HFFT(Complex_Grid3 grid, int32_t direction, int32_t& status);
void HFFT(rt::Array<Complex_Sp, 3>& grid, int32_t direction, int32_t& status);

}  // namespace zorl
