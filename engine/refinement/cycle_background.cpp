// The background of a pattern at the start of a cycle (see cycle_background.h).
#include "engine/refinement/cycle_background.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <omp.h>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/team_places.h"
#include "engine/run/background_slots.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"

namespace brovenix {
namespace {

// Background parameter k of pattern p: the value of global slot 13 + k.
float& Back(int32_t k, int32_t p) { return PATTERN_SETTINGS.PATTERN_PARAMS(13 + k, p); }

// Points per block of the passes over a large pattern shared out among the
// threads: small enough that a pattern of a hundred thousand points keeps
// every thread busy.
constexpr int32_t Background_Block = 1024;

// Sets the points from..to of a background that lies outside 0..ymax to
// zero.
void Clamp_Background(int32_t p, int32_t from, int32_t to, float ymax) {
  auto& bk = POINT_ARRAYS.BK;
  for (int32_t i = from; i <= to; ++i)
    if (bk(i, p) < 0.0f || bk(i, p) > ymax) bk(i, p) = 0.0f;
}

// The interpolated background of pattern p. With ymax given, a pattern
// shared out among the threads also has its points outside 0..ymax set to
// zero by the same threads, and true is returned; false: not done.
bool Interpolated_Background(int32_t p, int32_t npts, const float* ymax) {
  auto& s = PATTERN_SETTINGS;
  auto& bk = POINT_ARRAYS.BK;
  auto& x = POINT_ARRAYS.TXV;
  auto& pos = s.BKG_POS;
  int32_t nb = s.Nba(p);
  if (nb < 1) return false;
  int32_t c = 1;
  if (pos(1, p) >= s.Thmin(p)) {
    if (s.CONSTANT_STEP(p) != 0) {
      c = zorl::int_part((pos(1, p) - s.Thmin(p)) / s.Step(p) + 1.5f);
    } else {
      c = zorl::Locate_In_Table(zorl::Vector_View<const float>(&x(1, p), npts), npts, pos(1, p));
    }
    c = std::max(c, 1);
    for (int32_t i = 1; i <= std::min(c, npts); ++i) bk(i, p) = Back(1, p);
  }
  // A point list that ends before the last abscissa is extended flat to it;
  // the extra point stays in the shared arrays. A list of the most points a
  // pattern holds has no slot for it (the next slot is the first additional
  // background profile's scale): its points beyond the last position are
  // held at the last height instead, as the derivatives take them.
  if (pos(nb, p) <= s.Thmax(p) && nb < Max_Background_Points) {
    pos(nb + 1, p) = s.Thmax(p);
    Back(nb + 1, p) = Back(nb, p);
    ++nb;
  }
  // Each point takes the segment that ends at the first position beyond it
  // (from the second on), found by stepping along with the points. With no
  // position beyond it, the point at the end of the list (at Thmax) takes the
  // last segment, so that it follows the refined heights too.
  const auto at = [&](int32_t j) { return pos(j, p); };
  const auto height = [&](int32_t j) { return Back(j, p); };
  auto points = [&](int32_t from, int32_t to) {
    int32_t k = 2;
    for (int32_t i = from; i <= to; ++i) {
      const float xi = x(i, p);
      k = std::max(2, k - 1);
      while (k <= nb && !(pos(k, p) > xi)) ++k;
      const int32_t found = k;
      k = std::min(k, nb);
      if (found > nb && nb < 2) continue;
      bk(i, p) = Interpolated_Background_Height(xi, found, nb, at, height);
    }
  };
  // With the positions and the abscissae in increasing order (as they come)
  // a run of points that starts its own search finds the segments the
  // stepping finds: large patterns are then shared out among the threads,
  // each thread one run of as many points as the others (in blocks of a
  // fixed size the threads that took a block more than the rest held up the
  // others: a fourth more work on 31 threads at 100,001 points).
  // Abscissae out of order, found on the way, send the pattern back to one
  // stepping pass. Patterns below Shared_Points are not worth a team.
  constexpr int32_t Shared_Points = 16384;
  bool ordered = npts - c + 1 >= Shared_Points;
  for (int32_t b = 2; ordered && b <= nb; ++b) ordered = pos(b, p) >= pos(b - 1, p);
  if (!ordered) {
    points(c, npts);
    return false;
  }
  const int64_t count = npts - c + 1;
  int32_t disordered = 0;
  const Load_Following_Team team;
  // Each member's run by its place (a member the team's count leaves out
  // has none): every point is computed once, by one member.
  Team_Places places;
#pragma omp parallel reduction(| : disordered)
  if (const int64_t members = omp_get_num_threads(), me = places.Take(); me < members) {
    const int32_t from = c + static_cast<int32_t>(count * me / members);
    const int32_t to = c + static_cast<int32_t>(count * (me + 1) / members) - 1;
    if (from <= to) {
      for (int32_t i = std::max(from, c + 1); i <= to; ++i) disordered |= x(i, p) < x(i - 1, p) ? 1 : 0;
      points(from, to);
      if (ymax != nullptr) Clamp_Background(p, from == c ? 1 : from, to, *ymax);
    }
  }
  if (disordered != 0) {
    points(c, npts);
    if (ymax != nullptr) Clamp_Background(p, c, npts, *ymax);
  }
  return ymax != nullptr;
}

void Polynomial_Background(int32_t p, int32_t npts) {
  auto& s = PATTERN_SETTINGS;
  for (int32_t i = 1; i <= npts; ++i) {
    const float u = std::max(POINT_ARRAYS.TXV(i, p), 0.1f);
    const float w = u / s.Bkpos(p) - 1.0f;
    float value = Back(1, p), wk = 1.0f;
    for (int32_t k = 1; k <= 8; ++k) {
      wk *= w;
      value += Back(k + 1, p) * wk;
    }
    value += Back(10, p) / u + Back(11, p) / (u * u) + Back(12, p) / (u * u * u);
    POINT_ARRAYS.BK(i, p) = value;
  }
}

void Chebyshev_Background(int32_t p, int32_t npts) {
  auto& s = PATTERN_SETTINGS;
  const float mid = (s.Thmax(p) + s.Thmin(p)) / 2.0f;
  const float range = s.Thmax(p) - s.Thmin(p);
  float b[24];
  for (int32_t k = 0; k < 24; ++k) b[k] = Back(k + 1, p);
  auto& bk = POINT_ARRAYS.BK;
  auto& x = POINT_ARRAYS.TXV;
#pragma omp parallel for schedule(static) if (npts > 4000)
  for (int32_t i = 1; i <= npts; ++i) {
    const float xn = std::clamp(2.0f * (x(i, p) - mid) / range, -1.0f, 1.0f);
    const float t = std::acos(xn);
    float value = b[0];
    for (int32_t k = 1; k <= 23; ++k) value += b[k] * std::cos(static_cast<float>(k) * t);
    bk(i, p) = value;
  }
}

void Fourier_Background(int32_t p, int32_t npts) {
  auto& s = PATTERN_SETTINGS;
  const float m = s.Uni(p) == 1 ? 180.0f / s.Thmax(p) : 1.0f;
  for (int32_t i = 1; i <= npts; ++i) {
    const float xi = POINT_ARRAYS.TXV(i, p);
    float value = Back(1, p);
    for (int32_t k = 1; k <= 17; ++k) value += Back(k + 1, p) * zorl::Cos_Deg(static_cast<float>(k) * m * xi);
    POINT_ARRAYS.BK(i, p) = value;
  }
}

void Debye_Terms(int32_t p, int32_t npts) {
  auto& s = PATTERN_SETTINGS;
  const int32_t uni = s.Uni(p);
  if (uni < 0 || uni > 4) return;
  const float dtt1 = s.EFFECTIVE_DTT(1, p);
  for (int32_t i = 1; i <= npts; ++i) {
    const float x = POINT_ARRAYS.TXV(i, p);
    float q = 0.0f;
    switch (uni) {
      case 0: q = 12.566371f * std::sin(x / (2.0f * zorl::Degrees_Per_Radian_F)) / s.Lambda1(p); break;
      case 1: q = 6.2831855f * dtt1 / x; break;
      case 2: q = 6.2831855f * x / dtt1; break;
      case 3: q = x; break;
      default: q = x / 12.566371f; break;
    }
    if (!(q > 0.0f)) continue;
    float sum = 0.0f;
    for (int32_t j = 1; j <= 6; ++j) {
      const float qr = q * Back(18 + j, p);
      // A distance of 0 gives sin(0)/0: its term is the amplitude itself.
      sum += Back(12 + j, p) * (qr != 0.0f ? std::sin(qr) / qr : 1.0f);
    }
    POINT_ARRAYS.BK(i, p) += sum;
  }
}

}  // namespace

bool Background_Model_Flag(int32_t p) {
  const auto& s = PATTERN_SETTINGS;
  const int32_t nba = s.Nba(p);
  if (nba == 0 || s.BKG_INTERPOLATED(p) || Spline_Background_Kind(p)) return true;
  return s.Nba_Sign(p) == -1 && (nba == 1 || nba == 3 || nba == 4 || nba == 5);
}

bool Background_Recomputed(int32_t p) {
  return Background_Model_Flag(p) || PATTERN_SETTINGS.More(p) == 2 || PATTERN_SETTINGS.More(p) == 3;
}

void Cycle_Background(int32_t p) {
  auto& s = PATTERN_SETTINGS;
  if (!Background_Model_Flag(p)) {
    // A curve read from a file (or filtered at the end of each cycle) stays;
    // the additional profiles follow their refined coefficients.
    Add_Background_Profiles(p, false);
    return;
  }
  const int32_t npts = s.NPTS(p);
  const int32_t nba = s.Nba(p);
  const bool negative = s.Nba_Sign(p) == -1;
  const int32_t job = s.Job(p);
  const float ymax = s.Ymax(p);
  // Only the pattern's points: the slots above NPTS are not background (the
  // top of the column holds magnetic intensities of other jobs) and no
  // background reader looks at them. A background outside 0..Ymax is set to
  // zero once the terms below are in; the interpolation does it itself, in
  // the same pass, when no other term follows it.
  const bool limited = job >= -1 && job <= 1;
  const bool more_terms = s.More(p) == 2 || s.More(p) == 3 || (nba == 1 && negative);
  bool limits_done = false;
  bool fourier = false;
  if (s.BKG_INTERPOLATED(p)) {
    limits_done = Interpolated_Background(p, npts, limited && !more_terms ? &ymax : nullptr);
  } else if (Spline_Background_Kind(p)) {
    Spline_Background(p);
  } else if (nba == 5 && negative) {
    Chebyshev_Background(p, npts);
  } else if (nba == 4 && negative) {
    Fourier_Background(p, npts);
    fourier = true;
  } else {
    Polynomial_Background(p, npts);
  }
  if (!fourier && nba == 1 && negative) Debye_Terms(p, npts);
  Add_Background_Profiles(p, true);
  if (limited && !limits_done) {
    constexpr int32_t Block = Background_Block;
    const int32_t blocks = (npts + Block - 1) / Block;
    const Load_Following_Team team;
#pragma omp parallel for schedule(static) if (npts > 16384)
    for (int32_t q = 0; q < blocks; ++q) Clamp_Background(p, 1 + q * Block, std::min((q + 1) * Block, npts), ymax);
  }
}

}  // namespace brovenix
