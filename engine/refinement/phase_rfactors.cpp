// PHASE_RFACTORS (see end_of_cycle.h): Bragg and RF agreement factors of
// every phase in every refined powder pattern. The observed integrated
// intensity of a reflection is the share of the observed net counts in its
// window in proportion to its calculated contribution; the windows are
// recomputed here from the current parameters.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <omp.h>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/position_angle.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/team_places.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/point_contributions.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr float Two_Ln2 = 1.3862944f;
constexpr int32_t Irf_Zero = 18;  // Zero_i of the resolution data

struct Sums {
  double so = 0, sd = 0, sfo = 0, sfd = 0;
  double smc = 0, smd = 0, spc = 0, spd = 0, sno = 0, snd = 0;  // magnetic, pure magnetic, nuclear
};

// The kind of reflection i of a phase with a magnetic contribution: 0
// nuclear only, 1 magnetic only, 2 both, any other value neither. A
// superspace reflection takes the kind of its entry in the phase's list (its
// IHKL is a list position, not a kind); other reflections are told by IHKL.
int32_t Reflection_Kind(int32_t c, int32_t m, int32_t i) {
  const int32_t ihkl = REFLECTION_ARRAYS.IHKL(i, c);
  if (!PHASE_SETTINGS.SUPERSPACE_PHASE(m)) return ihkl == 0 || ihkl == 1 ? ihkl : 2;
  std::array<float, 3> vector{};
  const zorl::SREFLECT_TYPE* e = SSG_Scattering_Vector(c, i, m, vector);
  if (e == nullptr)
    STOP_MESSAGE(" => Reflection " + std::to_string(i) + " is not in the superspace reflection list of phase " +
                     std::to_string(m),
                 1);
  return e->Mag_Kind;
}

// Shape values that PROFILE_VALUE reads for reflection i of phase m.
void Set_Shape(int32_t c, int32_t m, int32_t i, int32_t npr, float hw, float pos) {
  auto& pst = PROFILE_STATE;
  const auto& rf = REFLECTION_ARRAYS;
  auto pp = [&](int32_t s) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(m, s, c); };
  pst.PHASE_NO = m;
  pst.FWHM = hw;
  pst.FWHM_R = rf.HALFL(i, c);
  pst.ASYM_ON = false;
  if (npr == 5 || npr == 11 || npr == 12) SHAPE_ETA(c, m) = pp(17) + pp(15) * pos + pp(33) * hw;
  if (npr == 11) SHAPE_ETA_R(c, m) = pp(49) + pp(50) * pos;
  if (npr == 7) SHAPE_ETA(c, m) = rf.GAM(i, c);
  if (npr == 7 || npr == 12) {
    pst.SL_CUR = rf.SL_I(i, c) + pp(41);
    pst.DL_CUR = rf.DL_I(i, c) + pp(42);
    pst.POS_PEAK = pos;
  }
  if (npr == 6) {
    SHAPE_ETA(c, m) = pp(17) + 100.0f * pp(15) / pos + 10000.0f * pp(16) / (pos * pos);
    PEARSON7_NORM(c);  // stops the run on m below 0.6
  }
  if (npr == 4 && PATTERN_SETTINGS.Uni(c) == 0) {
    const float t1 = std::tan(pos * 0.5f / zorl::Degrees_Per_Radian_F);
    pst.TRIPLE_W1 = pp(42) * t1 + pp(16);
    pst.TRIPLE_W2 = pp(41) * zorl::Degrees_Per_Radian_F * t1;
    pst.TRIPLE_OFFSET = pp(15);
    SHAPE_ETA(c, m) = pp(17);
  }
  if (PATTERN_SETTINGS.Uni(c) == 1) {
    pst.TOF_DSPACING = rf.REFS(i, 4, c);
    pst.TOF_ETA = rf.GAM(i, c);
    pst.TOF_ALPHA = rf.REFS(i, 5, c);
    pst.TOF_BETA = rf.REFS(i, 6, c);
    pst.TOF_FWHM = hw;
    pst.TOF_KAPPA = Tof_Constants_Of(c).s_bank + pp(37);
  }
}

