// Point halves of the constant-wavelength profile paths (general,
// pseudo-Voigt mode, TCH mode), the background derivatives and the normal
// equations of a point, and the point and pattern loops of the cycle.
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "crystlib/numerics/zorl_tof_profiles.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/position_angle.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/profiles_internal.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/team_places.h"
#include "engine/run/background_slots.h"
#include "engine/run/build_variant_tables.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/overlap_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/spin.h"
#include "runtime/stop.h"

namespace brovenix {

namespace {

namespace ps = profile_slot;
using detail_profiles::Add_Point_Derivatives;
using detail_profiles::Asymmetry_Relative_Slopes;
using detail_profiles::Factor_Setter;
using detail_profiles::Factor_Work;
using detail_profiles::Point_Deriv;
using detail_profiles::Point_Deriv_View;
using detail_profiles::Point_Work;
using detail_profiles::This_Thread_Point_Work;

constexpr int32_t Family_General = 0, Family_PV = 1, Family_TCH = 2, Family_ED = 3, Family_TOF = 4;

float Phase_Par(int32_t p, int32_t slot, int32_t n) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot, n); }
float Pattern_Par(int32_t slot, int32_t n) { return PATTERN_SETTINGS.PATTERN_PARAMS(slot, n); }

int32_t Phase_Of(int32_t k, int32_t n) {
  int32_t p, c, h, kk, l;
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(k, n), p, c, h, kk, l);
  return p;
}

// Adds the derivative of a global slot of the pattern at its parameter
// number, times the slot's multiplier (its decoded code word).
void Add_Code(int32_t slot, int32_t n, float value) {
  const int32_t c = PATTERN_SETTINGS.PATTERN_PAR_NUM(slot, n);
  if (c >= 1 && c <= RUN_ARRAYS.N_Refined) Point_Deriv()(c) += PATTERN_SETTINGS.PATTERN_CODES(slot, n) * value;
}

// The interpolated-background cursor of a point routine family follows the
// points: back to the first interval when the loop starts again, at most one
// interval on per point.
void Step_Bkg_Cursor(int32_t i, int32_t n, float x, int32_t& last, int32_t& a) {
  if (i < last || a < 1) a = 1;
  last = i;
  const int32_t count = std::min(PATTERN_SETTINGS.Nba(n), Max_Background_Points);
  if (a + 1 < count && x > PATTERN_SETTINGS.BKG_POS(a + 1, n)) ++a;
}

// The background of pattern n varies with refinable terms (a model the cycle
// recomputes, the transform of a curve read from a file, or additional
// profiles): the points that no reflection reaches still carry its
// derivatives and their share of the normal equations.
bool Background_Varies(int32_t n) {
  const PATTERN_SETTINGS_Type& st = PATTERN_SETTINGS;
  return PROFILE_LOOP_STATE.BKG_MODEL(n) || st.BKG_TRANSFORM(n) || st.More(n) == 2 || st.More(n) == 3;
}

// Derivatives of the refined background terms at point i (abscissa x), the
// same in every point routine family (the calculation modes included: a
// transformed curve read from a file has its four terms refined there too).
void Background_Derivatives(int32_t i, int32_t n, float x, int32_t family) {
  const PATTERN_SETTINGS_Type& st = PATTERN_SETTINGS;
  const bool model = PROFILE_LOOP_STATE.BKG_MODEL(n);
  if (model && st.BKG_INTERPOLATED(n)) {
    Point_Work& w = This_Thread_Point_Work();
    int32_t& last = w.chunked ? w.bkg_last : PROFILE_LOOP_STATE.BKG_LAST_POINT(family, n);
    int32_t& a = w.chunked ? w.bkg_interval : PROFILE_LOOP_STATE.BKG_INTERVAL(family, n);
    Step_Bkg_Cursor(i, n, x, last, a);
    const int32_t count = std::min(st.Nba(n), Max_Background_Points);
    if (a + 1 <= count) {
      const float x0 = st.BKG_POS(a, n), x1 = st.BKG_POS(a + 1, n);
      if (a + 1 == count && x > x1) {
        // Beyond the last point the background runs flat at its height.
        Add_Code(Background_Slot(count), n, 1.0f);
      } else if (a == 1 && x < x0) {
        // Before the first point it is held at the first height.
        Add_Code(Background_Slot(1), n, 1.0f);
      } else {
        const float f = x1 != x0 ? (x - x0) / (x1 - x0) : 0.0f;
        Add_Code(Background_Slot(a), n, 1.0f - f);
        Add_Code(Background_Slot(a + 1), n, f);
      }
    }
  } else if (model && Spline_Background_Kind(n)) {
    Spline_Background_Derivatives(i, n, x, Add_Code);
  } else if (model) {
    Add_Code(Background_Slot(1), n, 1.0f);
    const int32_t nba = st.Nba(n);
    if (nba == 4 && st.Nba_Sign(n) == -1) {
      // Time of flight spreads the series over the pattern: c = 180/x_max.
      float c = 1.0f;
      if (st.Uni(n) == 1) {
        const float xmax = POINT_ARRAYS.TXV(std::max(st.NPTS(n), 1), n);
        c = xmax != 0.0f ? 180.0f / xmax : 0.0f;
      }
      for (int32_t m = 1; m <= 17; ++m) Add_Code(14 + m, n, zorl::Cos_Deg(static_cast<float>(m) * c * x));
    } else if (nba == 5 && st.Nba_Sign(n) == -1) {
      const int32_t npts = st.NPTS(n);
      const float lo = POINT_ARRAYS.TXV(1, n), hi = POINT_ARRAYS.TXV(std::max(npts, 1), n);
      const float u = hi != lo ? std::clamp((2.0f * x - (hi + lo)) / (hi - lo), -1.0f, 1.0f) : 0.0f;
      const float ac = std::acos(u);
      for (int32_t m = 1; m <= 23; ++m) Add_Code(14 + m, n, std::cos(static_cast<float>(m) * ac));
    } else {
      const float y = st.Bkpos(n) != 0.0f ? x / st.Bkpos(n) - 1.0f : 0.0f;
      float yp = 1.0f;
      for (int32_t m = 15; m <= 22; ++m) {
        yp *= y;
        Add_Code(m, n, yp);
      }
      if (x != 0.0f) {
        Add_Code(23, n, 1.0f / x);
        Add_Code(24, n, 1.0f / (x * x));
        Add_Code(25, n, 1.0f / (x * x * x));
      }
      if (nba == 1 && st.Nba_Sign(n) == -1) {
        // 4 pi sin(theta)/lambda; for an energy-dispersive pattern 2 pi E/StE1,
        // for time of flight 2 pi Dtt1/x.
        const float q = st.Uni(n) == 2   ? 6.2831853f * x / st.EFFECTIVE_DTT(1, n)
                        : st.Uni(n) == 1 ? (x != 0.0f ? 6.2831853f * st.EFFECTIVE_DTT(1, n) / x : 0.0f)
                                         : 12.566371f * std::sin(x / (2.0f * zorl::Degrees_Per_Radian_F)) / st.Lambda1(n);
        for (int32_t t = 1; t <= 6; ++t) {
          const float c = Pattern_Par(25 + t, n), r = Pattern_Par(31 + t, n);
          const float qr = q * r;
          if (qr == 0.0f) continue;
          Add_Code(25 + t, n, std::sin(qr) / qr);
          Add_Code(31 + t, n, c * (qr * std::cos(qr) - std::sin(qr)) / qr / r);
        }
      }
    }
  }
  if (st.BKG_TRANSFORM(n)) {
    const float a = Pattern_Par(14, n), b = Pattern_Par(15, n);
    // The slope toward the next point; the last point takes the one before it.
    const int32_t npts = st.NPTS(n);
    const int32_t i0 = i < npts ? i : std::max(i - 1, 1), i1 = std::min(i0 + 1, npts);
    const float dx = POINT_ARRAYS.TXV(i1, n) - POINT_ARRAYS.TXV(i0, n);
    const float slope = dx != 0.0f ? (BKG_AT_POINT(i1, n) - BKG_AT_POINT(i0, n)) / dx : 0.0f;
    if (a != 0.0f) Add_Code(14, n, (BKG_AT_POINT(i, n) - b) / a);
    Add_Code(15, n, 1.0f);
    // The slope is that of the transformed curve a B((1+c)x + d) + b, which
    // already carries a and the factor 1 + c: its derivative along d is the
    // slope over 1 + c, along c that times x.
    const float stretch = 1.0f + Pattern_Par(16, n);
    const float along_d = stretch != 0.0f ? slope / stretch : 0.0f;
    Add_Code(16, n, x * along_d);
    Add_Code(17, n, along_d);
  }
  // MORE 2 or 3 adds the profiles (3 with the microabsorption terms). On a
  // background read from a file they are part of the curve the transform
  // stretches, shifts and scales.
  if (st.More(n) == 2 || st.More(n) == 3) {
    const float scale = st.Nba(n) == 1 && st.BKG_FROM_FILE(n) ? Pattern_Par(background_slot::Scale, n) : 1.0f;
    for (int32_t q = 1; q <= std::min(st.BKG_PROFILE_COUNT(n), 10); ++q)
      Add_Code(390 + q, n, scale * Transformed_Curve_Value(i, n, &POINT_ARRAYS.BKG_PROFILE(1, q, n)));
  }
}

// Start of column l (from 1) of an upper triangle packed by columns.
size_t Packed_Column(int32_t l) { return static_cast<size_t>(l - 1) * static_cast<size_t>(l) / 2; }

// Words of a chunk's column marks (Point_Work::columns) for npar parameters.
size_t Column_Words(int32_t npar) { return static_cast<size_t>(npar) / 64 + 1; }
bool Column_Marked(const uint64_t* columns, int32_t l) { return (columns[l / 64] >> (l % 64) & 1u) != 0; }

// Column l of the chunk's matrix, about to take values: cleared and marked
// the first time the chunk reaches it.
float* Matrix_Column(Point_Work& w, int32_t l) {
  float* const column = w.matrix + Packed_Column(l);
  if (!Column_Marked(w.columns, l)) {
    std::fill(column, column + l, 0.0f);
    w.columns[l / 64] |= uint64_t{1} << (l % 64);
  }
  return column;
}

// Adds m points' terms to `rows` elements of a matrix column: every element
// gets its points in block order, four at a time (((g0 d0 + g1 d1) + g2 d2)
// + g3 d3 added to it) and then one at a time, in one pass over the column.
template <int32_t M>
[[gnu::always_inline]] inline void Add_Block_Points(float* __restrict column, const float* const* g, const float* dl,
                                                    int32_t rows) {
  static_assert(M >= 1 && M <= 8);
  const float* __restrict g0 = g[0];
  const float* __restrict g1 = g[M > 1 ? 1 : 0];
  const float* __restrict g2 = g[M > 2 ? 2 : 0];
  const float* __restrict g3 = g[M > 3 ? 3 : 0];
  const float* __restrict g4 = g[M > 4 ? 4 : 0];
  const float* __restrict g5 = g[M > 5 ? 5 : 0];
  const float* __restrict g6 = g[M > 6 ? 6 : 0];
  const float* __restrict g7 = g[M > 7 ? 7 : 0];
  const float d0 = dl[0], d1 = dl[M > 1 ? 1 : 0], d2 = dl[M > 2 ? 2 : 0], d3 = dl[M > 3 ? 3 : 0],
              d4 = dl[M > 4 ? 4 : 0], d5 = dl[M > 5 ? 5 : 0], d6 = dl[M > 6 ? 6 : 0], d7 = dl[M > 7 ? 7 : 0];
#pragma omp simd
  for (int32_t j = 0; j < rows; ++j) {
    float c = column[j];
    if constexpr (M >= 4) c += ((g0[j] * d0 + g1[j] * d1) + g2[j] * d2) + g3[j] * d3;
    if constexpr (M == 8) c += ((g4[j] * d4 + g5[j] * d5) + g6[j] * d6) + g7[j] * d7;
    if constexpr (M < 4) c += g0[j] * d0;
    if constexpr (M == 2 || M == 3) c += g1[j] * d1;
    if constexpr (M == 3) c += g2[j] * d2;
    if constexpr (M >= 5 && M < 8) c += g4[j] * d4;
    if constexpr (M >= 6 && M < 8) c += g5[j] * d5;
    if constexpr (M == 7) c += g6[j] * d6;
    column[j] = c;
  }
}

// Puts the compact elements held over the last block's rows back into the
// chunk's matrix (their columns marked when they were gathered) and holds
// none.
inline void Put_Back_Live(Point_Work& w) {
  const std::vector<int32_t>& rows = w.live_rows;
  const size_t r = rows.size();
  for (size_t p = 0; p < r; ++p) {
    float* const packed = w.matrix + Packed_Column(rows[p] + 1);
    const float* const column = w.live.data() + p * w.live_stride;
    for (size_t k = 0; k <= p; ++k) packed[rows[k]] = column[k];
  }
  w.live_rows.clear();
}

