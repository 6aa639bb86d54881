// Background of one profile point with the transformation of a background
// read from a file.
#include "engine/profiles/background_point.h"

#include <cmath>

#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"

namespace brovenix {

float BKG_AT_POINT(int32_t i, int32_t n) {
  const PATTERN_SETTINGS_Type& ps = PATTERN_SETTINGS;
  const auto& bk = POINT_ARRAYS.BK;
  if (!(ps.Nba(n) == 1 && ps.BKG_FROM_FILE(n))) return bk(i, n);
  const float a = ps.PATTERN_PARAMS(background_slot::Scale, n);
  const float b = ps.PATTERN_PARAMS(background_slot::Offset, n);
  const float c = ps.PATTERN_PARAMS(background_slot::Dilation, n);
  const float d = ps.PATTERN_PARAMS(background_slot::Shift, n);
  const int32_t npts = ps.NPTS(n);
  // A curve of one point has no interval to follow.
  if (npts < 2) return a * bk(1, n) + b;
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
  const float y = bk(k, n) + (bk(k + 1, n) - bk(k, n)) * (r - static_cast<float>(k));
  return a * y + b;
}

}  // namespace brovenix