void Phase_Report(int32_t c, int32_t m, float bragg, float rf, bool listing) {
  const int32_t jbt = std::abs(PHASE_SETTINGS.Jbt(m));
  WRITE_MESSAGE_VALUES(" => Phase:", m, 0.0f, 1);
  if (jbt == 1 || jbt == 5) {
    WRITE_MESSAGE_VALUES(" => Magnetic R-factor:", 0, bragg, 2);
    if (listing) rt::write(Listing_Unit, "(A,I3,/,A,E10.3)", " => Phase:", m, " => Magnetic R-factor:", bragg);
    return;
  }
  WRITE_MESSAGE_VALUES(" =>    Bragg R-factor:", 0, bragg, 2);
  WRITE_MESSAGE_VALUES(" =>    RF-factor     :", 0, rf, 2);
  if (listing)
    rt::write(Listing_Unit, "(A,I3,2(/,A,E10.3))", " => Phase:", m, " =>    Bragg R-factor:", bragg,
              " =>    RF-factor     :", rf);
  if (!Magnetic_Contribution(m) || jbt == 2) return;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  WRITE_MESSAGE_VALUES(" =>      Nuclear  R-factor:", 0, pp.R_NUCLEAR(m, c), 2);
  WRITE_MESSAGE_VALUES(" =>      Magnetic R-factor:", 0, pp.R_MAGNETIC(m, c), 2);
  WRITE_MESSAGE_VALUES(" => Pure Magnetic R-factor:", 0, pp.R_PURE_MAGNETIC(m, c), 2);
  if (listing)
    rt::write(Listing_Unit, "(A,I3,3(/,A,E10.3))", " => Phase:", m, " =>       Nuclear R-factor:", pp.R_NUCLEAR(m, c),
              " =>      Magnetic R-factor:", pp.R_MAGNETIC(m, c), " => Pure Magnetic R-factor:", pp.R_PURE_MAGNETIC(m, c));
}

// The calculation window of one reflection (used: not in an excluded
// region) and what its points need.
struct Share_Window {
  bool used = false, asym = false;
  int32_t lo = 1, hi = 0;
  float hw = 0.0f, pos = 0.0f, xh = 0.0f, ic = 0.0f, im = 0.0f, t1 = 0.0f, t2 = 0.0f;
};