// Adds the waiting points of the chunk to its matrix: every element (j, l)
// of the upper triangle gets the sum of the points' g_j d_l at once. Within
// rounding the same as point after point; the points of a block are fixed by
// the chunk, so the sums do not depend on the thread count either.
// A point reaches a few of the refined parameters (the background heights
// around it, the phases whose peaks it lies under), so the rows that some
// point of the block has a derivative for are gathered first, a compact
// block of a few rows per point; a row where every point's derivative is
// zero would only add zeros. The matrix's elements over those rows are held
// compact too, from block to block while the rows stay the same (they
// change only where a peak's window or a background interval begins or
// ends), each column's elements taking their points' terms in one vector
// pass; every element gets the same operations in the same order as if it
// were gathered from the matrix and put back at every block.
[[gnu::always_inline]] inline void Flush_Point_Block_Body(Point_Work& w) {
  const int32_t nb = w.block_points, npar = w.npar;
  w.block_points = 0;
  const bool lost = w.block_lost;
  w.block_lost = false;
  if (nb == 0) return;
  // Compact rows come in whole vectors (Point_Work::Padded): no loop tails.
  const size_t np = static_cast<size_t>(w.block_stride);  // a point's floats in the block
  uint32_t* const mask = w.block_mask.data();
  const uint32_t every = (1u << nb) - 1u;
  // The rows of the block, from the first to the last parameter that some
  // point has a weighted derivative for (lo, hi), that have a derivative
  // (0-based parameter indices). Unless a weighted derivative was lost,
  // every row with a derivative has a weighted one.
  // Mostly they are the last block's: as many parameters with a
  // derivative, each of those among them.
  std::vector<int32_t>& rows = w.block_rows;
  int32_t lo = npar + 1, hi = 0;
  bool same_rows = !lost && !w.live_rows.empty();
  if (same_rows) {
    int32_t with = 0;
#pragma omp simd reduction(+ : with)
    for (int32_t j = 0; j < npar; ++j) with += mask[j] != 0 ? 1 : 0;
    same_rows = static_cast<size_t>(with) == w.live_rows.size();
    for (size_t k = 0; same_rows && k < w.live_rows.size(); ++k) same_rows = mask[w.live_rows[k]] != 0;
  }
  if (same_rows) {
    rows = w.live_rows;
    lo = rows.front() + 1;
    hi = rows.back() + 1;
  } else {
    rows.clear();
    for (int32_t j = 1; j <= npar; ++j) {
      if (mask[j - 1] == 0) continue;
      rows.push_back(j - 1);
      if (lost) {
        bool weighted = false;
        for (int32_t b = 0; b < nb; ++b)
          weighted |= w.block_g[static_cast<size_t>(b) * np + static_cast<size_t>(j - 1)] != 0.0f;
        if (!weighted) continue;
      }
      lo = std::min(lo, j);
      hi = j;
    }
  }
  if (lo > hi) {
    std::fill(mask, mask + npar, 0u);
    return;
  }
  // Columns past the last weighted row that still have a derivative (only
  // where a weighted derivative was lost) take part too, over the rows up
  // to them; such a block is added through the matrix itself.
  bool beyond = false;
  for (int32_t l = hi + 1; l <= npar && lost; ++l) beyond |= mask[l - 1] != 0;
  if (lost)
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int32_t j) { return j + 1 < lo || j + 1 > hi; }),
               rows.end());
  const int32_t r = static_cast<int32_t>(rows.size());
  const size_t stride = static_cast<size_t>(Point_Work::Padded(r));
  // The compact weighted derivatives: point b, compact row k at b * stride + k,
  // zeros beyond the rows; then the gathered column.
  std::vector<float>& compact = w.block_compact;
  if (compact.size() < stride * static_cast<size_t>(Point_Work::Point_Block + 1))
    compact.resize(stride * static_cast<size_t>(Point_Work::Point_Block + 1));
  std::array<const float*, Point_Work::Point_Block> g_every{};
  for (int32_t b = 0; b < nb; ++b) {
    float* const to = compact.data() + static_cast<size_t>(b) * stride;
    const float* const from = w.block_g.data() + static_cast<size_t>(b) * np;
    for (int32_t k = 0; k < r; ++k) to[k] = from[rows[static_cast<size_t>(k)]];
    std::fill(to + r, to + stride, 0.0f);
    g_every[static_cast<size_t>(b)] = to;
  }
  // The matrix elements over this block's rows: held already when the last
  // block had the same rows, else gathered afresh.
  if (beyond || (!same_rows && rows != w.live_rows)) {
    Put_Back_Live(w);
    if (!beyond) {
      w.live_rows = rows;
      w.live_stride = stride;
      if (w.live.size() < stride * stride) w.live.resize(stride * stride);
      for (int32_t p = 0; p < r; ++p) {
        const float* const packed = Matrix_Column(w, rows[static_cast<size_t>(p)] + 1);
        float* const column = w.live.data() + static_cast<size_t>(p) * stride;
        for (int32_t k = 0; k <= p; ++k) column[k] = packed[rows[static_cast<size_t>(k)]];
      }
    }
  }
  float* const scratch = compact.data() + static_cast<size_t>(Point_Work::Point_Block) * stride;
  if (beyond) std::fill(scratch, scratch + stride, 0.0f);
  std::array<float, Point_Work::Point_Block> dl{};
  std::array<const float*, Point_Work::Point_Block> g{};
  int32_t count = 0;  // compact rows up to the column's parameter (the upper triangle)
  for (int32_t l = lo; l <= npar; ++l) {
    // The points with a derivative for parameter l, in block order (mostly all of them).
    const uint32_t points = mask[l - 1];
    if (points == 0) continue;
    while (count < r && rows[static_cast<size_t>(count)] < l) ++count;
    if (count == 0) continue;
    int32_t m = 0;
    if (points == every) {
      for (; m < nb; ++m) dl[static_cast<size_t>(m)] = w.block_d[static_cast<size_t>(m) * np + static_cast<size_t>(l - 1)];
      g = g_every;
    } else {
      for (uint32_t bits = points; bits != 0; bits &= bits - 1) {
        const int32_t b = std::countr_zero(bits);
        dl[static_cast<size_t>(m)] = w.block_d[static_cast<size_t>(b) * np + static_cast<size_t>(l - 1)];
        g[static_cast<size_t>(m)] = g_every[static_cast<size_t>(b)];
        ++m;
      }
    }
    // Column l over the rows: the held elements (l is the row count-1 then),
    // or the matrix's gathered into the scratch column and put back.
    float* const packed = beyond ? Matrix_Column(w, l) : nullptr;
    float* const column = beyond ? scratch : w.live.data() + static_cast<size_t>(count - 1) * stride;
    if (beyond)
      for (int32_t k = 0; k < count; ++k) column[k] = packed[rows[static_cast<size_t>(k)]];
    const int32_t padded = Point_Work::Padded(count);
    switch (m) {
      case 1: Add_Block_Points<1>(column, g.data(), dl.data(), padded); break;
      case 2: Add_Block_Points<2>(column, g.data(), dl.data(), padded); break;
      case 3: Add_Block_Points<3>(column, g.data(), dl.data(), padded); break;
      case 4: Add_Block_Points<4>(column, g.data(), dl.data(), padded); break;
      case 5: Add_Block_Points<5>(column, g.data(), dl.data(), padded); break;
      case 6: Add_Block_Points<6>(column, g.data(), dl.data(), padded); break;
      case 7: Add_Block_Points<7>(column, g.data(), dl.data(), padded); break;
      default: Add_Block_Points<8>(column, g.data(), dl.data(), padded); break;
    }
    if (beyond)
      for (int32_t k = 0; k < count; ++k) packed[rows[static_cast<size_t>(k)]] = column[k];
  }
  std::fill(mask, mask + npar, 0u);
}

// The same code compiled twice: for processors with 256-bit vectors and for
// the baseline instruction set. Both do the same operations in the same
// order (no fused multiply-add), so their sums are bit for bit the same.
bool Has_Wide_Vectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool Wide_Vectors = Has_Wide_Vectors();

[[gnu::target("avx2")]] void Flush_Point_Block_Wide(Point_Work& w) { Flush_Point_Block_Body(w); }
void Flush_Point_Block_Baseline(Point_Work& w) { Flush_Point_Block_Body(w); }
void Flush_Point_Block(Point_Work& w) {
  if (Wide_Vectors)
    Flush_Point_Block_Wide(w);
  else
    Flush_Point_Block_Baseline(w);
}

// A point's terms in a chunk: its weighted derivatives g_j = d_j omega into
// the point block, r g_j onto the chunk's vector, and its bit of the block
// mask for every parameter it has a derivative for. True when some g_j is not
// zero (the point takes part in the matrix); lost is set when some
// derivative's g_j is zero. Compiled twice as above.
[[gnu::always_inline]] inline bool Point_Block_Terms_Body(const float* __restrict dv, float* __restrict g,
                                                          float* __restrict v, uint32_t* __restrict mask, uint32_t bit,
                                                          float omega, float r, int32_t npar, bool& lost) {
  uint32_t any = 0, gone = 0;
#pragma omp simd reduction(| : any, gone)
  for (int32_t j = 0; j < npar; ++j) {
    g[j] = dv[j] * omega;
    v[j] += r * g[j];
    mask[j] |= dv[j] != 0.0f ? bit : 0u;
    any |= g[j] != 0.0f ? 1u : 0u;
    gone |= dv[j] != 0.0f && g[j] == 0.0f ? 1u : 0u;
  }
  lost = gone != 0;
  return any != 0;
}
[[gnu::target("avx2")]] bool Point_Block_Terms_Wide(const float* dv, float* g, float* v, uint32_t* mask, uint32_t bit,
                                                    float omega, float r, int32_t npar, bool& lost) {
  return Point_Block_Terms_Body(dv, g, v, mask, bit, omega, r, npar, lost);
}
bool Point_Block_Terms_Baseline(const float* dv, float* g, float* v, uint32_t* mask, uint32_t bit, float omega,
                                float r, int32_t npar, bool& lost) {
  return Point_Block_Terms_Body(dv, g, v, mask, bit, omega, r, npar, lost);
}

// YC, residual, weight and normal equations of point i with Bragg sum g.
// all_schemes: the general routine's weighting schemes 2 and 3 apply.
void Finish_Point(int32_t i, int32_t n, float g, bool all_schemes) {
  POINT_ARRAYS.YC(i, n) = g;
  if (std::abs(PATTERN_SETTINGS.Job(n)) > 1) return;
  const float b = BKG_AT_POINT(i, n);
  const float r = POINT_ARRAYS.Y(i, n) - g - b;
  PROFILE_STATE.DELTA = r;
  auto& var = POINT_ARRAYS.VAR;
  const float cnorm = PATTERN_SETTINGS.Cnorm(n) > 0.0f ? PATTERN_SETTINGS.Cnorm(n) : 1.0f;
  float w;
  switch (PATTERN_SETTINGS.Iwg(n)) {
    case 1: {
      const int32_t iww = POINT_ARRAYS.IWW(i, n) != 0 ? POINT_ARRAYS.IWW(i, n) : 1;
      var(i, n) = std::fabs((g + b) / static_cast<float>(iww)) * cnorm;
      w = 1.0f / var(i, n);
      break;
    }
    case 2:
      if (all_schemes) {
        const float q = (2.0f * (g + b) + POINT_ARRAYS.Y(i, n)) * 0.2f / 3.0f;
        w = 1.0f / (q * q + var(i, n));
        break;
      }
      w = 1.0f / var(i, n);
      break;
    case 3:
      if (all_schemes) {
        const WGHT_Record& c = RUN_ARRAYS.WGHT(n);
        const float q = c.f * POINT_ARRAYS.Y(i, n) + (1.0f - c.f) * (g + b);
        w = 1.0f / ((c.a * q) * (c.a * q) + var(i, n) + c.b * q + c.c);
        break;
      }
      w = 1.0f / var(i, n);
      break;
    default:
      w = 1.0f / var(i, n);
  }
  const int32_t npar = RUN_ARRAYS.N_Refined;
  if (npar < 1) return;
  const float omega = w * PATTERN_SETTINGS.W_PAT(n);
  if (NORMAL_ROW_WATCH != nullptr) [[unlikely]]
    NORMAL_ROW_WATCH(n, i, &Point_Deriv()(1), omega, npar);
  // Inside a chunk the terms go to the chunk's own matrix and vector, which
  // the point loop adds to RJAC and VX in chunk order.
  Point_Work& work = This_Thread_Point_Work();
  const Point_Deriv_View d = Point_Deriv();
  float* const vx = work.chunked ? work.vector : &REFINED_PARAMETER_ARRAYS.VX(1);
  auto& rj = REFINED_PARAMETER_ARRAYS.RJAC;
  // The weighted derivatives of the point (0 where a parameter has none),
  // and the upper triangle walked down its columns, the order the matrix is
  // stored in, over the rows that have a derivative. Each element still
  // receives the one product g_j d_l of the point; a column or row without
  // a derivative would only add zeros. Inside a chunk they go to the next
  // free place of the point block.
  // VX takes r g_j for every parameter: a parameter without a derivative
  // adds an exact zero (a residual that is not a finite number stops the
  // cycle as divergence either way).
  if (work.chunked) {
    // The chunk's matrix takes its points a block at a time, the point's
    // bit of the block mask set in the same pass (a parameter with no
    // derivative sets none); a point with no weighted derivative stays out
    // of it.
    // Over the padded derivatives: their zeros past npar add nothing to any
    // sum the chunk keeps.
    const int32_t padded = work.block_stride;
    float* const g = work.block_g.data() + static_cast<size_t>(work.block_points) * static_cast<size_t>(padded);
    uint32_t* const mask = work.block_mask.data();
    const uint32_t bit = 1u << work.block_points;
    bool lost = false;
    const bool takes_part = Wide_Vectors ? Point_Block_Terms_Wide(&d(1), g, vx, mask, bit, omega, r, padded, lost)
                                         : Point_Block_Terms_Baseline(&d(1), g, vx, mask, bit, omega, r, padded, lost);
    if (!takes_part) {
      for (int32_t j = 0; j < npar; ++j) mask[j] &= ~bit;
      return;
    }
    work.block_lost |= lost;
    if (++work.block_points == Point_Work::Point_Block) Flush_Point_Block(work);
    return;
  }
  if (static_cast<int32_t>(work.weighted.size()) < npar) work.weighted.resize(static_cast<size_t>(npar));
  float* const gw = work.weighted.data();
  {
    const float* __restrict dv = &d(1);
    float* __restrict g = gw;
    float* __restrict v = vx;
#pragma omp simd
    for (int32_t j = 0; j < npar; ++j) {
      g[j] = dv[j] * omega;
      v[j] += r * g[j];
    }
  }
  int32_t lo = 1, hi = npar;
  while (lo <= npar && gw[lo - 1] == 0.0f) ++lo;
  while (hi >= lo && gw[hi - 1] == 0.0f) --hi;
  if (lo > hi) lo = npar + 1;
  for (int32_t l = lo; l <= npar; ++l) {
    const float dl = d(l);
    if (dl == 0.0f) continue;
    float* __restrict column = &rj(lo, l);  // the first dimension is contiguous
    const float* __restrict g = gw + (lo - 1);
    const int32_t rows = std::min(l, hi) - lo + 1;
#pragma omp simd
    for (int32_t j = 0; j < rows; ++j) column[j] += g[j] * dl;
  }
}

