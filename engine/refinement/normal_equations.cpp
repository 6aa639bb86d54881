// Solution of the normal equations (see normal_equations.h).
#include "engine/refinement/normal_equations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/listing/pattern_statistics.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The elimination, compiled into every clone of Invert_Normal_Matrix (for
// processors with 512- and 256-bit vectors and for the baseline instruction
// set). The row updates are element by element with no fused multiply-add in
// any of them (the 512-bit instruction set has one, which contraction would
// use: it is off), so all give the same bits.
[[gnu::always_inline, gnu::optimize("fp-contract=off")]] inline bool Invert_Body(rt::Array<float, 2>& a,
                                                                                 rt::Array<float>& b, int32_t n,
                                                                                 float& condition) {
  if (n == 1) {
    const float r = 1.0f / a(1, 1);
    a(1, 1) = r;
    b(1) = b(1) * r;
    condition = 1.0f;
    return true;
  }
  // Work storage in double precision, 0-based, row after row: the
  // elimination walks along rows, so each row update is one contiguous pass.
  // Rows are padded with zero columns to whole groups of eight (never read),
  // so that the blocks' groups of columns have no tails.
  const auto N = static_cast<size_t>(n);
  const size_t R = (N + 7) / 8 * 8;  // the row length
  std::vector<double> w(N * R), v(N), s(N);
  std::vector<size_t> p(N);
  auto W = [&](size_t i, size_t j) -> double& { return w[i * R + j]; };
  for (size_t j = 0; j < N; ++j)
    for (size_t i = 0; i < N; ++i) W(i, j) = a(static_cast<int32_t>(i + 1), static_cast<int32_t>(j + 1));
  for (size_t i = 0; i < N; ++i) v[i] = b(static_cast<int32_t>(i + 1));

  double normA = 0.0;
  for (size_t i = 0; i < N; ++i) {
    double big = 0.0, sum = 0.0;
    for (size_t j = 0; j < N; ++j) {
      big = std::max(big, std::fabs(W(i, j)));
      sum += std::fabs(W(i, j));
    }
    normA = std::max(normA, sum);
    s[i] = big;  // the diagonal test has made it positive
    v[i] /= big;
    for (size_t j = 0; j < N; ++j) W(i, j) /= big;
    p[i] = i;
  }

  // The pivots a block of Block at a time. The block's own columns (its
  // panel) take its pivots one after another as whole rows would: each pivot
  // is chosen there, and each row's multiplier f at each pivot noted. The
  // other columns then take the block's pivots Block columns at a time, held
  // in registers: first the pivot rows in the block's order (each taking the
  // pivots before its own, then its own scaling), then every row, each
  // pivot's update in turn, so that a row is read and written once a block
  // where whole rows passed through the caches once a pivot. Every element
  // takes every pivot in the same order by the same product and difference
  // (an element's update needs only its own column's pivot element and its
  // row's f), so the inverse is the same bits as pivot after pivot over
  // whole rows.
  constexpr size_t Block = 8;
  // a group of Block columns side by side: the compiler's vector of eight
  // doubles, one register or a few
  typedef double Eight __attribute__((vector_size(Block * sizeof(double))));
  std::vector<double> f_of(N * Block);  // row q's f at the block's pivot i: f_of[q * Block + i]
  std::vector<unsigned char> pivot_row(N, 0);
  size_t block_row[Block];
  double block_pivot[Block];
  for (size_t k0 = 0; k0 < N; k0 += Block) {
    const size_t k1 = std::min(N, k0 + Block), pivots = k1 - k0;
    for (size_t k = k0; k < k1; ++k) {
      if (k + 1 < N) {
        size_t best = k;
        double big = std::fabs(W(p[k], k));
        for (size_t m = k + 1; m < N; ++m)
          if (std::fabs(W(p[m], k)) > big) {  // strictly larger: the earliest wins a tie
            big = std::fabs(W(p[m], k));
            best = m;
          }
        std::swap(p[k], p[best]);
      }
      const size_t r = p[k];
      const double x = W(r, k);
      if (std::fabs(x) < 1.0e-40) return false;
      W(r, k) = 1.0 / x;
      v[r] *= W(r, k);
      // the panel's Block columns side by side (its padding past n stays
      // zero and is never read)
      double* const row_r = &W(r, k0);
      const double pivot = row_r[k - k0];
      Eight from;
      std::memcpy(&from, row_r, sizeof from);
      from *= pivot;
      std::memcpy(row_r, &from, sizeof from);
      row_r[k - k0] = pivot;
      from[k - k0] = pivot;
      for (size_t q = 0; q < N; ++q) {
        if (q == r) continue;
        double* const row_q = &W(q, k0);
        const double f = row_q[k - k0];
        f_of[q * Block + (k - k0)] = f;
        v[q] -= v[r] * f;
        Eight x;
        std::memcpy(&x, row_q, sizeof x);
        x -= from * f;
        std::memcpy(row_q, &x, sizeof x);
        row_q[k - k0] = -(pivot * f);
      }
      block_row[k - k0] = r;
      block_pivot[k - k0] = pivot;
      pivot_row[r] = 1;
    }
    // the other columns, Block at a time (the panel's own group of Block
    // columns holds only the panel and zero padding)
    for (size_t j0 = 0; j0 < R; j0 += Block) {
      if (j0 == k0) continue;
      Eight tile[Block];  // the pivot rows' elements as their pivots take them
      for (size_t i = 0; i < pivots; ++i) {
        const size_t r = block_row[i];
        Eight x;
        std::memcpy(&x, &W(r, j0), sizeof x);
        for (size_t e = 0; e < i; ++e) x -= tile[e] * f_of[r * Block + e];
        tile[i] = x * block_pivot[i];
      }
      for (size_t i = 0; i < pivots; ++i) {
        const size_t r = block_row[i];
        Eight x = tile[i];
        for (size_t e = i + 1; e < pivots; ++e) x -= tile[e] * f_of[r * Block + e];
        std::memcpy(&W(r, j0), &x, sizeof x);
      }
      for (size_t q = 0; q < N; ++q) {
        if (pivot_row[q]) continue;
        Eight x;
        std::memcpy(&x, &W(q, j0), sizeof x);
        const double* const f = &f_of[q * Block];
        for (size_t e = 0; e < pivots; ++e) x -= tile[e] * f[e];
        std::memcpy(&W(q, j0), &x, sizeof x);
      }
    }
    for (size_t i = 0; i < pivots; ++i) pivot_row[block_row[i]] = 0;
  }

  for (size_t i = 0; i < N; ++i) {
    b(static_cast<int32_t>(i + 1)) = static_cast<float>(v[p[i]]);
    for (size_t m = 0; m < N; ++m)
      a(static_cast<int32_t>(i + 1), static_cast<int32_t>(p[m] + 1)) = static_cast<float>(W(p[i], m) / s[p[m]]);
  }
  double normInv = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    float sum = 0.0f;  // each row sum in single precision, the maximum in double
    for (int32_t j = 1; j <= n; ++j) sum += std::fabs(a(i, j));
    normInv = std::max(normInv, static_cast<double>(sum));
  }
  // A condition beyond the largest single-precision number (a background
  // height of -1E30 that no shift can move) is listed as that number, the
  // bound it exceeds, instead of as an infinity.
  const double most = std::numeric_limits<float>::max(), product = normA * normInv;
  condition = static_cast<float>(product < most ? product : most);
  return true;
}

}  // namespace