// The window of reflection i of phase m in pattern c. Writes z0 only (time of
// flight, kind 10).
Share_Window Window_Of(int32_t c, int32_t m, int32_t i, float& z0) {
  const auto& ps = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& rf = REFLECTION_ARRAYS;
  auto par = [&](int32_t s) { return pp.PHASE_PAR(m, s, c); };
  const int32_t np = ps.NPTS(c), uni = ps.Uni(c), npr = pp.Npr(m, c);
  const float wdt = ps.Wdt(c), margin = ps.EXCL_WIDEN(c);
  Share_Window r;
  float s = 0.0f;
  const float hw = rf.REFS(i, 1, c), pos = rf.REFS(i, 2, c), d = rf.REFS(i, 4, c);
  float left = wdt * hw, right = npr == 11 ? wdt * rf.HALFL(i, c) : wdt * hw;
  bool asym = pos <= ps.AsyLim(c);
  if (uni == 0) {
    const float c1 = ps.PERP_PAR_DISPLACEMENT(c) ? std::cos(pos / Position_Degrees_Per_Radian)
                                                  : std::cos(pos * 0.5f / Position_Degrees_Per_Radian);
    s = (ps.PATTERN_PARAMS(3, c) + par(97)) * std::sin(pos / Position_Degrees_Per_Radian) + par(95) +
        (ps.PATTERN_PARAMS(2, c) + par(96)) * c1;
  } else if (uni == 1) {
    asym = false;
    if (npr == 10) {
      s = 0.0f;
      z0 = 0.0f;
    } else {
      s = ps.EFFECTIVE_DTT(2, c) * d * d + ps.IRF_PARAMS(Irf_Zero, c) + ps.EFFECTIVE_DTT(3, c) / d;
    }
    if (npr != 7) {
      left = wdt * (hw + Two_Ln2 / rf.REFS(i, 5, c));
      right = wdt * (hw + Two_Ln2 / rf.REFS(i, 6, c));
    }
  } else if (uni == 2) {
    asym = false;
    s = ps.EFFECTIVE_DTT(2, c) / (d * d);
  }
  // Asymmetry factors exist only for angles (constant wavelength); on other
  // abscissa kinds the factor is left at 1.
  if (uni != 0) asym = false;
  const float xh = pos + z0 + s;
  bool excluded = false;
  for (int32_t e = 1; e <= std::min(ps.Nex(c), 30) && !excluded; ++e)
    excluded = ps.LowT(e, c) - margin * left <= xh && xh <= ps.HighT(e, c) + margin * right;
  if (excluded) return r;
  r.used = true;
  r.asym = asym;
  r.lo = std::min(std::max(Point_Index(c, np, xh - left), 1), np);
  r.hi = std::min(Point_Index(c, np, xh + right), np);
  r.hw = hw;
  r.pos = pos;
  r.xh = xh;
  r.t1 = std::tan(pos * 0.5f / zorl::Degrees_Per_Radian_F);
  r.t2 = std::tan(pos / zorl::Degrees_Per_Radian_F);
  r.ic = par(1) * rf.REFS(i, 3, c) * rf.CORR(i, c) * rf.FF(i, c);
  if (Magnetic_Contribution(m) && rf.FMAG.allocated()) r.im = par(1) * rf.REFS(i, 3, c) * rf.CORR(i, c) * rf.FMAG(i, c);
  return r;
}

struct Window_Sums {
  double sp = 0.0, sq = 0.0;
};