// What every point routine starts from: DERIV cleared, POS_POINT set, the
// point's reflection range, whether derivatives are formed, Wdt^2.
struct Point_Setup {
  int32_t first = 0, last = 0, npar = 0;
  bool derivs = false;
  float wdt2 = 0.0f;
};
Point_Setup Begin_Point(int32_t n, float x) {
  Point_Setup pt;
  pt.npar = RUN_ARRAYS.N_Refined;
  if (pt.npar >= 1) {
    const Point_Deriv_View d = Point_Deriv();
    for (int32_t j = 1; j <= pt.npar; ++j) d(j) = 0.0f;
  }
  PROFILE_STATE.POS_POINT = x;
  const Point_Work& w = This_Thread_Point_Work();
  pt.first = w.chunked ? w.first : PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(n);
  pt.last = w.chunked ? w.last : PROFILE_LOOP_STATE.POINT_LAST_REFLECTION(n);
  pt.derivs = std::abs(PATTERN_SETTINGS.Job(n)) < 2 && pt.npar > 0;
  pt.wdt2 = PATTERN_SETTINGS.Wdt(n) * PATTERN_SETTINGS.Wdt(n);
  return pt;
}

// Asymmetry factor A of a point (Fa, Fb and Z returned); 1 when off.
float Asymmetry_Factor(bool on, float delta, float h, int32_t p, int32_t n, int32_t slot, float& fa, float& fb,
                       float& z) {
  fa = fb = z = 0.0f;
  if (!on) return 1.0f;
  GAUSS_DERIV_TERMS(delta / h, fa, fb);
  z = (Phase_Par(p, ps::Asy1, n) * fa + Phase_Par(p, ps::Asy2, n) * fb) / OVERLAP_ARRAYS.TANN(slot) +
      (Phase_Par(p, ps::Asy3, n) * fa + Phase_Par(p, ps::Asy4, n) * fb) / OVERLAP_ARRAYS.TANN2(slot);
  const float a = 1.0f - z;
  return a <= 0.0f ? 1.0e-4f : a;
}

// The displacement terms of a peak at two_theta: the cosine that multiplies
// SyCos (of 2theta for the perpendicular-parallel form, else of theta) and
// sin(2theta) that multiplies SySin.
struct Displacement_Terms {
  float cos_term, sin_term;
};
Displacement_Terms Displacement_Terms_Of(float two_theta, int32_t n) {
  const float c = PATTERN_SETTINGS.PERP_PAR_DISPLACEMENT(n) ? std::cos(two_theta / Position_Degrees_Per_Radian)
                                                          : std::cos(two_theta / (2.0f * Position_Degrees_Per_Radian));
  return {c, std::sin(two_theta / Position_Degrees_Per_Radian)};
}

// What the point routines read of a reflection at every point it reaches:
// its phase, its special-reflection slot (0: none), 2theta, FWHM, the
// intensity factors REFS(3), FF and CORR, and its displacement terms; and
// what the general routine works out of them and of the phase and pattern
// parameters, which do not change while the points run either: the phase's
// profile kind, its scale, the pseudo-Voigt mixing of kinds 5, 11 and 12,
// whether the asymmetry applies, and the peak position with the phase's own
// shifts.
struct Reflection_Record {
  int32_t phase = 0, special = 0, npr = 0;
  bool asym_on = false;
  float two_theta = 0, fwhm = 0, lp = 0, ff = 0, corr = 0;
  float scale = 0, eta = 0, pos_peak = 0;
  Displacement_Terms terms{};
};
Reflection_Record Record_From_Stores(int32_t k, int32_t n) {
  const auto& R = REFLECTION_ARRAYS;
  Reflection_Record r;
  const int32_t p = Phase_Of(k, n);
  r.phase = p;
  r.special = R.SPEC_REF(k, n) ? R.ICOD(k, n) : 0;
  r.two_theta = R.REFS(k, 2, n);
  r.fwhm = R.REFS(k, 1, n);
  r.lp = R.REFS(k, 3, n);
  r.ff = R.FF(k, n);
  r.corr = R.CORR(k, n);
  r.terms = Displacement_Terms_Of(r.two_theta, n);
  const float t2t = r.two_theta, hk = r.fwhm;
  r.npr = PHASE_PATTERN_PARAMETERS.Npr(p, n);
  r.scale = Phase_Par(p, 1, n);
  if (r.npr == 5 || r.npr == 11 || r.npr == 12)
    r.eta = Phase_Par(p, ps::X, n) * t2t + Phase_Par(p, ps::Shape1, n) + Phase_Par(p, ps::LorStr, n) * hk;
  r.asym_on = t2t <= PATTERN_SETTINGS.AsyLim(n);
  // The phase's own zero and displacement terms count when its Ph_Shift
  // switch for the pattern is on.
  const bool ph = PHASE_SETTINGS.Ph_Shift(p, n) != 0;
  const float zero = Pattern_Par(pattern_slot::Zero, n) + (ph ? Phase_Par(p, ps::Zero_ph, n) : 0.0f);
  const float sycos = Pattern_Par(pattern_slot::SyCos, n) + (ph ? Phase_Par(p, ps::Zero_ph + 1, n) : 0.0f);
  const float sysin = Pattern_Par(pattern_slot::SySin, n) + (ph ? Phase_Par(p, ps::SySin_ph, n) : 0.0f);
  r.pos_peak = zero + t2t + sycos * r.terms.cos_term + sysin * r.terms.sin_term;
  return r;
}

// The factor classes of the general branch (every kind but 7 and 12): at a
// point, each refined parameter's factor is the value of one class, and
// which class a parameter takes depends on the reflection alone (its phase
// and kind, asymmetry switch, special slot, propagation vector and
// position), never on the point. Class_One is the factor of a parameter
// that acts on the intensity alone.
enum General_Class : int32_t {
  Class_One,
  Class_Zero,
  Class_Width,        // wg: the Gaussian width terms
  Class_Width_Left,   // wl, wr: the halves of the split pseudo-Voigt
  Class_Width_Right,
  Class_Width_Both,   // wl + wr
  Class_Position,
  Class_Cell,
  Class_Asy_A,        // Fa/A and Fb/A
  Class_Asy_B,
  Class_Shape1,       // the shape terms of the kind, up to five
  Class_Shape2,
  Class_Shape3,
  Class_Shape4,
  Class_Shape5,
  General_Class_Count
};
template <class T>
using General_Classes = detail_profiles::Factor_Classes<T>;
static_assert(General_Class_Count <= detail_profiles::Factor_Class_Count);
static_assert(int32_t{Class_One} == int32_t{detail_profiles::Tch_One} && int32_t{Class_Zero} == int32_t{detail_profiles::Tch_Zero});

// The class values of one reflection at the point.
General_Classes<float> General_Class_Values(int32_t k, int32_t n, int32_t p, int32_t npr, float x_r, float h,
                                            float omega, float a, float fa, float fb) {
  const PROFILE_STATE_Type& s = PROFILE_STATE;
  General_Classes<float> c{};
  c[Class_One] = 1.0f;
  const float fr = s.DLNP_DX, delta = s.DELTA;
  float sigma = 2.0f * fr * x_r - 1.0f;
  float norm11 = 0.0f, eta_cur = 0.0f;
  if (npr == 11) {
    const float eta_l = SHAPE_ETA(n, p), eta_r = SHAPE_ETA_R(n, p);
    norm11 = 0.25f * ((1.0126586f * eta_l + 2.128934f) * s.FWHM + (1.0126586f * eta_r + 2.128934f) * s.FWHM_R);
    eta_cur = delta > 0.0f ? eta_r : eta_l;
    sigma = 2.0f * fr * x_r - 0.25f * h * (1.0126586f * eta_cur + 2.128934f) / norm11;
  }
  // The asymmetry factor reads the distance in units of the FWHM of the
  // reflection (for the split pseudo-Voigt its left half), so that width's
  // terms move it too: per unit of that width's square, half its relative
  // slope over the width.
  const detail_profiles::Asymmetry_Slopes as = Asymmetry_Relative_Slopes(n, Overlap_Slot(k, RUN_ARRAYS.MaxOVERL), a);
  const float asym_width = s.FWHM > 0.0f ? 0.5f * as.width / s.FWHM : 0.0f;
  const float wg = 0.5f * sigma / (h * h);
  const float pos = 2.0f * delta * fr / (h * h) + as.position;
  c[Class_Width] = wg + asym_width;
  c[Class_Position] = pos;
  c[Class_Cell] = 0.5f * pos;
  if (npr == 11) {
    // Split pseudo-Voigt: both halves' widths and mixings enter the
    // normalisation, so the half the point is not on still has derivatives.
    const bool right = delta > 0.0f;
    const float eta_l = SHAPE_ETA(n, p), eta_r = SHAPE_ETA_R(n, p);
    auto other_width = [&](float hh, float eta) { return -0.125f * (1.0126586f * eta + 2.128934f) / (hh * norm11); };
    const float wl = (right ? other_width(s.FWHM, eta_l) : wg) + asym_width;
    const float wr = right ? wg : other_width(s.FWHM_R, eta_r);
    const float e = (PV_PEAK_DVALUE_DETA(x_r) / omega - 0.2531646f * h) / norm11;
    c[Class_Width_Left] = wl;
    c[Class_Width_Right] = wr;
    c[Class_Width_Both] = wl + wr;
    c[Class_Shape1] = right ? -0.2531646f * s.FWHM / norm11 : e;  // left mixing
    c[Class_Shape2] = right ? e : -0.2531646f * s.FWHM_R / norm11;  // right mixing
  }
  if (s.ASYM_ON) {
    c[Class_Asy_A] = fa / a;
    c[Class_Asy_B] = fb / a;
  }
  if (npr == 5) {
    c[Class_Shape1] = PV_DVALUE_DETA(x_r) / (h * omega);
  } else if (npr == 6) {
    const PEARSON7_CONSTS_Type& p7 = PEARSON7_CONSTS(n, p);
    const float g = 1.0f + p7.P7_KX4 * x_r;
    c[Class_Shape1] = p7.P7_DLNC - std::log(g) + p7.P7_DXM * x_r / g;
  } else if (npr == 4) {
    const float w = h * omega;
    float d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    TRIPLE_PV_DERIVS(n, 1, d1);
    TRIPLE_PV_DERIVS(n, 2, d2);
    TRIPLE_PV_DERIVS(n, 3, d3);
    TRIPLE_PV_DERIVS(n, 4, d4);
    const bool ok = w > 1.0e-5f;
    const float t = OVERLAP_ARRAYS.TANN(Overlap_Slot(k, RUN_ARRAYS.MaxOVERL));
    c[Class_Shape1] = ok ? d1 / w : 0.0f;
    c[Class_Shape2] = ok ? d2 / w : 0.0f;
    c[Class_Shape3] = ok ? d3 / w : 0.0f;
    c[Class_Shape4] = ok ? d4 * zorl::Degrees_Per_Radian_F * t / w : 0.0f;
    c[Class_Shape5] = ok ? d3 * t / w : 0.0f;
  }
  // The mixing of kinds 5 and 11 (of the left half) carries LorStr times the
  // FWHM of the reflection (the left half's), so that width's terms move it
  // as well: per unit of the width's square, LorStr/2H times the mixing class.
  if ((npr == 5 || npr == 11) && s.FWHM > 0.0f) {
    const float mix = c[Class_Shape1] * PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, ps::LorStr, n) / (2.0f * s.FWHM);
    if (npr == 5) {
      c[Class_Width] += mix;
    } else {
      c[Class_Width_Left] += mix;
      c[Class_Width_Both] += mix;
    }
  }
  return c;
}