// The compiler's clones for the instruction sets, the processor's chosen
// once at load time.
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::optimize("fp-contract=off")]] bool Invert_Normal_Matrix(
    rt::Array<float, 2>& a, rt::Array<float>& b, int32_t n, float& condition) {
  return Invert_Body(a, b, n, condition);
}

namespace {

// The inversion worked out ahead: the equations it took (the n x n block
// column after column, then b) and what inverting them gave.
struct Inversion_Ahead {
  bool held = false, inverted = false;
  int32_t n = 0;
  float condition = 0.0f;
  std::vector<float> taken;
  rt::Array<float, 2> a;
  rt::Array<float> b;
};
Inversion_Ahead& Ahead() {
  static Inversion_Ahead h;
  return h;
}

// The n x n block of a, column after column, then b(1..n).
void Take_Equations(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n, std::vector<float>& to) {
  to.clear();
  to.reserve(static_cast<size_t>(n) * static_cast<size_t>(n + 1));
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t r = 1; r <= n; ++r) to.push_back(a(r, c));
  for (int32_t i = 1; i <= n; ++i) to.push_back(b(i));
}

// True when the held inversion was worked out from these equations: the
// same bits (a NaN matches only itself, as the inversion is a function of
// the bits), compared column after column in place.
bool Ahead_Matches(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n) {
  const Inversion_Ahead& h = Ahead();
  if (!h.held || h.n != n) return false;
  const size_t column = static_cast<size_t>(n) * sizeof(float);
  const float* taken = h.taken.data();
  for (int32_t c = 1; c <= n; ++c, taken += n)
    if (std::memcmp(&a(1, c), taken, column) != 0) return false;
  return std::memcmp(&b(1), taken, column) == 0;
}