// The width-weighted profile sum and the observed share over points from..to
// of the window of reflection i. Writes the peak state and shape scratch of
// the calling thread only. Pseudo_Voigt: the reflection is a pseudo-Voigt
// (kind 5) of a constant-wavelength pattern, the shape of most jobs, whose
// value is PV_VALUE / H as PROFILE_VALUE gives it: taken directly, without
// the logarithmic slope (a second pseudo-Voigt term and two divisions a
// point) that only the point routines read, and the peak state set once,
// after the loop, as the general loop leaves it. Same operations in the same
// order either way. The stored background is read directly unless it is a
// transformed background file.
template <bool Pseudo_Voigt>
Window_Sums Window_Loop(int32_t c, int32_t m, int32_t i, const Share_Window& w, float thr, int32_t from, int32_t to) {
  const auto& ps = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& pt = POINT_ARRAYS;
  auto par = [&](int32_t s) { return pp.PHASE_PAR(m, s, c); };
  const int32_t np = ps.NPTS(c), npr = pp.Npr(m, c);
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  const float wdt = ps.Wdt(c), hw = w.hw, xh = w.xh, eta = SHAPE_ETA(c, m);
  const float asy1 = par(14), asy2 = par(35), asy3 = par(36), asy4 = par(37);
  const bool stored_background = !(ps.Nba(c) == 1 && ps.BKG_FROM_FILE(c));
  // Column c of each point array (the first dimension is contiguous), point
  // j at [j - 1].
  const int64_t* kr = &pt.KR(1, c);
  const float* x = &pt.TXV(1, c);
  const float* y = &pt.Y(1, c);
  const float* yc = &pt.YC(1, c);
  const float* bk = &pt.BK(1, c);
  const Pseudo_Voigt_Of pv(eta);
  Window_Sums r;
  int32_t last = 0;
  for (int32_t j = from; j <= to; ++j) {
    if (kr[j - 1] == 0 || kr[j - 1] == maxr) continue;
    const float delta = x[j - 1] - xh;
    // The points rise: the right half starts at the first point beyond the
    // peak.
    const bool right_half = npr == 11 && delta > 0.0f;
    const float h = right_half ? REFLECTION_ARRAYS.HALFL(i, c) : hw;
    const float q = delta * delta / (h * h);
    if (q > wdt * wdt) continue;
    float p;
    if constexpr (Pseudo_Voigt) {
      last = j;
      p = pv(q) / hw;
    } else {
      PROFILE_STATE.DELTA = delta;
      PROFILE_STATE.POS_POINT = x[j - 1];
      p = PROFILE_VALUE(c, npr, q, xh);
    }
    if (w.asym) {
      const float u = delta / hw, f1 = 2.0f * u * std::exp(-u * u), f2 = (4.0f * u * u - 3.0f) * f1;
      float a = 1.0f - (asy1 * f1 + asy2 * f2) / w.t1 - (asy3 * f1 + asy4 * f2) / w.t2;
      if (a <= 0.0f) a = 0.0001f;
      p *= a;
    }
    // The last point has no following one: it takes the width of the
    // step before it.
    const float width = j < np ? x[j] - x[j - 1] : (np > 1 ? x[j - 1] - x[j - 2] : 0.0f);
    const double wp = static_cast<double>(width) * p;
    r.sp += wp;
    const float net = y[j - 1] - (stored_background ? bk[j - 1] : BKG_AT_POINT(j, c));
    r.sq += std::fabs(yc[j - 1]) <= thr ? wp * net : wp * net / yc[j - 1];
  }
  if (Pseudo_Voigt && last != 0) {
    const float delta = x[last - 1] - xh;
    PROFILE_STATE.DELTA = delta;
    PROFILE_STATE.POS_POINT = x[last - 1];
    PROFILE_VALUE(c, npr, delta * delta / (hw * hw), xh);
  }
  return r;
}

Window_Sums Sums_Over(int32_t c, int32_t m, int32_t i, const Share_Window& w, float thr, int32_t from, int32_t to) {
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(m, c);
  Set_Shape(c, m, i, npr, w.hw, w.pos);
  if (npr == 5 && PATTERN_SETTINGS.Uni(c) == 0) return Window_Loop<true>(c, m, i, w, thr, from, to);
  return Window_Loop<false>(c, m, i, w, thr, from, to);
}

// The observed and calculated integrated intensity of a used reflection.
struct Reflection_Share {
  bool used = false;
  float io = 0.0f, icw = 0.0f, ratio = 1.0f;
  float imo = 0.0f, imc = 0.0f;  // magnetic: observed and calculated
};
Reflection_Share Share_Of(const Share_Window& w, const Window_Sums& sums) {
  Reflection_Share r;
  r.used = true;
  r.icw = static_cast<float>(sums.sp) * w.ic;
  r.io = w.ic > 1.0e-6f ? w.ic * static_cast<float>(sums.sq) : 1.0e-8f;
  if (r.icw <= 1.0e-8f) r.icw = 1.0e-8f;
  else r.ratio = r.io / r.icw;
  r.imo = w.im * static_cast<float>(sums.sq);
  r.imc = w.im * static_cast<float>(sums.sp);
  return r;
}

// Shapes whose values depend only on the peak state and shape scratch that
// Set_Shape writes (no set-up cache, no stop, no library-wide switch): their
// reflections may be shared out among threads.
bool Shares_In_Parallel(int32_t uni, int32_t npr) {
  return uni == 0 && ((npr >= 0 && npr <= 5) || npr == 11);
}

// The reflections' shares are summed by the team. On patterns with fewer
// points each window is one segment, summed whole as on one thread (the same
// sums bit for bit); on larger ones, whose windows may hold thousands of
// points, the windows are cut into segments at multiples of
// Share_Piece_Points.
constexpr int32_t Cut_Window_Min_Points = 20000;
constexpr int32_t Share_Piece_Points = 1024;