// The classes of the general branch given to the refined parameters of one
// reflection through set: c holds the class values (at a point) or the
// class numbers (once per reflection). Later assignments win, as they do
// for a parameter refined through several slots.
template <class T>
void General_Factor_Slots(const detail_profiles::Basic_Factor_Setter<T>& set, const General_Classes<T>& c, int32_t k,
                          int32_t n, int32_t npr, int32_t special, bool asym_on, float pos_peak) {
  const int32_t p = set.p;
  if (npr == 11) {
    set.slots(ps::U, ps::W, c[Class_Width_Left]);
    set.slots(ps::U_Lam2, ps::W_Lam2, c[Class_Width_Left]);
    set.slots(46, 48, c[Class_Width_Right]);
    set.slot(ps::S_L, pos_peak <= 90.0f ? c[Class_Width_Left] : c[Class_Zero]);
    set.slot(ps::D_L, pos_peak > 90.0f ? c[Class_Width_Right] : c[Class_Zero]);
    // The strain and size terms widen both halves.
    set.slots(ps::Strain1, ps::Strain15, c[Class_Width_Both]);
    set.slot(ps::GauSiz, c[Class_Width_Both]);
  } else {
    set.slots(ps::U, ps::W, c[Class_Width]);
    set.slots(ps::U_Lam2, ps::W_Lam2, c[Class_Width]);
    set.slots(ps::Strain1, ps::Strain15, c[Class_Width]);
    set.slot(ps::GauSiz, c[Class_Width]);
  }
  set.pattern_positions(c[Class_Position]);
  // The shift coefficients move the peak whatever Sol says (with Sol 0 they
  // were taken for intensity parameters).
  if (PHASE_SETTINGS.ModS(p) != 0) set.slots(ps::Shift_Model1, ps::Shift_Model21, c[Class_Position]);
  set.slots(ps::Cell_A, ps::Cell_F, c[Class_Cell]);
  const int32_t v = REFLECTION_ARRAYS.IHKL(k, n);
  if (PHASE_SETTINGS.SSG_INDEXED(p)) {
    // IHKL is the entry of the superspace list: a satellite moves with every vector
    for (int32_t vk = 1; vk <= std::min(PHASE_SETTINGS.Nvk(p), 24); ++vk)
      for (int32_t j = 1; j <= 3; ++j) set.code(PHASE_SETTINGS.PVK_PARNUM(j, vk, p), c[Class_Cell]);
  } else if (v > 0 && v <= 24) {
    for (int32_t j = 1; j <= 3; ++j) set.code(PHASE_SETTINGS.PVK_PARNUM(j, v, p), c[Class_Cell]);
  }
  if (asym_on) {
    set.slot(ps::Asy1, c[Class_Asy_A]);
    set.slot(ps::Asy3, c[Class_Asy_A]);
    set.slot(ps::Asy2, c[Class_Asy_B]);
    set.slot(ps::Asy4, c[Class_Asy_B]);
  }
  if (npr == 5 || npr == 11) {
    set.slot(ps::Shape1, c[Class_Shape1]);
    set.slot(ps::X, c[Class_Shape1]);
    set.slot(ps::LorStr, c[Class_Shape1]);
    if (npr == 11) {
      set.slot(49, c[Class_Shape2]);
      set.slot(50, c[Class_Shape2]);
    }
  } else if (npr == 6) {
    set.slot(ps::Shape1, c[Class_Shape1]);
    set.slot(ps::X, c[Class_Shape1]);
    set.slot(ps::Y, c[Class_Shape1]);
  } else if (npr == 4) {
    set.slot(ps::Shape1, c[Class_Shape1]);
    set.slot(ps::X, c[Class_Shape2]);
    set.slot(ps::Y, c[Class_Shape3]);
    set.slot(ps::S_L, c[Class_Shape4]);
    set.slot(ps::D_L, c[Class_Shape5]);
  }
  // Special reflections of these kinds: dHG^2 acts on the width and the
  // shift on the position; dHL, dU and dY enter no width of these kinds.
  if (special > 0) {
    set.slot(special, npr == 11 ? c[Class_Width_Left] : c[Class_Width]);
    set.slot(special + 1, c[Class_Zero]);
    set.slot(special + 2, c[Class_Position]);
    set.slot(special + 3, c[Class_Zero]);
    set.slot(special + 4, c[Class_Zero]);
  }
}

// The records of every reflection of the constant-wavelength pattern whose
// point loop runs, filled by the loop right after each reflection is
// computed (they do not change while its points run), so the point routines
// do not take two trigonometric functions and a handful of indexed loads per
// reflection at every point it reaches. Read-only while points run; n is 0
// outside a point loop (the point routines then read the stores).
//
// When the general routine or the TCH mode's runs the loop, each ring slot
// also holds the plan of its reflection's derivatives: the refined
// parameters whose stored derivative is not zero, with that derivative and
// the factor class the parameter takes (General_Factor_Slots or
// Tch_Factor_Slots, run once per reflection with class numbers). At a point the routine then works out the classes' values and
// adds stored derivative x value x class value for those parameters alone;
// the others would only add exact zeros. A slot's count is -1 when its
// reflection has no plan (kind 12). The reflections of kind 7, and every
// reflection of the TCH mode, take the classes of the TCH distributor.
struct Reflection_Records {
  int32_t n = 0;
  bool general = false;                    // plans are made
  bool tch_mode = false;                   // by the TCH mode's routine
  std::vector<Reflection_Record> records;  // by reflection number
  std::vector<float> slot_rows;            // see Slot_Derivative_Rows
  std::vector<int32_t> plan_count;         // by slot (from 0)
  std::vector<uint32_t> plan_unlisted;     // by slot: the classes of parameters left out (bit per class)
  std::vector<int32_t> plan_index;         // slot s, entry j at s * npar + j: parameter (from 0)
  std::vector<int32_t> plan_class;
  std::vector<float> plan_value;
  std::vector<int32_t> classes;            // the loop thread's scratch, 1-based by parameter
};
// At namespace scope rather than a function's static, so that the point
// routines reach it without a guard check per reflection.
Reflection_Records loop_reflection_records;
inline Reflection_Records& Loop_Reflection_Records() { return loop_reflection_records; }
// The phase has no anisotropic size model (its Size parameters then act on
// nothing in the TCH distributor).
bool Tch_No_Size_Model(int32_t p) { return PHASE_SETTINGS.Size_Model(p) == 0 && PHASE_SETTINGS.Str(p) < 2; }
// The plan of reflection k (record taken, derivatives copied into row).
void Plan_Reflection(Reflection_Records& t, int32_t k, int32_t n, int32_t slot, const float* row, int32_t npar) {
  const Reflection_Record& rc = t.records[static_cast<size_t>(k)];
  const size_t s = static_cast<size_t>(slot);
  const bool tch = t.tch_mode || rc.npr == 7;
  if (!tch && rc.npr == 12) {
    t.plan_count[s] = -1;
    return;
  }
  t.classes.assign(static_cast<size_t>(npar) + 1, Class_One);
  General_Classes<int32_t> numbers{};
  for (int32_t c = 0; c < detail_profiles::Factor_Class_Count; ++c) numbers[static_cast<size_t>(c)] = c;
  const detail_profiles::Basic_Factor_Setter<int32_t> set{t.classes, npar, rc.phase, n};
  if (tch)
    detail_profiles::Tch_Factor_Slots(set, numbers, rc.special, Tch_No_Size_Model(rc.phase), rc.asym_on);
  else
    General_Factor_Slots(set, numbers, k, n, rc.npr, rc.special, rc.asym_on, rc.pos_peak);
  const size_t base = s * static_cast<size_t>(npar);
  int32_t count = 0;
  uint32_t unlisted = 0;
  for (int32_t i = 0; i < npar; ++i) {
    if (row[i] == 0.0f) {
      unlisted |= 1u << t.classes[static_cast<size_t>(i) + 1];
      continue;
    }
    t.plan_index[base + static_cast<size_t>(count)] = i;
    t.plan_class[base + static_cast<size_t>(count)] = t.classes[static_cast<size_t>(i) + 1];
    t.plan_value[base + static_cast<size_t>(count)] = row[i];
    ++count;
  }
  t.plan_count[s] = count;
  // The values of these two are constants.
  t.plan_unlisted[s] = unlisted & ~((1u << Class_One) | (1u << Class_Zero));
}
void Note_Reflection(int32_t k, int32_t n) {
  Reflection_Records& t = Loop_Reflection_Records();
  if (t.n == n) {
    if (t.records.size() <= static_cast<size_t>(k)) t.records.resize(static_cast<size_t>(k) + 64);
    t.records[static_cast<size_t>(k)] = Record_From_Stores(k, n);
  }
  const detail_profiles::Slot_Derivative_Rows& r = detail_profiles::Loop_Slot_Rows();
  if (r.rows != nullptr) {
    const int32_t slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
    float* row = t.slot_rows.data() + static_cast<size_t>(slot) * static_cast<size_t>(r.npar);
    for (int32_t i = 1; i <= r.npar; ++i) row[i - 1] = OVERLAP_ARRAYS.DERSTO(slot, i);
    if (t.general && t.n == n) Plan_Reflection(t, k, n, slot, row, r.npar);
  }
}
// Makes room for the records of the reflections up to `last`, so that
// noting them while the team reads the records of others moves nothing.
void Room_For_Reflection_Records(int32_t last, int32_t n) {
  Reflection_Records& t = Loop_Reflection_Records();
  if (t.n == n && t.records.size() <= static_cast<size_t>(last)) t.records.resize(static_cast<size_t>(last) + 64);
}
// Adds the derivatives of the reflection in ring slot `slot` at the point
// (value v, class values c) by its plan; false when it has none, or when v
// or a class value is not a finite number (the full sum then carries it
// into every parameter, as the divergence check expects).
bool Add_Planned_Derivatives(int32_t slot, int32_t n, const General_Classes<float>& c, float v) {
  const Reflection_Records& t = Loop_Reflection_Records();
  if (!t.general || t.n != n) return false;
  const int32_t count = t.plan_count[static_cast<size_t>(slot)];
  if (count < 0) return false;
  const int32_t npar = detail_profiles::Loop_Slot_Rows().npar;
  // Only a parameter left out of the plan could miss a value that is not finite.
  if (count < npar && !std::isfinite(v)) return false;
  for (uint32_t bits = t.plan_unlisted[static_cast<size_t>(slot)]; bits != 0; bits &= bits - 1)
    if (!std::isfinite(c[static_cast<size_t>(std::countr_zero(bits))])) return false;
  const size_t base = static_cast<size_t>(slot) * static_cast<size_t>(npar);
  const int32_t* __restrict index = t.plan_index.data() + base;
  const int32_t* __restrict cls = t.plan_class.data() + base;
  const float* __restrict value = t.plan_value.data() + base;
  float* __restrict d = &Point_Deriv()(1);
  for (int32_t j = 0; j < count; ++j) d[index[j]] += value[j] * v * c[static_cast<size_t>(cls[j])];
  return true;
}
// The TCH distributor's derivatives of reflection k at the point (value v,
// profile value p): by the reflection's plan when it has one.
void Tch_Derivatives(int32_t n, int32_t k, int32_t slot, int32_t special, float v, float p, float fa, float fb,
                     float a) {
  if (RUN_ARRAYS.N_Refined <= 0) return;
  General_Classes<float> c;
  if (!detail_profiles::Tch_Class_Values(n, k, slot, p, fa, fb, a, c)) return;
  if (Add_Planned_Derivatives(slot, n, c, v)) return;
  detail_profiles::Add_Tch_Derivatives(n, slot, special, Tch_No_Size_Model(PROFILE_STATE.PHASE_NO), c, v);
}
// The record of reflection k: the loop's own, or one made from the stores in scratch.
const Reflection_Record& Record_Of(int32_t k, int32_t n, Reflection_Record& scratch) {
  const Reflection_Records& t = Loop_Reflection_Records();
  if (t.n == n) return t.records[static_cast<size_t>(k)];
  scratch = Record_From_Stores(k, n);
  return scratch;
}
Displacement_Terms Terms_Of_Reflection(int32_t k, int32_t n, float two_theta) {
  const Reflection_Records& t = Loop_Reflection_Records();
  return t.n == n ? t.records[static_cast<size_t>(k)].terms : Displacement_Terms_Of(two_theta, n);
}

// Peak position of the pseudo-Voigt and TCH modes (no phase terms) of
// reflection k at two_theta.
float Mode_Peak_Position(int32_t k, float two_theta, int32_t n) {
  const Displacement_Terms d = Terms_Of_Reflection(k, n, two_theta);
  return Pattern_Par(pattern_slot::Zero, n) + two_theta + Pattern_Par(pattern_slot::SySin, n) * d.sin_term +
         Pattern_Par(pattern_slot::SyCos, n) * d.cos_term;
}

// Per reflection of the pseudo-Voigt and TCH modes: phase, FWHM, asymmetry
// switch, peak position (no phase terms) and distance of the point.
int32_t Mode_Reflection(int32_t k, int32_t n, float x) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const int32_t p = Phase_Of(k, n);
  s.PHASE_NO = p;
  const float t2t = REFLECTION_ARRAYS.REFS(k, 2, n);
  s.FWHM = REFLECTION_ARRAYS.REFS(k, 1, n);
  s.ASYM_ON = PATTERN_SETTINGS.AsyLim(n) >= t2t;
  s.POS_PEAK = Mode_Peak_Position(k, t2t, n);
  s.DELTA = x - s.POS_PEAK;
  return p;
}

}  // namespace

void PROF_POINTS_CW(int32_t& i, int32_t n, float x) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const Point_Setup pt = Begin_Point(n, x);
  float g = 0.0f;
  const int32_t npar = pt.npar;
  const bool derivs = pt.derivs;
  const float wdt2 = pt.wdt2;
  const auto& R = REFLECTION_ARRAYS;
  if (pt.first >= 1 && pt.last >= pt.first) {
    // slot: Overlap_Slot(k), stepped along with k.
    const int32_t top = RUN_ARRAYS.MaxOVERL;
    Reflection_Record scratch;
    for (int32_t k = pt.first, slot = Overlap_Slot(pt.first, top); k <= pt.last; ++k, slot = slot == top ? 0 : slot + 1) {
      const Reflection_Record& rc = Record_Of(k, n, scratch);
      const int32_t p = rc.phase;
      s.PHASE_NO = p;
      const int32_t special = rc.special;
      const int32_t npr = rc.npr;
      const float t2t = rc.two_theta, hk = rc.fwhm;
      if (npr == 5 || npr == 11 || npr == 12) SHAPE_ETA(n, p) = rc.eta;
      if (npr == 11) SHAPE_ETA_R(n, p) = Phase_Par(p, 50, n) * t2t + Phase_Par(p, 49, n);
      if (npr == 6) {
        SHAPE_ETA(n, p) = Phase_Par(p, ps::Shape1, n) + 100.0f * Phase_Par(p, ps::X, n) / t2t +
                          10000.0f * Phase_Par(p, ps::Y, n) / (t2t * t2t);
        PEARSON7_NORM(n);
      }
      s.FWHM = hk;
      s.ASYM_ON = rc.asym_on;
      s.POS_PEAK = rc.pos_peak;
      s.DELTA = x - s.POS_PEAK;
      float h = hk;
      if (npr == 7) SHAPE_ETA(n, p) = R.GAM(k, n);
      if (npr == 7 || npr == 12) {
        s.SL_CUR = R.SL_I(k, n) + Phase_Par(p, ps::S_L, n);
        s.DL_CUR = R.DL_I(k, n) + Phase_Par(p, ps::D_L, n);
      }
      if (npr == 11) {
        s.FWHM_R = R.HALFL(k, n);
        if (s.DELTA > 0.0f) h = s.FWHM_R;
      }
      const float x_r = s.DELTA * s.DELTA / (h * h);
      if (x_r > wdt2) continue;
      if (npr == 4) {
        const float t = OVERLAP_ARRAYS.TANN(slot);
        s.TRIPLE_OFFSET = Phase_Par(p, ps::S_L, n) * zorl::Degrees_Per_Radian_F * t;
        SHAPE_ETA(n, p) = Phase_Par(p, ps::Shape1, n);
        s.TRIPLE_W1 = Phase_Par(p, ps::X, n);
        s.TRIPLE_W2 = Phase_Par(p, ps::D_L, n) * t + Phase_Par(p, ps::Y, n);
      }
      float fa, fb, z;
      const float a = Asymmetry_Factor(s.ASYM_ON, s.DELTA, hk, p, n, slot, fa, fb, z);
      const float omega = PROFILE_VALUE(n, npr, x_r, s.POS_PEAK);
      const float b = omega * rc.lp * a * rc.scale;
      g += rc.ff * rc.corr * b;
      if (!derivs) continue;
      if (npr == 7) {
        Tch_Derivatives(n, k, slot, special, b, omega, fa, fb, a);
      } else if (npr == 12) {
        PV_DERIV_TO_PARAMS(n, slot, special, b, omega, fa, fb, z, a);
      } else {
        const General_Classes<float> c = General_Class_Values(k, n, p, npr, x_r, h, omega, a, fa, fb);
        if (Add_Planned_Derivatives(slot, n, c, b)) continue;
        std::vector<float>& f = Factor_Work(npar);
        const Factor_Setter set{f, npar, p, n};
        General_Factor_Slots(set, c, k, n, npr, special, rc.asym_on, rc.pos_peak);
        Add_Point_Derivatives(f, npar, slot, b);
      }
    }
  }
  Background_Derivatives(i, n, x, Family_General);
  Finish_Point(i, n, g, true);
}