// The lower triangle of the leading n x n block made the mirror of the upper.
void Mirror_Upper(rt::Array<float, 2>& a, int32_t n) {
  for (int32_t c = 1; c <= n; ++c)
    for (int32_t r = c; r <= n; ++r) a(r, c) = a(c, r);
}

}  // namespace

void Invert_Ahead(const rt::Array<float, 2>& a, const rt::Array<float>& b, int32_t n) {
  Inversion_Ahead& h = Ahead();
  h.held = false;
  if (n < 1) return;
  try {
    Take_Equations(a, b, n, h.taken);
    h.a.allocate({1, n}, {1, n});
    h.b.allocate({1, n});
    for (int32_t c = 1; c <= n; ++c)
      for (int32_t r = 1; r <= n; ++r) h.a(r, c) = a(r, c);
    Mirror_Upper(h.a, n);
    for (int32_t i = 1; i <= n; ++i) h.b(i) = b(i);
    h.n = n;
    h.inverted = Invert_Normal_Matrix(h.a, h.b, n, h.condition);
    h.held = true;
  } catch (const std::bad_alloc&) {
    h.held = false;  // inverted in its turn
  }
}

void SOLVE_NORMAL_EQUATIONS(rt::Array<float, 2>& a, rt::Array<float>& b, int32_t np, int32_t& stopped) {
  const bool ahead = Ahead_Matches(a, b, np);
  Ahead().held = false;
  Mirror_Upper(a, np);
  for (int32_t i = 1; i <= np; ++i) {
    const float d = a(i, i);
    // A diagonal that is not a finite number is a divergence of the cycle,
    // treated as the failed diagonal so that the parameter is named.
    if (d >= 1.0e-30f && std::isfinite(d)) continue;
    const std::string name = rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(i));
    rt::write(Listing_Unit, "(A,I5,A,A)", " ==> Singular matrix!!, problem with parameter no.:", i, " ->", name);
    WRITE_MESSAGE_VALUES(" ==> Singular matrix!!, problem with " + name + " no.:", i, 0.0f, 1);
    STOP_MESSAGE(" Singular Matrix!! ", 0);
    if (rt::is_open(Control_File_Unit)) rt::close(Control_File_Unit);
    stopped = 1;
    return;
  }
  float condition = 0.0f;
  bool inverted;
  if (ahead) {
    // Inverting fails before it writes anything: a and b then stay as they
    // are here, as when they are inverted now.
    const Inversion_Ahead& h = Ahead();
    inverted = h.inverted;
    if (inverted) {
      for (int32_t c = 1; c <= np; ++c)
        for (int32_t r = 1; r <= np; ++r) a(r, c) = h.a(r, c);
      for (int32_t i = 1; i <= np; ++i) b(i) = h.b(i);
      condition = h.condition;
    }
  } else {
    inverted = Invert_Normal_Matrix(a, b, np, condition);
  }
  if (!inverted) {
    rt::write(Listing_Unit, "(A)", " ==> Singular matrix!!, fix some parameters!");
    WRITE_MESSAGE(" Singular matrix!!, fix some parameters!");
    STOP_MESSAGE(" Singular Matrix!! ", 1);
    return;
  }
  REFINEMENT_CYCLE_STATE.CONDITION_NUMBER = condition;
  PATTERN_STATISTICS.Condition = condition;  // printed with the R-factors
}

}  // namespace brovenix