// What the R-factors of one phase in a pattern take: its reflections in
// order, their windows and their observed and calculated shares. shared:
// the windows' segments are summed by the team, together with those of the
// phases around it; a stop in one of its segments is kept until the phase's
// turn comes, so that the phases before it report as they would have.
struct Phase_Work {
  int32_t m = 0;
  bool write_only = false;  // reflections written, no factors
  bool shared = false;
  bool cut = false;  // shared in segments of Share_Piece_Points
  std::vector<int32_t> list;
  std::vector<Share_Window> window;
  std::vector<Reflection_Share> share;
  std::unique_ptr<rt::ParallelStop> guard = std::make_unique<rt::ParallelStop>();
};

// The windows of phase m in pattern c, in reflection order (z0 as Window_Of).
Phase_Work Phase_Windows(int32_t c, int32_t m, int32_t nr, float& z0) {
  const auto& rf = REFLECTION_ARRAYS;
  Phase_Work w;
  w.m = m;
  for (int32_t i = 1; i <= nr; ++i)
    if (Reflection_Code_Phase(rf.IREFS(i, c)) == m) w.list.push_back(i);
  w.window.resize(w.list.size());
  for (size_t k = 0; k < w.list.size(); ++k) w.window[k] = Window_Of(c, m, w.list[k], z0);
  w.share.resize(w.list.size());
  w.shared = !w.list.empty() && Shares_In_Parallel(PATTERN_SETTINGS.Uni(c), PHASE_PATTERN_PARAMETERS.Npr(m, c));
  w.cut = w.shared && PATTERN_SETTINGS.NPTS(c) >= Cut_Window_Min_Points;
  return w;
}

// The phases of one pattern whose shares one region sums: from work[first]
// up to the next phase whose sums are not shared (end, once summed).
struct Share_Group {
  int32_t c = 0;
  float thr = 0.0f;
  std::vector<Phase_Work>* work = nullptr;
  size_t first = 0, end = 0;
};

// The shares of every group's phases: their windows as segments (whole, or
// cut at fixed points), summed in one parallel region (each segment reads
// its own reflection only) and added in segment order, so the shares do not
// depend on the number of threads. beside, when given, is made by the
// calling thread of the team first (a stop in it is thrown once the region
// ends), which then joins the sums.
void Sum_Share_Groups(std::vector<Share_Group>& groups, const std::function<void()>& beside) {
  struct Segment {
    int32_t g, q, k, from, to;
  };
  std::vector<Segment> segments;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    Share_Group& group = groups[gi];
    std::vector<Phase_Work>& work = *group.work;
    size_t end = group.first;
    for (; end < work.size(); ++end) {
      const Phase_Work& w = work[end];
      if (w.write_only || w.list.empty()) continue;  // nothing to sum
      if (!w.shared) break;
      for (size_t k = 0; k < w.window.size(); ++k) {
        const Share_Window& win = w.window[k];
        if (!win.used) continue;
        for (int32_t from = win.lo; from <= win.hi;) {
          const int32_t to =
              w.cut ? std::min(((from - 1) / Share_Piece_Points + 1) * Share_Piece_Points, win.hi) : win.hi;
          segments.push_back({static_cast<int32_t>(gi), static_cast<int32_t>(end), static_cast<int32_t>(k), from, to});
          from = to + 1;
        }
      }
    }
    group.end = end;
  }
  std::vector<Window_Sums> part(segments.size());
  const int32_t n_segments = static_cast<int32_t>(segments.size());
  const Load_Following_Team team;
  const bool parallel = (n_segments > 1 || (beside && n_segments > 0)) && omp_get_max_threads() > 1;
  // On a team, longest first: the threads, taking segments as they come
  // free, end close together (one thread goes along the pattern). Each
  // segment's sums go to its own place, so the order they are made in
  // changes nothing.
  std::vector<int32_t> order(segments.size());
  for (int32_t s = 0; s < n_segments; ++s) order[static_cast<size_t>(s)] = s;
  if (parallel)
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const Segment &x = segments[static_cast<size_t>(a)], &y = segments[static_cast<size_t>(b)];
      return x.to - x.from > y.to - y.from;
    });
  // The peak state and, of the shape scratch, the entries of the phases
  // summed here (the shapes that share their sums read no other): every
  // thread starts from the caller's.
  struct Shape_Entry {
    int32_t c, m;
    float eta, eta_r;
    PEARSON7_CONSTS_Type pearson7;
  };
  std::vector<Shape_Entry> shapes;
  for (const Share_Group& group : groups)
    for (size_t q = group.first; q < group.end; ++q) {
      const int32_t m = (*group.work)[q].m;
      shapes.push_back({group.c, m, SHAPE_ETA(group.c, m), SHAPE_ETA_R(group.c, m), PEARSON7_CONSTS(group.c, m)});
    }
  const PROFILE_STATE_Type state = PROFILE_STATE;
  rt::ParallelStop beside_guard;
  // The whole team even with fewer segments than threads: a smaller team
  // makes the runtime end the threads left over and start them again at
  // the next loop. Every member but the one that met the region (whose own
  // state it is) takes the caller's state, by who it is, not by the number
  // the run time gives it.
  Team_Places places;