float PV_PROFILE_VALUE(int32_t n, int32_t npr, float x) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  s.DLNP_DX = 0.0f;
  if (npr == 5) {
    const float eta = SHAPE_ETA(n, s.PHASE_NO);
    const float v = PV_VALUE(eta, x);
    s.DLNP_DX = PV_DVALUE_DX(eta, x) / v;
    return v / s.FWHM;
  }
  if (npr == 7 || npr == 12) return PROFILE_VALUE(n, npr, x, s.POS_PEAK);
  STOP_MESSAGE(" Illegal profile Function request", 1);
  return 0.0f;
}

void PROF_POINTS_CW_PV(int32_t& i, int32_t n, float x) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const Point_Setup pt = Begin_Point(n, x);
  float y = 0.0f;
  const int32_t npar = pt.npar;
  const auto& R = REFLECTION_ARRAYS;
  if (pt.first >= 1 && pt.last >= pt.first) {
    for (int32_t k = pt.first; k <= pt.last; ++k) {
      const int32_t p = Mode_Reflection(k, n, x), slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
      const float t2t = R.REFS(k, 2, n), h = s.FWHM;
      const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(p, n);
      SHAPE_ETA(n, p) = npr == 7 ? R.GAM(k, n) : Phase_Par(p, ps::X, n) * t2t + Phase_Par(p, ps::Shape1, n);
      s.SL_CUR = R.SL_I(k, n) + Phase_Par(p, ps::S_L, n);
      s.DL_CUR = Phase_Par(p, ps::D_L, n) + R.DL_I(k, n);
      const float u = s.DELTA * s.DELTA / (h * h);
      if (u > pt.wdt2) continue;
      float fa, fb, z;
      const float a = Asymmetry_Factor(s.ASYM_ON, s.DELTA, h, p, n, slot, fa, fb, z);
      const float omega = PV_PROFILE_VALUE(n, npr, u);
      const float v = R.REFS(k, 3, n) * omega * a * Phase_Par(p, 1, n);
      const float intensity = R.FF(k, n) * R.CORR(k, n);
      y += intensity * v;
      if (!pt.derivs) continue;
      if (npr == 12) {
        PV_DERIV_TO_PARAMS(n, slot, 0, v, omega, fa, fb, z, a);
        continue;
      }
      std::vector<float>& f = Factor_Work(npar);
      const Factor_Setter set{f, npar, p, n};
      const float asym_pos = Asymmetry_Relative_Slopes(n, slot, a).position;
      if (npr == 5) {
        const float r = s.DLNP_DX, alpha = 2.0f * u * r - 1.0f;
        set.slots(ps::U, ps::W, alpha / (2.0f * h * h));
        set.slots(ps::U_Lam2, ps::W_Lam2, alpha / (2.0f * h * h));
        set.slot(ps::GauSiz, alpha / (2.0f * h * h));
        const float e = PV_DVALUE_DETA(u) / (h * omega);
        set.slot(ps::Shape1, e);
        set.slot(ps::X, e);
        for (int32_t c : {pattern_slot::Zero, pattern_slot::SyCos, pattern_slot::SySin, pattern_slot::Lambda})
          set.code(PATTERN_SETTINGS.PATTERN_PAR_NUM(c, n), r * 2.0f * s.DELTA / (h * h) + asym_pos);
        set.slots(ps::Cell_A, ps::Cell_F, r * s.DELTA / (h * h) + 0.5f * asym_pos);
      } else {
        // Kind 7: the entries are N dH/dH_G (dH_G^2/dp) for the Gaussian
        // terms and 2 N dH/dp for X and Y; each factor carries the width
        // and the mixing derivative of the peak, so that entry times factor
        // is the derivative of the point's intensity.
        const float hg = R.HALFG(k, n), hl = R.HALFL(k, n);
        float dh_dg, dh_dl, de_dg, de_dl;
        TCH_PV_DERIV(hg, hl, h, dh_dg, dh_dl, de_dg, de_dl);
        const float gauss = hg > 0.0f && dh_dg != 0.0f
                                ? (s.DP_DFWHM + s.DP_DETA * de_dg / dh_dg) / (2.0f * hg * omega) : 0.0f;
        const float lorentz = dh_dl != 0.0f ? (s.DP_DFWHM + s.DP_DETA * de_dl / dh_dl) / (2.0f * omega) : 0.0f;
        set.slots(ps::U, ps::W, gauss);
        set.slots(ps::U_Lam2, ps::W_Lam2, gauss);
        set.slot(ps::GauSiz, gauss);
        set.slot(ps::X, lorentz);
        set.slot(ps::Y, lorentz);
        const float position = s.DP_DPOS / omega + asym_pos;
        for (int32_t c : {pattern_slot::Zero, pattern_slot::SyCos, pattern_slot::SySin, pattern_slot::Lambda})
          set.code(PATTERN_SETTINGS.PATTERN_PAR_NUM(c, n), position);
        set.slots(ps::Cell_A, ps::Cell_F, 0.5f * position);
        if (s.ASYM_ON) {
          set.slot(ps::S_L, s.DP_DSL / omega);
          set.slot(ps::D_L, s.DP_DDL / omega);
        }
      }
      if (s.ASYM_ON) {
        set.slot(ps::Asy1, fa / a);
        set.slot(ps::Asy3, fa / a);
        set.slot(ps::Asy2, fb / a);
        set.slot(ps::Asy4, fb / a);
      }
      Add_Point_Derivatives(f, npar, slot, v);
    }
  }
  Background_Derivatives(i, n, x, Family_PV);
  Finish_Point(i, n, y, false);
}

void PROF_POINTS_CW_TCH(int32_t& i, int32_t n, float x) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const Point_Setup pt = Begin_Point(n, x);
  float y = 0.0f;
  const auto& R = REFLECTION_ARRAYS;
  if (pt.first >= 1 && pt.last >= pt.first) {
    for (int32_t k = pt.first; k <= pt.last; ++k) {
      const int32_t p = Mode_Reflection(k, n, x), slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
      const float h = s.FWHM;
      SHAPE_ETA(n, p) = R.GAM(k, n);
      s.SL_CUR = R.SL_I(k, n) + Phase_Par(p, ps::S_L, n);
      const float dl = R.DL_I(k, n) + Phase_Par(p, ps::D_L, n);
      // A negligible D_L is passed as 0 with the odd selector; a reflection
      // with a real D_L gets the even selector back, so one small D_L does
      // not change how every later peak of the run is evaluated.
      s.DL_CUR = dl < 1.0e-5f ? 0.0f : dl;
      s.ASYM_MODE = dl < 1.0e-5f ? -1 : 0;
      if (s.DELTA * s.DELTA / (h * h) > pt.wdt2) continue;
      float fa, fb, z;
      const float a = Asymmetry_Factor(s.ASYM_ON, s.DELTA, h, p, n, slot, fa, fb, z);
      const float omega = PROFILE_VALUE(n, 7, s.DELTA * s.DELTA / (h * h), s.POS_PEAK);
      const float v = a * omega * Phase_Par(p, 1, n) * R.REFS(k, 3, n);
      y += v * R.FF(k, n) * R.CORR(k, n);
      if (!pt.derivs) continue;
      Tch_Derivatives(n, k, slot, R.SPEC_REF(k, n) ? R.ICOD(k, n) : 0, v, omega, fa, fb, a);
    }
  }
  Background_Derivatives(i, n, x, Family_TCH);
  Finish_Point(i, n, y, false);
}

