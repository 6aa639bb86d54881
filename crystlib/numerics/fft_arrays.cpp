// Transforms of complex arrays of rank 1 to 7, and of a flat array read with
// any list of extents, along chosen dimensions with the unitary scale
// 1/sqrt(N); each listed dimension is one call of the mixed-radix kernel.
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "crystlib/numerics/zorl_fft.h"

namespace zorl {

namespace {

// The list of dimensions to transform: the first min(size, rank) entries of
// dims, or 1..rank. Entries outside 1..rank are dropped (they name no
// dimension; with them the kernel would get a span of 0).
std::vector<int32_t> dimension_list(std::optional<std::span<const int32_t>> dims, int rank) {
  std::vector<int32_t> list;
  if (dims.has_value()) {
    const size_t count = std::min(dims->size(), static_cast<size_t>(rank));
    for (size_t i = 0; i < count; ++i)
      if ((*dims)[i] >= 1 && (*dims)[i] <= rank) list.push_back((*dims)[i]);
  } else {
    for (int d = 1; d <= rank; ++d) list.push_back(d);
  }
  return list;
}

// Scales by 1/sqrt(N) and calls the kernel once per listed dimension; stops
// after a kernel call that leaves a non-zero status.
void transform_listed(Complex_View data, const std::vector<int32_t>& extents, const std::vector<int32_t>& list,
                      bool inverse, int32_t* status) {
  int32_t ntot = 1;
  for (int32_t e : extents) ntot *= e;
  int32_t count = 1;
  for (int32_t d : list) count *= extents[d - 1];
  const float s = std::sqrt(1.0f / static_cast<float>(count));
  for (int32_t k = 1; k <= ntot; ++k) data(k) = {data(k).real() * s, data(k).imag() * s};
  for (int32_t d : list) {
    int32_t span = 1;
    for (int32_t i = 1; i <= d; ++i) span *= extents[i - 1];
    Fft_Mixed_Radix(data, ntot, extents[d - 1], span, inverse, status);
    if (status != nullptr && *status != 0) break;
  }
}

template <int Rank>
rt::Array<Complex_Sp, Rank> transform_array(const rt::Array<Complex_Sp, Rank>& array,
                                            std::optional<std::span<const int32_t>> dims,
                                            std::optional<bool> inverse) {
  std::vector<int32_t> extents(Rank);
  for (int d = 1; d <= Rank; ++d) extents[d - 1] = static_cast<int32_t>(array.allocated() ? array.size(d) : 0);
  const auto bounds = [&]<size_t... I>(std::index_sequence<I...>) {
    return std::array<rt::Bounds, Rank>{rt::Bounds(extents[I])...};
  }(std::make_index_sequence<Rank>{});
  rt::Array<Complex_Sp, Rank> result;
  result.allocate(bounds);
  if (result.size() == 0) return result;  // no elements: nothing to transform
  // Ranks 2 to 7 work in a contiguous copy; rank 1 works in the result.
  std::vector<Complex_Sp> work;
  Complex_View view;
  if (Rank == 1) {
    std::copy(array.begin(), array.end(), result.begin());
    view = {result.data(), 1, static_cast<int32_t>(result.size())};
  } else {
    work.assign(array.begin(), array.end());
    view = Complex_View::of(work);
  }
  transform_listed(view, extents, dimension_list(dims, Rank), inverse.value_or(false), &Fft_Status);
  if (Rank != 1) std::copy(work.begin(), work.end(), result.begin());
  return result;
}

}  // namespace

rt::Array<Complex_Sp, 1> Fft_Array_Rank1(const rt::Array<Complex_Sp, 1>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<1>(a, d, inv);
}
rt::Array<Complex_Sp, 2> Fft_Array_Rank2(const rt::Array<Complex_Sp, 2>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<2>(a, d, inv);
}
rt::Array<Complex_Sp, 3> Fft_Array_Rank3(const rt::Array<Complex_Sp, 3>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<3>(a, d, inv);
}
rt::Array<Complex_Sp, 4> Fft_Array_Rank4(const rt::Array<Complex_Sp, 4>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<4>(a, d, inv);
}
rt::Array<Complex_Sp, 5> Fft_Array_Rank5(const rt::Array<Complex_Sp, 5>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<5>(a, d, inv);
}
rt::Array<Complex_Sp, 6> Fft_Array_Rank6(const rt::Array<Complex_Sp, 6>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<6>(a, d, inv);
}
rt::Array<Complex_Sp, 7> Fft_Array_Rank7(const rt::Array<Complex_Sp, 7>& a, std::optional<std::span<const int32_t>> d,
                                         std::optional<bool> inv) {
  return transform_array<7>(a, d, inv);
}

bool Fft_Flat_Array(Complex_View array, std::span<const int32_t> shape, std::optional<std::span<const int32_t>> dims,
                    std::optional<bool> inverse, int32_t* status) {
  int64_t ntot = 1;
  for (int32_t e : shape) {
    if (e < 1) return false;
    ntot *= e;
    if (ntot > INT32_MAX) return false;
  }
  if (ntot > array.n) return false;
  const int rank = static_cast<int>(shape.size());
  if (dims.has_value()) {
    const size_t count = std::min(dims->size(), shape.size());
    for (size_t i = 0; i < count; ++i)
      if ((*dims)[i] < 1 || (*dims)[i] > rank) return false;
  }
  const std::vector<int32_t> extents(shape.begin(), shape.end());
  transform_listed(array, extents, dimension_list(dims, rank), inverse.value_or(false), status);
  return true;
}

}  // namespace zorl