#pragma omp parallel if (parallel)
  {
    if (places.Take() != 0) {
      PROFILE_STATE = state;
      for (const Shape_Entry& e : shapes) {
        SHAPE_ETA(e.c, e.m) = e.eta;
        SHAPE_ETA_R(e.c, e.m) = e.eta_r;
        PEARSON7_CONSTS(e.c, e.m) = e.pearson7;
      }
    } else if (beside) {
      beside_guard.run(beside);
    }
#pragma omp for schedule(dynamic)
    for (int32_t t = 0; t < n_segments; ++t) {
      const int32_t s = order[static_cast<size_t>(t)];
      const Segment& pc = segments[static_cast<size_t>(s)];
      const Share_Group& group = groups[static_cast<size_t>(pc.g)];
      const Phase_Work& w = (*group.work)[static_cast<size_t>(pc.q)];
      w.guard->run([&] {
        const size_t k = static_cast<size_t>(pc.k);
        part[static_cast<size_t>(s)] = Sums_Over(group.c, w.m, w.list[k], w.window[k], group.thr, pc.from, pc.to);
      });
    }
  }
  beside_guard.rethrow();
  // A used window without points has empty sums; the segments of a window
  // follow one another, so each window's sums are its segments' in order.
  for (Share_Group& group : groups)
    for (size_t q = group.first; q < group.end; ++q) {
      Phase_Work& w = (*group.work)[q];
      for (size_t k = 0; k < w.list.size(); ++k)
        if (w.window[k].used) w.share[k] = Share_Of(w.window[k], Window_Sums{});
    }
  for (size_t s = 0; s < segments.size();) {
    const Segment& g = segments[s];
    Window_Sums total = part[s];
    for (++s; s < segments.size() && segments[s].g == g.g && segments[s].q == g.q && segments[s].k == g.k; ++s) {
      total.sp += part[s].sp;
      total.sq += part[s].sq;
    }
    Phase_Work& w = (*groups[static_cast<size_t>(g.g)].work)[static_cast<size_t>(g.q)];
    w.share[static_cast<size_t>(g.k)] = Share_Of(w.window[static_cast<size_t>(g.k)], total);
  }
}

// The shares of the shared phases of pattern c from work[first] on (see
// Share_Group); returns the index after the last phase it took.
size_t Shared_Shares(int32_t c, float thr, std::vector<Phase_Work>& work, size_t first) {
  std::vector<Share_Group> groups{{c, thr, &work, first, first}};
  Sum_Share_Groups(groups, {});
  return groups.front().end;
}