namespace {

using Refl_Routine = void (*)(int32_t, int32_t, int32_t&, int32_t&);
using Point_Routine = void (*)(int32_t&, int32_t, float);

// A large pattern runs its points in chunks of Point_Chunk_Size points, each
// chunk summing its own normal matrix and vector; the chunk sums are added to
// RJAC and VX in chunk order. The boundaries depend on the pattern alone,
// never on the thread count, so the sums come out bit for bit the same with
// any number of threads. Below Chunked_Work_Threshold (points times
// contributing reflections times parameters, plus points times the matrix
// triangle) the loop stays the plain serial one: a thread team would not pay
// for itself.
constexpr double Chunked_Work_Threshold = 2.0e5;
// The chunks whose sums are held at once (then added and the slots reused):
// at most 1024, fewer when the sums would pass about 32 MB.
constexpr size_t Chunk_Sums_Budget = size_t{8} << 20;  // floats
constexpr size_t Max_Batch_Chunks = 1024;
// Floats of the lines a chunk's sums are laid out in (two cache lines: the
// processors fetch lines in pairs).
constexpr size_t Sums_Line_Floats = 128 / sizeof(float);

// One chunk: its points, the reflections its points reach (rmax 0: none),
// and the background cursor the serial loop would have on entering it.
struct Point_Chunk {
  int32_t from = 0, to = 0;
  int32_t rmin = 0, rmax = 0;
  int32_t bkg_last = 0, bkg_interval = 0;
};

// What every chunk starts from, whichever thread runs it: the peak state and
// the pattern's shape scratch as the loop found them, and no cached set-up
// of the asymmetric shape (the cache takes inputs within 1e-6 as equal, so a
// set-up left by another chunk could change the last digits).
struct Peak_Snapshot {
  PROFILE_STATE_Type state;
  std::array<float, Max_Phases> eta{}, eta_r{};
  std::array<PEARSON7_CONSTS_Type, Max_Phases> p7{};
  void take(int32_t n) {
    state = PROFILE_STATE;
    for (int32_t p = 1; p <= Max_Phases; ++p) {
      eta[static_cast<size_t>(p - 1)] = SHAPE_ETA(n, p);
      eta_r[static_cast<size_t>(p - 1)] = SHAPE_ETA_R(n, p);
      p7[static_cast<size_t>(p - 1)] = PEARSON7_CONSTS(n, p);
    }
  }
  void restore(int32_t n) const {
    PROFILE_STATE = state;
    zorl::Asym_Setup = zorl::Asym_Setup_Type{};
    for (int32_t p = 1; p <= Max_Phases; ++p) {
      SHAPE_ETA(n, p) = eta[static_cast<size_t>(p - 1)];
      SHAPE_ETA_R(n, p) = eta_r[static_cast<size_t>(p - 1)];
      PEARSON7_CONSTS(n, p) = p7[static_cast<size_t>(p - 1)];
    }
  }
};

// Runs the points of chunk c on the calling thread into the sums at `sums`
// (the packed triangle, each column cleared when the chunk first reaches it
// and marked in `columns`, then the vector, cleared first). lazy: the
// chunk reaches more reflections than the overlap ring holds, so each
// reflection is computed just before the first point that needs it (on the
// loop's own thread only).
void Run_Chunk(const Point_Chunk& c, int32_t n, int32_t npar, float* sums, uint64_t* columns, const Peak_Snapshot& snap,
               Point_Routine point, bool lazy, Refl_Routine refl, int32_t& next, int32_t& gauss_flag,
               int32_t& lorentz_flag) {
  Point_Work& w = This_Thread_Point_Work();
  snap.restore(n);
  const size_t padded = static_cast<size_t>(Point_Work::Padded(std::max(npar, 0))), tri = Packed_Column(npar + 1);
  w.npar = npar;
  w.block_stride = static_cast<int32_t>(padded);
  // The matrix's columns are cleared as the chunk reaches them.
  std::fill(sums + tri, sums + tri + padded, 0.0f);
  std::fill(columns, columns + Column_Words(npar), uint64_t{0});
  w.matrix = sums;
  w.vector = sums + tri;
  w.columns = columns;
  w.block_g.assign(padded * Point_Work::Point_Block, 0.0f);
  w.block_d.assign(padded * Point_Work::Point_Block, 0.0f);
  w.block_mask.assign(padded, 0u);
  w.block_points = 0;
  w.block_lost = false;
  w.live_rows.clear();
  w.bkg_last = c.bkg_last;
  w.bkg_interval = c.bkg_interval;
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  const bool bkg_model = Background_Varies(n);
  // A stop inside the chunk must not leave the thread's point routines
  // writing to the chunk's sums.
  struct Chunk_Mode {
    Point_Work& w;
    ~Chunk_Mode() {
      w.chunked = false;
      w.matrix = w.vector = nullptr;
      w.columns = nullptr;
      w.block_points = 0;
      w.block_lost = false;
      w.live_rows.clear();
    }
  } mode{w};
  w.chunked = true;
  for (int32_t i = c.from; i <= c.to; ++i) {
    const int64_t word = POINT_ARRAYS.KR(i, n);
    if (word == maxr) continue;
    const int32_t first = static_cast<int32_t>(KR_First(word, maxr)), last = static_cast<int32_t>(KR_Last(word, maxr));
    const bool reached = first != 0 && last != 0;
    if (!reached && !bkg_model) continue;
    if (reached && lazy && next <= last) {
      w.chunked = false;
      for (; next <= last; ++next) {
        refl(next, n, gauss_flag, lorentz_flag);
        Note_Reflection(next, n);
      }
      w.chunked = true;
    }
    w.first = first;
    w.last = last;
    int32_t point_no = i;
    point(point_no, n, POINT_ARRAYS.TXV(i, n));
  }
  Flush_Point_Block(w);
  Put_Back_Live(w);
}

// Adds the sums of `count` chunks (chunk k's at sums + k * stride; each the
// packed upper triangle, then the vector; the columns it reached marked at
// columns + k * Column_Words(npar)) onto RJAC and VX, for share `part`
// of `parts` of the elements (0 of 1: all of them): each element takes the
// chunks' values one after the other in chunk order onto the value it had,
// as adding whole chunks one after the other would, so the result does not
// depend on how the elements are shared out. The members of a team each add
// their own share, side by side, each reading its share of the chunks' sums,
// instead of one thread at a time pulling whole sums and the matrix over to
// its own processor.
void Add_Chunk_Sums_Share(int32_t npar, const float* sums, size_t stride, const uint64_t* columns, int32_t count,
                          int32_t part, int32_t parts) {
  if (npar < 1 || count < 1 || parts < 1) return;
  const size_t tri = Packed_Column(npar + 1), total = tri + static_cast<size_t>(npar);
  // Shares of whole lines of the sums.
  const size_t lines = (total + Sums_Line_Floats - 1) / Sums_Line_Floats;
  auto share_start = [&](int32_t q) {
    return std::min(total, lines * static_cast<size_t>(q) / static_cast<size_t>(parts) * Sums_Line_Floats);
  };
  const size_t e1 = share_start(part + 1);
  size_t e = share_start(part);
  auto& rj = REFINED_PARAMETER_ARRAYS.RJAC;
  const size_t words = Column_Words(npar);
  int32_t l = 1;  // the column of the packed triangle that holds element e
  while (l <= npar && Packed_Column(l + 1) <= e) ++l;
  while (e < e1) {
    // The run of elements from e on that lie side by side in RJAC (the rest
    // of column l) or in VX.
    float* __restrict dest;
    size_t length;
    if (e < tri) {
      const size_t row = e - Packed_Column(l);
      dest = &rj(1, l) + row;
      length = std::min(static_cast<size_t>(l) - row, e1 - e);
    } else {
      dest = &REFINED_PARAMETER_ARRAYS.VX(1) + (e - tri);
      length = e1 - e;
    }
    // A column the chunk never reached holds only zeros, which would add
    // nothing (an element of RJAC is never -0: it starts at +0 and +0 + -0
    // is +0), so it is passed over unread.
    for (int32_t k = 0; k < count; ++k) {
      if (e < tri && !Column_Marked(columns + static_cast<size_t>(k) * words, l)) continue;
      const float* __restrict v = sums + static_cast<size_t>(k) * stride + e;
#pragma omp simd
      for (size_t j = 0; j < length; ++j) dest[j] += v[j];
    }
    e += length;
    if (e < tri && e == Packed_Column(l + 1)) ++l;
  }
}

// The interpolated-background cursor at the start of every chunk of pattern
// n, found with the chunks' counts (Plan_Chunks): the cursor, which follows
// the points one after the other, has on points in increasing order caught
// up with the abscissa of the point before the chunk (the interval the steps
// would reach there), so each chunk starts from that and steps through its
// own points, and every chunk's end must then be where the next one started
// from; the first chunk starts from the cursor as the loop found it, so by
// induction every start is the one point after point stepping gives. Any
// chunk whose end differs (the points or the background positions out of
// order, or an excluded stretch wider than an interval just before a chunk)
// sends the caller back to stepping point after point.
struct Bkg_Cursor {
  int32_t last = 0, interval = 0;
  bool operator==(const Bkg_Cursor&) const = default;
};
struct Bkg_Cursor_Plan {
  std::vector<Bkg_Cursor> start, end;
  // The starts from each chunk's last point that takes part (0: none),
  // `from` the cursor as the loop found it.
  void find_starts(int32_t n, const std::vector<int32_t>& last, Bkg_Cursor from) {
    const int32_t positions = std::min(PATTERN_SETTINGS.Nba(n), Max_Background_Points);
    start.resize(last.size());
    end.resize(last.size());
    int32_t caught = 1;
    for (size_t q = 0; q < last.size(); ++q) {
      start[q] = from;
      if (const int32_t i = last[q]; i > 0) {
        const float x = POINT_ARRAYS.TXV(i, n);
        while (caught + 1 < positions && x > PATTERN_SETTINGS.BKG_POS(caught + 1, n)) ++caught;
        from = {i, caught};
      }
    }
  }
  // Chunk q stepped through from its start.
  void step(int32_t n, const Point_Chunk& c, size_t q) {
    const int64_t maxr = RUN_ARRAYS.MaxREFLX;
    Bkg_Cursor k = start[q];
    for (int32_t i = c.from; i <= c.to; ++i)
      if (POINT_ARRAYS.KR(i, n) != maxr) Step_Bkg_Cursor(i, n, POINT_ARRAYS.TXV(i, n), k.last, k.interval);
    end[q] = k;
  }
  bool consistent() const {
    for (size_t q = 1; q < start.size(); ++q)
      if (!(end[q - 1] == start[q])) return false;
    return true;
  }
};

// The chunks of pattern n with the serial loop's point counters and final
// background cursor, and the work of the loop; false (nothing counted) when
// the pattern is too small to be worth chunking. The chunks' points and
// reflections are looked at on up to `threads` threads (the work is a sum of
// whole numbers, exact in any order), and the background cursor's start of
// each chunk is checked by the same team (Bkg_Cursor_Plan), else found by
// stepping point after point on this thread.
bool Plan_Chunks(int32_t n, int32_t family, int32_t threads, std::vector<Point_Chunk>& chunks, double& work) {
  const int32_t npts = PATTERN_SETTINGS.NPTS(n), npar = RUN_ARRAYS.N_Refined;
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  if (npts < 2 * Point_Chunk_Points) return false;
  const int32_t size = Point_Chunk_Size(npts);
  const double per_reflection = static_cast<double>(npar) + 40.0;
  const double per_point = Point_Matrix_Work(npar);
  const int32_t count = (npts + size - 1) / size;
  struct Chunk_Count {
    double work = 0.0;
    int32_t counted = 0, with_reflections = 0;
    int32_t last = 0;  // the chunk's last point that takes part (0: none)
  };
  chunks.assign(static_cast<size_t>(count), Point_Chunk{});
  std::vector<Chunk_Count> counts(static_cast<size_t>(count));
  const int32_t team = std::clamp(npts / 16384, 1, std::max(threads, 1));
  auto& st = PROFILE_LOOP_STATE;
  // Every point that takes part steps the cursor: with a background model
  // that is every point not excluded.
  const bool cursor = PROFILE_LOOP_STATE.BKG_MODEL(n) && PATTERN_SETTINGS.BKG_INTERPOLATED(n);
  const Bkg_Cursor found{st.BKG_LAST_POINT(family, n), st.BKG_INTERVAL(family, n)};
  Bkg_Cursor_Plan plan;
  bool worth = false;
  // One region for the counts and the cursor's stepping (a region costs
  // more than the barriers between its loops). Whole team once parallel
  // (see the batches of the point loop).
  // The same team reads the slots of the phase code rows of the point loop
  // (Phase_Codes_Held), before the counts' barrier.
  constexpr int32_t Code_Slot_Block = 64;
  const int32_t code_blocks = detail_profiles::Phase_Codes().filling == n
                                  ? (Max_Phase_Slots + Code_Slot_Block - 1) / Code_Slot_Block
                                  : 0;
#pragma omp parallel num_threads(threads) if (team > 1)
  {
#pragma omp for schedule(static) nowait
    for (int32_t b = 0; b < code_blocks; ++b)
      detail_profiles::Fill_Phase_Code_Slots(1 + b * Code_Slot_Block, (b + 1) * Code_Slot_Block);
#pragma omp for schedule(static)
    for (int32_t q = 0; q < count; ++q) {
      Point_Chunk& c = chunks[static_cast<size_t>(q)];
      Chunk_Count& k = counts[static_cast<size_t>(q)];
      c.from = 1 + q * size;
      c.to = std::min(c.from + size - 1, npts);
      // Counted in locals (sums in the same order), which the loop keeps
      // in registers instead of going through the records at every point.
      int32_t rmin = std::numeric_limits<int32_t>::max(), rmax = 0;
      int32_t counted = 0, with_reflections = 0, last_point = 0;
      double chunk_work = 0.0;
      for (int32_t i = c.from; i <= c.to; ++i) {
        const int64_t word = POINT_ARRAYS.KR(i, n);
        if (word == maxr) continue;
        const int32_t first = static_cast<int32_t>(KR_First(word, maxr));
        const int32_t last = static_cast<int32_t>(KR_Last(word, maxr));
        ++counted;
        last_point = i;
        if (first != 0 && last != 0) {
          ++with_reflections;
          chunk_work += per_point + per_reflection * static_cast<double>(last - first + 1);
          rmin = std::min(rmin, first);
          rmax = std::max(rmax, last);
        }
      }
      c.rmin = rmin;
      c.rmax = rmax;
      k = {chunk_work, counted, with_reflections, last_point};
    }
#pragma omp single
    {
      work = 0.0;
      for (const Chunk_Count& k : counts) work += k.work;
      worth = work >= Chunked_Work_Threshold;
      if (worth && cursor) {
        std::vector<int32_t> last(counts.size());
        for (size_t q = 0; q < counts.size(); ++q) last[q] = counts[q].last;
        plan.find_starts(n, last, found);
      }
    }
    if (worth && cursor) {
#pragma omp for schedule(static)
      for (int32_t q = 0; q < count; ++q) plan.step(n, chunks[static_cast<size_t>(q)], static_cast<size_t>(q));
    }
  }
  if (code_blocks > 0) detail_profiles::Phase_Codes().slots_filled = true;
  if (!worth) return false;

  for (const Chunk_Count& k : counts) {
    st.POINTS_COUNTED(n) += k.counted;
    st.POINTS_WITH_REFLECTIONS(n) += k.with_reflections;
  }
  int32_t bkg_last = found.last, bkg_interval = found.interval;
  if (cursor && plan.consistent()) {
    for (int32_t q = 0; q < count; ++q) {
      chunks[static_cast<size_t>(q)].bkg_last = plan.start[static_cast<size_t>(q)].last;
      chunks[static_cast<size_t>(q)].bkg_interval = plan.start[static_cast<size_t>(q)].interval;
    }
    bkg_last = plan.end.back().last;
    bkg_interval = plan.end.back().interval;
  } else {
    for (Point_Chunk& c : chunks) {
      c.bkg_last = bkg_last;
      c.bkg_interval = bkg_interval;
      if (!cursor) continue;
      for (int32_t i = c.from; i <= c.to; ++i)
        if (POINT_ARRAYS.KR(i, n) != maxr) Step_Bkg_Cursor(i, n, POINT_ARRAYS.TXV(i, n), bkg_last, bkg_interval);
    }
  }
  st.BKG_LAST_POINT(family, n) = bkg_last;
  st.BKG_INTERVAL(family, n) = bkg_interval;
  return true;
}

// The chunked point loop: the chunks go in waves whose reflections all fit
// in the overlap ring (MaxOVERL + 1 slots, Overlap_Slot) at once; the
// reflections of a wave are computed on this thread while its chunks run,
// in parallel when parallel is set, and the wave's sums are added in chunk
// order as its chunks are done.
void Chunked_Point_Loop(int32_t n, const std::vector<Point_Chunk>& chunks, double work, Refl_Routine refl,
                        Point_Routine point, bool parallel, int32_t& gauss_flag, int32_t& lorentz_flag) {
  const int32_t npar = std::max(RUN_ARRAYS.N_Refined, 0);
  const int32_t ring = RUN_ARRAYS.MaxOVERL + 1;
  const int32_t count = static_cast<int32_t>(chunks.size());
  // Each chunk's sums start on a line of their own: chunks side by side run
  // on different threads at the same time, and a line shared by the end of
  // one slot (its vector, written at every point) and the start of the next
  // would move from processor to processor all along.
  const size_t used = Packed_Column(npar + 1) + static_cast<size_t>(Point_Work::Padded(npar));
  const size_t stride = (used + Sums_Line_Floats - 1) / Sums_Line_Floats * Sums_Line_Floats;
  const int32_t batch = static_cast<int32_t>(std::clamp(Chunk_Sums_Budget / std::max(stride, size_t{1}), size_t{1},
                                                        Max_Batch_Chunks));
  // Kept from pattern to pattern and cycle to cycle: a fresh block of some
  // megabytes each time costs page faults and clearing; Run_Chunk clears
  // its own slot. The team reaches it through the reference, not as its
  // own threads' (empty) copies.
  static thread_local std::vector<float> kept_sums;
  std::vector<float>& sums = kept_sums;
  sums.resize(stride * static_cast<size_t>(std::min(batch, count)) + Sums_Line_Floats);
  float* const slots = sums.data() + (Sums_Line_Floats - reinterpret_cast<uintptr_t>(sums.data()) /
                                                             sizeof(float) % Sums_Line_Floats) % Sums_Line_Floats;
  // Each slot's column marks, written by the chunk that runs in it.
  static thread_local std::vector<uint64_t> kept_marks;
  const size_t words = Column_Words(npar);
  kept_marks.resize(words * static_cast<size_t>(std::min(batch, count)));
  uint64_t* const marks = kept_marks.data();
  // The quadrature of the asymmetric profiles (TCH mode, kinds 7 and 12) is
  // set up on first use; never inside the team.
  bool asymmetric = PATTERN_SETTINGS.CALC_MODE(n) >= 10;
  for (int32_t p = 1; p <= std::min(RUN_ARRAYS.Nph, Max_Phases); ++p)
    asymmetric = asymmetric || PHASE_PATTERN_PARAMETERS.Npr(p, n) == 7 || PHASE_PATTERN_PARAMETERS.Npr(p, n) == 12;
  if (asymmetric && !zorl::Quadrature_Ready) zorl::Init_Asym_Quadrature();
  const Load_Following_Team team;
  const int32_t max_threads = parallel ? omp_get_max_threads() : 1;
  Peak_Snapshot snap;
  snap.take(n);
  int32_t next = 1;
  for (int32_t c0 = 0; c0 < count;) {
    // The wave: the chunks from c0 on while their reflections span at most
    // the ring and the sums fit; a chunk that alone spans more is a wave of
    // its own.
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = 0, c1 = c0;
    bool oversized = false;
    for (; c1 < count && c1 - c0 < batch; ++c1) {
      const Point_Chunk& c = chunks[static_cast<size_t>(c1)];
      if (c.rmax == 0) continue;
      const int32_t l = std::min(lo, c.rmin), h = std::max(hi, c.rmax);
      if (h - l + 1 > ring) {
        if (c1 == c0) {
          oversized = true;
          c1 = c0 + 1;
        }
        break;
      }
      lo = l;
      hi = h;
    }
    if (oversized) {
      Run_Chunk(chunks[static_cast<size_t>(c0)], n, npar, slots, marks, snap, point, true, refl, next, gauss_flag,
                lorentz_flag);
      Add_Chunk_Sums_Share(npar, slots, stride, marks, 1, 0, 1);
      c0 = c1;
      continue;
    }
    const double batch_work = work * static_cast<double>(c1 - c0) / static_cast<double>(count);
    const int32_t threads = static_cast<int32_t>(
        std::clamp(batch_work / Point_Work_Per_Thread, 1.0, static_cast<double>(std::min(max_threads, c1 - c0))));
    rt::ParallelStop guard;
    // The wave's reflections are computed in order on this thread, as the
    // team's other threads start on the chunks whose reflections are ready:
    // a chunk waits until the last reflection it reaches is. The reflections
    // of the wave take ring slots of their own, and their records have room
    // before the team starts, so computing one touches nothing a chunk
    // reads. Each chunk has its own slot of sums, so which thread runs it
    // does not matter.
    // Chunk k of the wave is dealt to list k % (team size - 1), one list for
    // each thread but this one: each runs its own list, then takes what is
    // left of the others' from their fronts (this thread, once the
    // reflections are done, from the first list on), so the early chunks,
    // which the sums take first, do not wait behind the reflections, and a
    // thread that waited or was slowed runs fewer. A thread so runs the same
    // chunks cycle after cycle, whose points and sums its processor's caches
    // still hold; chunks that changed hands every cycle ran a tenth slower
    // on ten threads.
    // Each thread adds its own share of the elements of the sums, chunk
    // after chunk in order as far as the chunks are done, between its chunks
    // and at the end (alone, the whole sums of each chunk as it ends, while
    // they are still in cache).
    // The team stays whole once the batch goes parallel: a team smaller than
    // the last one makes the runtime end the threads left over and start
    // them again for the next batch, which costs more than idle threads.
    Room_For_Reflection_Records(hi, n);
    // A reflection whose rigid-body structure factor computes those after it
    // on the team (Rigid_Body_Reflections_Ahead) is computed here, before
    // this team starts: a team does not start inside another.
    for (int32_t m; (m = Rigid_Body_Ahead_Start(n, next, hi)) != 0;)
      for (; next <= m; ++next) {
        refl(next, n, gauss_flag, lorentz_flag);
        Note_Reflection(next, n);
      }
    std::atomic<int32_t> ready{next - 1};
    const int32_t wave_last = hi, wave = c1 - c0;
    struct alignas(128) Taken {
      std::atomic<int32_t> count{0};  // the chunks of the list taken so far
    };
    std::vector<Taken> taken(static_cast<size_t>(max_threads));
    std::vector<std::atomic<bool>> done(static_cast<size_t>(wave));
    for (std::atomic<bool>& d : done) d.store(false, std::memory_order_relaxed);
    // Place 0 (this thread) computes the reflections; a member the team's
    // count leaves out does nothing, so every share of the sums is one
    // member's.
    Team_Places places;
#pragma omp parallel num_threads(max_threads) if (threads > 1)
    if (const int32_t members = omp_get_num_threads(), me = places.Take(); me < members) {
      if (me == 0)
        guard.run([&] {
          for (; next <= wave_last; ++next) {
            refl(next, n, gauss_flag, lorentz_flag);
            Note_Reflection(next, n);
            ready.store(next, std::memory_order_release);
          }
        });
      // This thread's share of RJAC and VX takes the chunks' sums in chunk
      // order as far as they are done, between its own chunks.
      int32_t added = 0;
      auto add_done = [&] {
        int32_t m = added;
        while (m < wave && done[static_cast<size_t>(m)].load(std::memory_order_acquire)) ++m;
        if (m == added) return;
        Add_Chunk_Sums_Share(npar, slots + static_cast<size_t>(added) * stride, stride,
                             marks + static_cast<size_t>(added) * words, m - added, me, members);
        added = m;
      };
      // The lists of the threads other than this one, which computes the
      // reflections first and then takes from the front of theirs (alone,
      // one list, its own).
      const int32_t lists = std::max(members - 1, 1), own = members > 1 ? me - 1 : 0;
      for (int32_t d = 0; d < lists; ++d) {
        const int32_t list = me == 0 ? d : (own + d) % lists;
        std::atomic<int32_t>& count = taken[static_cast<size_t>(list)].count;
        for (int32_t k; (k = list + count.fetch_add(1, std::memory_order_relaxed) * lists) < wave;) {
          guard.run([&] {
            const Point_Chunk& chunk = chunks[static_cast<size_t>(c0 + k)];
            for (rt::Spin_Wait wait; ready.load(std::memory_order_acquire) < chunk.rmax;) {
              if (guard.stopped()) return;
              wait.pause();
            }
            int32_t unused_next = 0, unused_g = 0, unused_l = 0;  // not lazy: no reflection is computed here
            Run_Chunk(chunk, n, npar, slots + static_cast<size_t>(k) * stride, marks + static_cast<size_t>(k) * words,
                      snap, point, false, refl,
                      unused_next, unused_g, unused_l);
            done[static_cast<size_t>(k)].store(true, std::memory_order_release);
          });
          add_done();
        }
      }
      // A chunk that stopped is never done: the pass ends as a stop.
      rt::Spin_Wait wait;
      for (add_done(); added < wave && !guard.stopped(); add_done()) wait.pause();
    }
    guard.rethrow();
    c0 = c1;
  }
}

// The point loop of pattern n with one pair of routines: each reflection is
// computed once, before the first point that needs it. family names the
// background cursor of the point routines; parallel: the point routines may
// run on several threads (not those that set library-wide switches).
void Point_Loop(int32_t n, int32_t family, bool parallel, Refl_Routine refl, Point_Routine point,
                int32_t& gauss_flag, int32_t& lorentz_flag) {
  detail_profiles::Phase_Codes_Held codes(n);
  // The displacement terms are those of the constant-wavelength routines.
  const bool terms = PATTERN_SETTINGS.Uni(n) == 0;
  struct Terms_Held {
    Terms_Held(int32_t pattern, bool general, bool tch_mode) {
      Reflection_Records& t = Loop_Reflection_Records();
      t.n = pattern;
      const int32_t npar = RUN_ARRAYS.N_Refined, ring = RUN_ARRAYS.MaxOVERL + 1;
      if (npar >= 1 && ring >= 1) {
        const size_t size = static_cast<size_t>(ring) * static_cast<size_t>(npar);
        t.slot_rows.resize(size);
        detail_profiles::Loop_Slot_Rows() = {t.slot_rows.data(), npar};
        t.general = general && pattern > 0;
        t.tch_mode = tch_mode;
        if (t.general) {
          t.plan_count.assign(static_cast<size_t>(ring), -1);
          t.plan_unlisted.assign(static_cast<size_t>(ring), 0u);
          t.plan_index.resize(size);
          t.plan_class.resize(size);
          t.plan_value.resize(size);
        }
      }
    }
    ~Terms_Held() {
      Loop_Reflection_Records().n = 0;
      Loop_Reflection_Records().general = false;
      Loop_Reflection_Records().tch_mode = false;
      detail_profiles::Loop_Slot_Rows() = {};
    }
  } held(terms ? n : 0, family == Family_General || family == Family_TCH, family == Family_TCH);
  // The rigid-body structure factors of the pattern's reflections, computed
  // ahead on the team as the loop reaches them; their work counts toward the
  // cycle's team as the points' does.
  int32_t reflections = 0;
  for (int32_t q = 1; q <= Max_Phases; ++q) reflections += PHASE_PATTERN_PARAMETERS.NREF_PHASE(q, n);
  const Rigid_Body_Reflections_Ahead ahead(parallel ? n : 0, reflections, Rigid_Body_Arguments);
  PROFILE_LOOP_STATE.POINT_WORK += ahead.work();
  std::vector<Point_Chunk> chunks;
  double work = 0.0;
  bool chunked = false;
  {
    const Load_Following_Team team;
    chunked = Plan_Chunks(n, family, parallel ? omp_get_max_threads() : 1, chunks, work);
  }
  codes.load();
  if (chunked) {
    PROFILE_LOOP_STATE.POINT_WORK += work;
    if (parallel) Grow_Cycle_Team();
    Chunked_Point_Loop(n, chunks, work, refl, point, parallel, gauss_flag, lorentz_flag);
    return;
  }
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  auto& st = PROFILE_LOOP_STATE;
  int32_t next = 1;
  for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(n); ++i) {
    const float x = POINT_ARRAYS.TXV(i, n);
    const int64_t w = POINT_ARRAYS.KR(i, n);
    if (w == maxr) continue;
    const int32_t first = static_cast<int32_t>(KR_First(w, maxr)), last = static_cast<int32_t>(KR_Last(w, maxr));
    st.POINT_FIRST_REFLECTION(n) = first;
    st.POINT_LAST_REFLECTION(n) = last;
    ++st.POINTS_COUNTED(n);
    if (first != 0 && last != 0) {
      ++st.POINTS_WITH_REFLECTIONS(n);
      for (; next <= last; ++next) {
        refl(next, n, gauss_flag, lorentz_flag);
        Note_Reflection(next, n);
      }
      point(i, n, x);
    } else if (Background_Varies(n)) {
      point(i, n, x);
    }
  }
}

}  // namespace

