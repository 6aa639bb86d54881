// Background of one profile point with the transformation of a background
// read from a file; the spline background through refinable heights; the
// additional background profiles.
#include "engine/profiles/background_point.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/background_slots.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"

namespace brovenix {

namespace {

// Interpolated value of a column of the pattern's points at the transformed
// abscissa of point i (kind 1 from a file).
float Transformed(int32_t i, int32_t n, const float* curve) {
  const PATTERN_SETTINGS_Type& ps = PATTERN_SETTINGS;
  const float c = ps.PATTERN_PARAMS(background_slot::Dilation, n);
  const float d = ps.PATTERN_PARAMS(background_slot::Shift, n);
  const int32_t npts = ps.NPTS(n);
  // A curve of one point has no interval to follow.
  if (npts < 2) return curve[0];
  const float x = POINT_ARRAYS.TXV(i, n);
  const float x1 = POINT_ARRAYS.TXV(1, n);  // first abscissa of the data
  const float xt = (1.0f + c) * x + d;
  float r = 1.0f;
  if (ps.CONSTANT_STEP(n) != 0) {
    r = 1.0f + (xt - x1) / ps.Step(n);
  } else if (i >= 2) {
    r = 1.0f + static_cast<float>(i - 1) * (xt - x1) / (x - x1);
  }
  // A zero step or a repeated abscissa gives no position: the point's own.
  if (!std::isfinite(r)) r = static_cast<float>(i);
  // k is the truncated r held to the first and last interval; r is kept far
  // from the integer limits before the conversion.
  const float rc = std::fmin(std::fmax(r, 0.0f), static_cast<float>(npts));
  int32_t k = static_cast<int32_t>(rc);
  if (k > npts - 1) k = npts - 1;
  if (k < 1) k = 1;
  return curve[k - 1] + (curve[k] - curve[k - 1]) * (r - static_cast<float>(k));
}

bool Transformed_Kind(int32_t n) { return PATTERN_SETTINGS.Nba(n) == 1 && PATTERN_SETTINGS.BKG_FROM_FILE(n); }

}  // namespace

float BKG_AT_POINT(int32_t i, int32_t n) {
  const PATTERN_SETTINGS_Type& ps = PATTERN_SETTINGS;
  const auto& bk = POINT_ARRAYS.BK;
  if (!Transformed_Kind(n)) return bk(i, n);
  const float a = ps.PATTERN_PARAMS(background_slot::Scale, n);
  const float b = ps.PATTERN_PARAMS(background_slot::Offset, n);
  return a * Transformed(i, n, &bk(1, n)) + b;
}

float Transformed_Curve_Value(int32_t i, int32_t n, const float* curve) {
  return Transformed_Kind(n) ? Transformed(i, n, curve) : curve[i - 1];
}

bool Spline_Background_Kind(int32_t p) { return PATTERN_SETTINGS.Nba_Sign(p) == -1 && PATTERN_SETTINGS.Nba(p) >= 6; }

void Spline_Background(int32_t p) {
  auto& s = PATTERN_SETTINGS;
  auto& basis = PROFILE_LOOP_STATE.SPLINE_BASIS[static_cast<size_t>(p)];
  basis = {};
  const int32_t npts = s.NPTS(p), heights = std::min(s.Nba(p), Max_Background_Points);
  if (heights < 2 || npts < 1) return;
  auto& bk = POINT_ARRAYS.BK;
  int32_t first = 1;
  if (s.BKG_POS(1, p) > s.Thmin(p)) {
    first = s.CONSTANT_STEP(p) ? zorl::int_part((s.BKG_POS(1, p) - s.Thmin(p)) / s.Step(p) + 1.5f) : [&] {
      int32_t i = 1;
      while (i < npts && POINT_ARRAYS.TXV(i + 1, p) <= s.BKG_POS(1, p)) ++i;
      return i;
    }();
    first = std::clamp(first, 1, npts);
    for (int32_t i = 1; i <= first; ++i) bk(i, p) = s.PATTERN_PARAMS(14, p);
  }
  // A list that ends before Thmax is extended to it with the last height;
  // the extra point stays in the pattern's lists (below the last slot).
  int32_t knots = heights;
  if (s.Thmax(p) > s.BKG_POS(heights, p) && heights + 1 <= Max_Background_Points) {
    s.BKG_POS(heights + 1, p) = s.Thmax(p);
    s.PATTERN_PARAMS(Background_Slot(heights + 1), p) = s.PATTERN_PARAMS(Background_Slot(heights), p);
    knots = heights + 1;
  }
  const auto m = static_cast<size_t>(knots);
  std::vector<float> y(m), y2(m);
  basis.x.resize(m);
  for (int32_t j = 1; j <= knots; ++j) {
    basis.x[static_cast<size_t>(j - 1)] = s.BKG_POS(j, p);
    y[static_cast<size_t>(j - 1)] = s.PATTERN_PARAMS(Background_Slot(j), p);
  }
  const zorl::Vector_View<const float> xv(basis.x.data(), knots);
  zorl::Cubic_Spline(xv, zorl::Vector_View<const float>(y.data(), knots), knots, 9.9e32f, 9.9e32f,
                     zorl::Vector_View<float>(y2.data(), knots));
  for (int32_t i = first; i <= npts; ++i) {
    float v = 0.0f;
    zorl::Spline_Value(xv, zorl::Vector_View<const float>(y.data(), knots), zorl::Vector_View<const float>(y2.data(), knots),
                       knots, POINT_ARRAYS.TXV(i, p), v);
    bk(i, p) = v;
  }
  // The spline of each height alone (the extra point follows the last one).
  basis.first = first;
  basis.heights = heights;
  basis.y2.assign(m * static_cast<size_t>(heights), 0.0f);
  for (int32_t k = 1; k <= heights; ++k) {
    std::fill(y.begin(), y.end(), 0.0f);
    y[static_cast<size_t>(k - 1)] = 1.0f;
    if (k == heights && knots > heights) y[m - 1] = 1.0f;
    zorl::Cubic_Spline(xv, zorl::Vector_View<const float>(y.data(), knots), knots, 9.9e32f, 9.9e32f,
                       zorl::Vector_View<float>(basis.y2.data() + static_cast<size_t>(k - 1) * m, knots));
  }
}

void Spline_Background_Derivatives(int32_t i, int32_t n, float x, Background_Slot_Adder add) {
  const auto& basis = PROFILE_LOOP_STATE.SPLINE_BASIS[static_cast<size_t>(n)];
  const int32_t knots = static_cast<int32_t>(basis.x.size()), heights = basis.heights;
  if (knots < 2 || heights < 1) return;
  if (i < basis.first) {
    add(14, n, 1.0f);
    return;
  }
  // The interval of x as the spline evaluation finds it (the end intervals
  // extended outside the knots).
  int32_t lo = 1, hi = knots;
  while (hi - lo > 1) {
    const int32_t k = (hi + lo) / 2;
    if (basis.x[static_cast<size_t>(k - 1)] > x)
      hi = k;
    else
      lo = k;
  }
  const float xl = basis.x[static_cast<size_t>(lo - 1)], xh = basis.x[static_cast<size_t>(hi - 1)];
  const float h = xh - xl;
  if (h == 0.0f) return;
  const float a = (xh - x) / h, b = (x - xl) / h;
  const float ca = (a * a * a - a) * (h * h) / 6.0f, cb = (b * b * b - b) * (h * h) / 6.0f;
  const auto m = static_cast<size_t>(knots);
  // The knot beyond the heights is the extra point, which carries the last
  // height.
  const auto height_of = [&](int32_t j) { return std::min(j, heights); };
  for (int32_t k = 1; k <= heights; ++k) {
    const float* y2 = basis.y2.data() + static_cast<size_t>(k - 1) * m;
    float d = ca * y2[lo - 1] + cb * y2[hi - 1];
    if (height_of(lo) == k) d += a;
    if (height_of(hi) == k) d += b;
    if (d != 0.0f) add(Background_Slot(k), n, d);
  }
}

void Add_Background_Profiles(int32_t p, bool fresh) {
  auto& s = PATTERN_SETTINGS;
  if (!(s.More(p) == 2 || s.More(p) == 3) || !POINT_ARRAYS.BKG_PROFILE.allocated()) return;
  const auto& profile = POINT_ARRAYS.BKG_PROFILE;
  const int32_t n = std::clamp(s.BKG_PROFILE_COUNT(p), 0, std::min(10, static_cast<int32_t>(profile.ubound(2))));
  const int32_t npts = std::min(s.NPTS(p), static_cast<int32_t>(profile.ubound(1)));
  auto& added = PROFILE_LOOP_STATE.BKG_PROFILE_ADDED;
  for (int32_t m = 1; m <= n; ++m) {
    const float c = s.PATTERN_PARAMS(390 + m, p);
    const float step = fresh ? c : c - added(m, p);
    added(m, p) = c;
    if (step == 0.0f) continue;
    for (int32_t i = 1; i <= npts; ++i) POINT_ARRAYS.BK(i, p) += step * profile(i, m, p);
  }
}

}  // namespace brovenix