// The factors of phase w.m from its shares, in reflection order; profile
// matching takes the observed intensities into FF.
void Phase_Factors(int32_t c, const Phase_Work& w, bool listing) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& rf = REFLECTION_ARRAYS;
  const int32_t m = w.m;
  auto par = [&](int32_t s) { return pp.PHASE_PAR(m, s, c); };
  const int32_t uni = PATTERN_SETTINGS.Uni(c);
  const bool matching = std::abs(PHASE_SETTINGS.Jbt(m)) == 2;
  const bool split = Magnetic_Contribution(m);
  Sums t;
  for (size_t k = 0; k < w.list.size(); ++k) {
    const Reflection_Share& r = w.share[k];
    if (!r.used) continue;
    const int32_t i = w.list[k];
    const float io = r.io, icw = r.icw;
    t.so += io;
    t.sd += std::fabs(io - icw);
    const float scale = rf.REFS(i, 3, c) * par(1);
    const float fo = scale != 0.0f ? std::sqrt(std::fabs(io / scale)) : 0.0f;
    const float fc = scale != 0.0f ? std::sqrt(std::fabs(icw / scale)) : 0.0f;
    t.sfo += fo;
    t.sfd += std::fabs(fo - fc);
    if (split) {
      const int32_t kind = Reflection_Kind(c, m, i);
      if (kind == 1 || kind == 2) {
        t.smc += r.imc;
        t.smd += std::fabs(r.imo - r.imc);
        if (kind == 1) {
          t.spc += r.imc;
          t.spd += std::fabs(r.imo - r.imc);
        }
      }
      if (kind == 0 || kind == 2) {
        t.sno += io;
        t.snd += std::fabs(io - icw);
      }
    }
    if (!matching) continue;
    // Profile matching: the squared structure factor that the observed
    // intensity implies; the second-wavelength twin takes its partner's.
    const int32_t code = std::abs(rf.IREFS(i, c));
    bool twin = false;
    if ((code >> 24 & 7) >= 2 && uni == 0) {
      const int32_t hkl = code & 0xFFFFFF;
      for (int32_t k2 = i - 1; k2 >= 1 && !twin; --k2)
        if (Reflection_Code_Phase(rf.IREFS(k2, c)) == m && (std::abs(rf.IREFS(k2, c)) & 0xFFFFFF) == hkl &&
            rf.IHKL(k2, c) == rf.IHKL(i, c)) {
          rf.FF(i, c) = rf.FF(k2, c);
          twin = true;
        }
    }
    if (!twin) rf.FF(i, c) = r.ratio * rf.FF(i, c);
  }
  const float bragg = static_cast<float>(100.0 * t.sd / std::max(t.so, 1.0));
  const float rfac = static_cast<float>(100.0 * t.sfd / std::max(t.sfo, 1.0));
  pp.R_BRAGG(m, c) = bragg;
  if (split) {
    pp.R_MAGNETIC(m, c) = static_cast<float>(100.0 * t.smd / std::max(t.smc, 1.0));
    pp.R_NUCLEAR(m, c) = PHASE_SETTINGS.MAG_ONLY(m) ? 0.0f : static_cast<float>(100.0 * t.snd / std::max(t.sno, 1.0));
    pp.R_PURE_MAGNETIC(m, c) = static_cast<float>(100.0 * t.spd / std::max(t.spc, 1.0));
  }
  Phase_Report(c, m, bragg, rfac, listing);
}

}  // namespace