namespace detail_profiles {

Phase_Code_Rows& Phase_Codes() {
  static Phase_Code_Rows rows;
  return rows;
}

Phase_Codes_Held::Phase_Codes_Held(int32_t n) {
  Phase_Code_Rows& t = Phase_Codes();
  const int32_t nph = RUN_ARRAYS.Nph >= 1 && RUN_ARRAYS.Nph <= Max_Phases ? RUN_ARRAYS.Nph : Max_Phases;
  t.n = 0;
  t.phases = nph;
  t.codes.resize(static_cast<size_t>(nph) * Max_Phase_Slots);
  t.slots_filled = false;
  t.filling = n;
}

void Fill_Phase_Code_Slots(int32_t first, int32_t last) {
  Phase_Code_Rows& t = Phase_Codes();
  if (t.filling == 0) return;
  const auto& num = PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM;
  for (int32_t s = std::max(first, 1); s <= std::min(last, Max_Phase_Slots); ++s)
    for (int32_t p = 1; p <= t.phases; ++p)
      t.codes[static_cast<size_t>(p - 1) * Max_Phase_Slots + static_cast<size_t>(s - 1)] = num(p, s, t.filling);
}

void Phase_Codes_Held::load() {
  Phase_Code_Rows& t = Phase_Codes();
  const int32_t n = t.filling;
  if (n == 0) return;
  if (!t.slots_filled) Fill_Phase_Code_Slots(1, Max_Phase_Slots);
  const int32_t nph = t.phases;
  const int32_t npar = RUN_ARRAYS.N_Refined;
  t.next.resize(static_cast<size_t>(nph) * Phase_Code_Rows::Next_Length);
  for (int32_t p = 1; p <= nph; ++p) {
    int32_t* next = t.next.data() + static_cast<size_t>(p - 1) * Phase_Code_Rows::Next_Length;
    const int32_t* row = t.codes.data() + static_cast<size_t>(p - 1) * Max_Phase_Slots;
    next[Max_Phase_Slots + 1] = Max_Phase_Slots + 1;
    for (int32_t s = Max_Phase_Slots; s >= 0; --s)
      next[s] = s >= 1 && row[s - 1] >= 1 && row[s - 1] <= npar ? s : next[s + 1];
  }
  t.npar = npar;
  t.filling = 0;
  t.n = n;
}

Phase_Codes_Held::~Phase_Codes_Held() {
  Phase_Codes().n = 0;
  Phase_Codes().filling = 0;
}

}  // namespace detail_profiles

void PROFILE_DRIVER_CW(int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  const int32_t mode = PATTERN_SETTINGS.CALC_MODE(n);
  if (mode == 1 || mode == 5)
    Point_Loop(n, Family_PV, true, REFL_PARAMS_CW_PV, PROF_POINTS_CW_PV, gauss_flag, lorentz_flag);
  else if (mode >= 10)
    Point_Loop(n, Family_TCH, true, REFL_PARAMS_CW_TCH, PROF_POINTS_CW_TCH, gauss_flag, lorentz_flag);
  else
    Point_Loop(n, Family_General, true, REFL_PARAMS_CW, PROF_POINTS_CW, gauss_flag, lorentz_flag);
}

void PROFILE_DRIVER_ED(int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  Point_Loop(n, Family_ED, true, REFL_PARAMS_ED, PROF_POINTS_ED, gauss_flag, lorentz_flag);
}