namespace {

// The windows of every phase of pattern c, in phase order; a phase's windows
// read its own reflections alone, which the phases before it leave as they
// were (profile matching writes the FF of its own).
std::vector<Phase_Work> Pattern_Windows(int32_t c) {
  const auto& ps = PATTERN_SETTINGS;
  int32_t nr = 0;
  for (int32_t m = 1; m <= RUN_ARRAYS.Nph; ++m) nr += PHASE_PATTERN_PARAMETERS.NREF_PHASE(m, c);
  float z0 = ps.PATTERN_PARAMS(1, c);
  std::vector<Phase_Work> work;
  for (int32_t m = 1; m <= RUN_ARRAYS.Nph; ++m) {
    const bool takes_part = PHASE_PATTERN_PARAMETERS.Phase_Contribution(m, c) != 0;
    if ((std::abs(PHASE_PATTERN_PARAMETERS.Irf(m, c)) == 4 && takes_part) || ps.Cry == 4) {
      work.emplace_back().m = m;
      work.back().write_only = true;
      continue;
    }
    if (takes_part) work.push_back(Phase_Windows(c, m, nr, z0));
  }
  return work;
}

}  // namespace

void PHASE_RFACTORS(int32_t report, int32_t cycle, const std::function<void()>& before) {
  const auto& ps = PATTERN_SETTINGS;
  const bool listing = (report & 1) != 0;
  // When every phase of every pattern has its shares summed by the team (no
  // reflections written instead, no shape kept on one thread), the windows
  // of every pattern are found first and all the shares summed in one
  // region, the reports before them made meanwhile: the phases' reports
  // between the patterns read and write their own pattern's reflections
  // alone. Otherwise pattern after pattern, the reports before them first.
  std::vector<std::vector<Phase_Work>> ahead;
  if (before) {
    for (int32_t c = 1; c <= RUN_ARRAYS.NPATT && ahead.size() == static_cast<size_t>(c - 1); ++c) {
      if (ps.Pattern_Flag(c) == 0) {
        ahead.emplace_back();
        continue;
      }
      std::vector<Phase_Work> work = Pattern_Windows(c);
      const bool shared =
          std::all_of(work.begin(), work.end(), [](const Phase_Work& w) { return !w.write_only && (w.shared || w.list.empty()); });
      if (!shared) break;
      ahead.push_back(std::move(work));
    }
    if (ahead.size() == static_cast<size_t>(RUN_ARRAYS.NPATT)) {
      std::vector<Share_Group> groups;
      for (int32_t c = 1; c <= RUN_ARRAYS.NPATT; ++c)
        if (ps.Pattern_Flag(c) != 0)
          groups.push_back({c, 1.0e-6f * ps.Ymax(c), &ahead[static_cast<size_t>(c - 1)], 0, 0});
      Sum_Share_Groups(groups, before);
    } else {
      ahead.clear();
      before();
    }
  }
  for (int32_t c = 1; c <= RUN_ARRAYS.NPATT; ++c) {
    if (ps.Pattern_Flag(c) == 0) continue;
    WRITE_MESSAGE_VALUES(" => ---------> Pattern#", c, 0.0f, 1);
    if (listing) rt::write(Listing_Unit, "(/,A,I3)", " => ---------> Pattern#", c);
    const float thr = 1.0e-6f * ps.Ymax(c);
    const bool summed_ahead = !ahead.empty();
    std::vector<Phase_Work> work = summed_ahead ? std::move(ahead[static_cast<size_t>(c - 1)]) : Pattern_Windows(c);
    // Then phase after phase as before; the shared sums of consecutive
    // shared phases are taken in one region at the first of them.
    size_t summed = summed_ahead ? work.size() : 0;  // phases before this one have their shares
    for (size_t q = 0; q < work.size(); ++q) {
      Phase_Work& w = work[q];
      if (w.write_only) {
        WRITE_REFLECTIONS(c, w.m, 0, cycle);
        continue;
      }
      if (w.shared) {
        if (q >= summed) summed = Shared_Shares(c, thr, work, q);
        w.guard->rethrow();
      } else {
        for (size_t k = 0; k < w.list.size(); ++k)
          if (w.window[k].used)
            w.share[k] = Share_Of(w.window[k], Sums_Over(c, w.m, w.list[k], w.window[k], thr, w.window[k].lo, w.window[k].hi));
      }
      Phase_Factors(c, w, listing);
    }
  }
}

}  // namespace brovenix