void PROF_POINTS_ED(int32_t& i, int32_t n, float x) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const Point_Setup pt = Begin_Point(n, x);
  float y = 0.0f;
  const auto& R = REFLECTION_ARRAYS;
  const float zero = Pattern_Par(pattern_slot::Zero, n), ste2 = PATTERN_SETTINGS.EFFECTIVE_DTT(2, n);
  if (pt.first >= 1 && pt.last >= pt.first) {
    for (int32_t k = pt.first; k <= pt.last; ++k) {
      const int32_t p = Phase_Of(k, n), slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
      const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(p, n);
      s.PHASE_NO = p;
      s.ASYM_ON = false;
      const float pk = R.REFS(k, 2, n), d = R.REFS(k, 4, n), h = R.REFS(k, 1, n);
      if (npr == 5) SHAPE_ETA(n, p) = Phase_Par(p, ps::X, n) * pk + Phase_Par(p, ps::Shape1, n);
      if (npr == 7) SHAPE_ETA(n, p) = R.GAM(k, n);
      s.FWHM = h;
      s.POS_PEAK = zero + pk + ste2 / (d * d);
      s.DELTA = x - s.POS_PEAK;
      const float u = s.DELTA * s.DELTA / (h * h);
      if (u > pt.wdt2) continue;
      const float omega = PROFILE_VALUE(n, npr, u, s.POS_PEAK);
      const float v = Phase_Par(p, 1, n) * omega * R.REFS(k, 3, n);
      y += R.FF(k, n) * v * R.CORR(k, n);
      if (!pt.derivs) continue;
      if (npr == 7) {
        const bool size_flag = PHASE_SETTINGS.Size_Model(p) == 0 && PHASE_SETTINGS.Str(p) <= 1;
        TCH_DERIV_TO_PARAMS(n, k, slot, 0, v, omega, 0.0f, 0.0f, 1.0f, size_flag);
        continue;
      }
      std::vector<float>& f = Factor_Work(pt.npar);
      const Factor_Setter set{f, pt.npar, p, n};
      const float dl = s.DLNP_DX;
      const float ft = 2.0f * dl * s.DELTA / (h * h), fw = (2.0f * dl * u - 1.0f) / (2.0f * h * h);
      set.slots(ps::U, ps::W, fw);
      set.slots(ps::Strain1, ps::Strain15, fw);
      set.slot(ps::GauSiz, fw);
      set.slots(ps::U_Lam2, ps::W_Lam2, fw);
      for (int32_t e : {pattern_slot::Zero, 2, 3}) set.code(PATTERN_SETTINGS.PATTERN_PAR_NUM(e, n), ft);
      set.slots(ps::Shift1, ps::Shift3, ft);
      set.slots(ps::Zero_ph, ps::SySin_ph, ft);
      set.slots(ps::Cell_A, ps::Cell_F, ft);
      for (int32_t vk = 1; vk <= std::min(PHASE_SETTINGS.Nvk(p), 24); ++vk)
        for (int32_t c = 1; c <= 3; ++c) set.code(PHASE_SETTINGS.PVK_PARNUM(c, vk, p), ft);
      if (PHASE_SETTINGS.ModS(p) != 0) set.slots(ps::Shift_Model1, ps::Shift_Model21, ft);
      if (npr == 5) {
        const float e = PV_DVALUE_DETA(u) / (h * omega);
        set.slot(ps::X, e);
        set.slot(ps::Shape1, e);
      }
      Add_Point_Derivatives(f, pt.npar, slot, v);
    }
  }
  Background_Derivatives(i, n, x, Family_ED);
  Finish_Point(i, n, y, true);
}

void PROFILE_DRIVER_TOF(int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag) {
  // The time-of-flight shapes switch their Lorentzian part library-wide
  // (Lorentzian_Part_On) per reflection: their points stay on one thread.
  Point_Loop(n, Family_TOF, false, REFL_PARAMS_TOF, PROF_POINTS_TOF, gauss_flag, lorentz_flag);
}

void TCH_DERIVS(float sigma2, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dsigma2,
                float& deta_dhl, float& deta_dh) {
  const float r = hl / h, hg2 = 5.5451775f * sigma2, hg = std::sqrt(hg2);
  const float deta_dr = 1.36603f - 2.0f * 0.47719f * r + 3.0f * 0.11116f * r * r;
  const float h4 = 5.0f * h * h * h * h;
  dh_dhg = (5.0f * hg2 * hg2 + 4.0f * 2.69269f * hg2 * hg * hl + 3.0f * 2.42843f * hg2 * hl * hl +
            2.0f * 4.47163f * hg * hl * hl * hl + 0.07842f * hl * hl * hl * hl) /
           h4;
  dh_dhl = (2.69269f * hg2 * hg2 + 2.0f * 2.42843f * hg2 * hg * hl + 3.0f * 4.47163f * hg2 * hl * hl +
            4.0f * 0.07842f * hg * hl * hl * hl + 5.0f * hl * hl * hl * hl) /
           h4;
  deta_dhl = deta_dr * (1.0f - r * dh_dhl) / h;
  deta_dh = -r * deta_dr / h;
  deta_dsigma2 = hg > 0.0f ? -r * deta_dr * 2.7725887f * dh_dhg / (h * hg) : 0.0f;
}

void PROF_POINTS_TOF(int32_t& i, int32_t n, float x) {
  const Point_Setup pt = Begin_Point(n, x);
  const auto& R = REFLECTION_ARRAYS;
  const Tof_Constants tc = Tof_Constants_Of(n);
  const bool calc = std::abs(PATTERN_SETTINGS.Job(n)) < 2;
  float y = 0.0f;
  if (pt.first >= 1 && pt.last >= pt.first) {
    for (int32_t k = pt.first; k <= pt.last; ++k) {
      const int32_t p = Phase_Of(k, n), slot = Overlap_Slot(k, RUN_ARRAYS.MaxOVERL);
      const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(p, n);
      const float d = R.REFS(k, 4, n), h = R.REFS(k, 1, n), eta = R.GAM(k, n), sigma2 = R.HALFG(k, n);
      const float hl = R.HALFL(k, n), alpha = R.REFS(k, 5, n), beta = R.REFS(k, 6, n), part = R.REFS(k, 2, n);
      const bool lorentz = hl > 0.001f || npr == 7;
      zorl::Lorentzian_Part_On = lorentz;
      float omega = 0.0f, t = part;
      // d/d alpha, beta, delta (= x - T), sigma^2, H, eta, kappa; kind 7 fills delta with d/dT.
      float dv[7] = {};
      if (npr == 10) {
        zorl::Back_To_Back_Pseudo_Voigt(x - t, alpha, beta, h, eta, omega, dv);
      } else if (npr == 9) {
        t = tc.zero + part + tc.dtt2 * d * d + tc.dtt_1overd / d;
        zorl::Back_To_Back_Pseudo_Voigt(x - t, alpha, beta, h, eta, omega, dv);
      } else if (npr == 13) {
        t = tc.zero + part + tc.dtt2 * d * d;
        zorl::Ikeda_Carpenter_Pseudo_Voigt(x - t, d, alpha, beta, h, eta, Tof_Term(p, 37, n), tc.s_bank, omega, dv);
      } else if (npr == 7) {
        t = tc.zero + part + tc.dtt2 * d * d + tc.dtt_1overd / d;
        float dr = 0.0f, ds = 0.0f;
        Pseudo_Voigt_Asym_Of_Build(eta, h, 0.0f, 0.0f, x, t, dv[2], dv[4], dv[5], dr, ds, omega, 0, 0);
      } else {
        continue;  // no time-of-flight shape for this kind
      }
      float dh_dhg = 1.0f, dh_dhl = 0.0f, deta_dhl = 0.0f, deta_dh = 0.0f;
      if (calc && lorentz) {
        float deta_ds2 = 0.0f;
        TCH_DERIVS(sigma2, hl, h, dh_dhg, dh_dhl, deta_ds2, deta_dhl, deta_dh);
      }
      const float v = Phase_Par(p, 1, n) * R.REFS(k, 3, n) * omega;
      y += R.FF(k, n) * R.CORR(k, n) * v;
      if (!pt.derivs) continue;
      std::vector<float>& f = Factor_Work(pt.npar);
      // Every shape class is 0 for a peak too small at this point: only the
      // intensity-class parameters then take a derivative.
      float fa = 0.0f, fb = 0.0f, fk = 0.0f, ft = 0.0f, fl = 0.0f, fg = 0.0f, fxi = 0.0f, fs = 0.0f;
      if (omega > 1.0e-10f) {
        fa = dv[0] / omega;
        fb = dv[1] / omega;
        fk = dv[6] / omega;
        ft = dv[2] / omega;
        fl = (dv[5] * deta_dhl + dv[4] * dh_dhl) / omega;
        // 1/sigma from a reciprocal square root refined by one Newton step.
        float rs = 1.0f / std::sqrt(sigma2);
        rs = rs * (1.5f - 0.5f * sigma2 * rs * rs);
        fg = rs * 1.17741f * dh_dhg * (dv[4] + dv[5] * deta_dh) / omega;
        const float hs = OVERLAP_ARRAYS.HSS(slot), xi = Phase_Par(p, ps::LorStr, n);
        if (hs >= 1.0e-10f) {
          const float sd = hs / 2.35482f;
          fxi = hs * fl - 2.0f * (1.0f - xi) * sd * sd * d * fg;
          fs = xi * 2.7725887f * fl / hs + (1.0f - xi) * (1.0f - xi) * d * fg;
        }
      }
      {
        const Factor_Setter set{f, pt.npar, p, n};
        // The classes from the last to the first, so the first that names a code decides.
        set.slots(ps::Cell_A, ps::Cell_F, ft);
        for (int32_t vk = 1; vk <= std::min(PHASE_SETTINGS.Nvk(p), 24); ++vk)
          for (int32_t c = 1; c <= 3; ++c) set.code(PHASE_SETTINGS.PVK_PARNUM(c, vk, p), ft);
        if (PHASE_SETTINGS.ModS(p) != 0) set.slots(ps::Shift_Model1, ps::Shift_Model21, ft);
        if (npr == 10) {
          set.slot(60, fa);
          set.slot(62, fa);
          set.slot(61, fb);
          set.slot(63, fb);
          for (int32_t e = 5; e <= 6; ++e) set.code(PATTERN_SETTINGS.PATTERN_PAR_NUM(e, n), ft);
          // Per unit of the channel weight w: the peak time moves by Te - Tt,
          // 1/alpha and 1/beta by their epithermal less their thermal terms.
          const float te = tc.zero + tc.dtt1 * d, tt = tc.zerot + tc.dtt1t * d - tc.dtt2t / d;
          const float ae = Tof_Term(p, 14, n) + Tof_Term(p, 36, n) * d, at = Tof_Term(p, 60, n) - Tof_Term(p, 62, n) / d;
          const float be = Tof_Term(p, 35, n) + Tof_Term(p, 37, n) * d, bt = Tof_Term(p, 61, n) - Tof_Term(p, 63, n) / d;
          const float fw = -ft * (te - tt) - fa * alpha * alpha * (ae - at) - fb * beta * beta * (be - bt);
          for (int32_t e = 7; e <= 8; ++e) set.code(PATTERN_SETTINGS.PATTERN_PAR_NUM(e, n), fw);
        }
        set.slot(14, fa);
        set.slot(36, fa);
        set.slot(38, fa);
        set.slot(35, fb);
        set.slot(39, fb);
        set.slot(37, npr == 13 ? fk : fb);
        for (int32_t e = 1; e <= 4; ++e) set.code(PATTERN_SETTINGS.PATTERN_PAR_NUM(e, n), ft);
        // Of slots 38-40 a shift model reads Shift1 at most; 38 and 39 are
        // otherwise the rise and decay terms above.
        if (Shift_Model_Reads_Shift1(PHASE_SETTINGS.ModS(p))) set.slot(ps::Shift1, ft);
        set.slots(ps::Size1, ps::Size9, fl);
        set.slot(ps::LorStr, fxi);
        set.slots(46, 49, fl);
        set.slot(ps::GauSiz, fg);
        set.slots(ps::Strain1, ps::Strain15, fs);
        if (R.SPEC_REF(k, n)) {
          const int32_t first = R.ICOD(k, n);
          if (first > 0) {
            set.slot(first, fg);
            set.slot(first + 1, fl);
            set.slot(first + 2, ft);
            set.slot(first + 3, fg);
            set.slot(first + 4, fl);
          }
        }
        set.slots(3, 5, fg);
        set.slot(15, fg);
      }
      Add_Point_Derivatives(f, pt.npar, slot, v);
    }
  }
  Background_Derivatives(i, n, x, Family_TOF);
  Finish_Point(i, n, y, true);
}

void CALCULATE_PATTERN_PROFILES() {
  for (int32_t n = 1; n <= RUN_ARRAYS.NPATT; ++n) {
    if (PATTERN_SETTINGS.Pattern_Flag(n) == 0 || JOB_NAMES.INT_PATTERN(n)) continue;
    WRITE_MESSAGE_VALUES(" Calculation for pattern:", n, 0.0f, 1);
    int32_t gauss_flag = 0, lorentz_flag = 0;
    switch (PATTERN_SETTINGS.Uni(n)) {
      case 0:
        PROFILE_DRIVER_CW(n, gauss_flag, lorentz_flag);
        break;
      case 1:
        PROFILE_DRIVER_TOF(n, gauss_flag, lorentz_flag);
        break;
      case 2:
        PROFILE_DRIVER_ED(n, gauss_flag, lorentz_flag);
        break;
      default:
        break;
    }
    if (gauss_flag != 0 || lorentz_flag != 0) PROFILE_LOOP_STATE.NEGATIVE_WIDTH_SEEN = true;
    if (gauss_flag != 0) {
      WRITE_MESSAGE_VALUES(" W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", n, 0.0f, 1);
      WRITE_MESSAGE(" The program continue ... but check FWHM parameters next run!");
    }
    if (lorentz_flag != 0) {
      WRITE_MESSAGE_VALUES(" W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", n, 0.0f, 1);
      WRITE_MESSAGE(" The program continue ... but check FWHM parameters next run!");
    }
  }
}

}  // namespace brovenix
