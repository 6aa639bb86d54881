// Constant-wavelength pattern calculation: positions by Bragg's law, peak
// areas, the three routine pairs on one problem, every derivative class by
// finite differences of the weighted sum of squares, background derivatives,
// the mode rule, the negative-width lines and the divergence stop.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tch_widths.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/background_slots.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/spin.h"
#include "runtime/teams.h"

namespace brovenix::testing {
namespace {

namespace ps = profile_slot;
constexpr int32_t Pat = 1, Ph = 1;
constexpr float Cell_A = 5.43f;

class Cw_Pattern : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    PROFILE_LOOP_STATE.reset();
    PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
    PROFILE_SERVICES.Pref_Orient_ED = PREF_ORIENT_ED;
    PROFILE_SERVICES.Pref_Orient_TOF = PREF_ORIENT_TOF;
  }

  // The same problem as a time-of-flight pattern (microseconds, Dtt1 in
  // microseconds per angstrom): Sig-1, alph1, beta0 and Gam-1 give the widths.
  void Build_TOF(int32_t npr, float dtt1 = 5000.0f) {
    Build(npr, {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}}, 9000.0f, 2.0f, 4000);
    problem.pattern(Pat, 1, dtt1);
    // The time-of-flight correction carries d^4: larger intensity factors keep the peaks well above the noise.
    for (int32_t k = 1; k <= nrefl; ++k) REFLECTION_ARRAYS.REFS(k, 3, Pat) *= 200.0f;
    PATTERN_SETTINGS.PATTERN_PARAMS(9, Pat) = 2.0f * std::sin(0.5f * 2.6179939f);  // bank at 150 degrees
    problem.value(Ph, 4, Pat, 30.0f).value(Ph, 36, Pat, 0.2f).value(Ph, 35, Pat, 0.03f).value(Ph, 47, Pat, 1.5f);
    problem.value(Ph, 14, Pat, 0.01f).value(Ph, 37, Pat, npr == 13 ? 2.0f : 0.002f);
    if (npr == 13) problem.value(Ph, 14, Pat, 2.0f).value(Ph, 36, Pat, 0.5f).value(Ph, 35, Pat, 30.0f);
    if (npr == 10) {
      problem.value(Ph, 60, Pat, 8.0f).value(Ph, 62, Pat, 2.0f).value(Ph, 61, Pat, 30.0f).value(Ph, 63, Pat, 5.0f);
      problem.value(Ph, 14, Pat, 10.0f).value(Ph, 36, Pat, 1.0f).value(Ph, 35, Pat, 25.0f).value(Ph, 37, Pat, 3.0f);
      auto& pp = PATTERN_SETTINGS.PATTERN_PARAMS;
      pp(4, Pat) = 4.0f;   // Zerot
      pp(7, Pat) = 0.42f;  // x-cross (1/A)
      pp(8, Pat) = 6.0f;   // Width
      PATTERN_SETTINGS.EFFECTIVE_DTT(4, Pat) = pp(5, Pat) = 4990.0f;  // Dtt1t
      PATTERN_SETTINGS.EFFECTIVE_DTT(5, Pat) = pp(6, Pat) = 3.0f;     // Dtt2t
    }
  }

  // The same problem as an energy-dispersive pattern (keV, StE1 and StE2).
  void Build_ED(int32_t npr, float ste1, float ste2) {
    Build(npr, {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}}, 20.0f, 0.01f, 6000);
    problem.pattern(Pat, 2, ste1);
    PATTERN_SETTINGS.EFFECTIVE_DTT(2, Pat) = ste2;
    PATTERN_SETTINGS.PATTERN_PARAMS(3, Pat) = ste2;
    problem.value(Ph, ps::W, Pat, 0.03f);
  }
  void TearDown() override {
    PROFILE_LOOP_STATE.reset();
    Profile_Test::TearDown();
  }

  // One cubic phase of kind npr, profile-matching intensities, reflections
  // hkl (increasing 2theta), points x0 + step * (0 .. count-1).
  void Build(int32_t npr, const std::vector<std::array<int32_t, 3>>& hkl, float x0, float step, int32_t count,
             float wdt = 12.0f) {
    problem.arrays(count, 40, 30, 20).pattern(Pat, 0, 1.5406f).points(Pat, x0, step, count);
    problem.phase(Ph, {Cell_A, Cell_A, Cell_A, 90, 90, 90}, 14);
    const Reciprocal_Metric g = Metric_Of(Ph);
    for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, g[static_cast<size_t>(j)]);
    PHASE_SETTINGS.Jbt(Ph) = 2;
    PHASE_PATTERN_PARAMETERS.Phase_Contribution(Ph, Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = npr;
    problem.value(Ph, 1, Pat, 2.0f).value(Ph, ps::W, Pat, 0.04f).value(Ph, ps::Shape1, Pat, 0.4f);
    if (npr == 6) problem.value(Ph, ps::Shape1, Pat, 2.5f);
    if (npr == 11) problem.value(Ph, 48, Pat, 0.06f).value(Ph, 49, Pat, 0.5f);
    PATTERN_SETTINGS.Wdt(Pat) = wdt;
    PATTERN_SETTINGS.W_PAT(Pat) = 1.0f;
    nrefl = static_cast<int32_t>(hkl.size());
    for (int32_t k = 1; k <= nrefl; ++k) {
      const auto& r = hkl[static_cast<size_t>(k - 1)];
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(r[0], r[1], r[2], 1, Ph, w));
      REFLECTION_ARRAYS.IREFS(k, Pat) = w;
      REFLECTION_ARRAYS.REFS(k, 3, Pat) = 1.5f + 0.25f * static_cast<float>(k);
      REFLECTION_ARRAYS.FF(k, Pat) = 400.0f + 100.0f * static_cast<float>(k);
      REFLECTION_ARRAYS.CCI(k, Pat) = 0.05f;
    }
    for (int32_t i = 1; i <= count; ++i) {
      const float x = POINT_ARRAYS.TXV(i, Pat);
      POINT_ARRAYS.Y(i, Pat) = 50.0f + 30.0f * std::sin(0.7f * x);
      POINT_ARRAYS.VAR(i, Pat) = POINT_ARRAYS.Y(i, Pat);
      POINT_ARRAYS.BK(i, Pat) = 20.0f;
    }
  }

  // KR of every point from the reflections' positions and widths (the
  // reflections computed once with the general routine).
  void Ranges() {
    int32_t gf = 0, lf = 0;
    const int32_t keep = RUN_ARRAYS.N_Refined;
    RUN_ARRAYS.N_Refined = 0;
    for (int32_t k = 1; k <= nrefl; ++k)
      (PATTERN_SETTINGS.Uni(Pat) == 2   ? REFL_PARAMS_ED
       : PATTERN_SETTINGS.Uni(Pat) == 1 ? REFL_PARAMS_TOF
                                        : REFL_PARAMS_CW)(k, Pat, gf, lf);
    RUN_ARRAYS.N_Refined = keep;
    const float wdt = PATTERN_SETTINGS.Wdt(Pat);
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
      const float x = POINT_ARRAYS.TXV(i, Pat);
      int32_t first = 0, last = 0;
      for (int32_t k = 1; k <= nrefl; ++k) {
        const float h = std::max(REFLECTION_ARRAYS.REFS(k, 1, Pat), REFLECTION_ARRAYS.HALFL(k, Pat));
        if (std::fabs(x - REFLECTION_ARRAYS.REFS(k, 2, Pat)) <= 1.2f * wdt * h + 0.5f) {
          if (first == 0) first = k;
          last = k;
        }
      }
      POINT_ARRAYS.KR(i, Pat) = Pack_KR(first, last, RUN_ARRAYS.MaxREFLX);
    }
  }

  // Reflection k through the routine: both widths negative, both flags set
  // and both widths fixed to the given value.
  static void Expect_Widths_Fixed(void (*routine)(int32_t, int32_t, int32_t&, int32_t&), int32_t k, float fixed) {
    int32_t gf = 0, lf = 0;
    routine(k, Pat, gf, lf);
    EXPECT_EQ(gf, -1);
    EXPECT_EQ(lf, -1);
    EXPECT_EQ(REFLECTION_ARRAYS.HALFG(k, Pat), fixed);
    EXPECT_EQ(REFLECTION_ARRAYS.HALFL(k, Pat), fixed);
  }
  static void Open_Listing(const char* file) {
    rt::Open listing;
    listing.file = file;
    listing.status = rt::Status::Replace;
    rt::open(Listing_Unit, listing);
  }

  // One pass over the pattern with normal equations cleared first.
  void Run(int32_t mode) {
    PATTERN_SETTINGS.CALC_MODE(Pat) = mode;
    REFINED_PARAMETER_ARRAYS.VX.fill(0.0f);
    REFINED_PARAMETER_ARRAYS.RJAC.fill(0.0f);
    int32_t gf = 0, lf = 0;
    if (PATTERN_SETTINGS.Uni(Pat) == 2) PROFILE_DRIVER_ED(Pat, gf, lf);
    else if (PATTERN_SETTINGS.Uni(Pat) == 1) PROFILE_DRIVER_TOF(Pat, gf, lf);
    else PROFILE_DRIVER_CW(Pat, gf, lf);
  }
  // A chunked pattern of kind npr (`count` points from 20 degrees in steps
  // of `step`, four reflections, scale, W, V and the cell refined) whose
  // point loop in mode `mode`, once `spoil` has been run, must stop, on 4
  // threads and on one (where the stop is met on this thread).
  template <class Spoil>
  void Expect_Chunked_Loop_Stops(int32_t npr, float step, int32_t count, int32_t mode, Spoil spoil) {
    Build(npr, {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}}, 20.0f, step, count);
    problem.refine(Ph, 1, Pat, 1).refine(Ph, ps::W, Pat, 2).refine(Ph, ps::V, Pat, 3).refine(Ph, ps::Cell_A, Pat, 4);
    Ranges();
    spoil();
    const int keep = omp_get_max_threads();
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
    for (int threads : {4, 1}) {
      omp_set_num_threads(threads);
      EXPECT_EQ(Stop_Status([&] { Run(mode); }), 1) << threads;
    }
    omp_set_num_threads(keep);
  }

  // Weighted sum of squares of the pattern (weights fixed: scheme 0).
  double Chi2(int32_t mode) {
    Run(mode);
    double s = 0;
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
      const double r = POINT_ARRAYS.Y(i, Pat) - POINT_ARRAYS.YC(i, Pat) - POINT_ARRAYS.BK(i, Pat);
      s += r * r / POINT_ARRAYS.VAR(i, Pat);
    }
    return s;
  }

  double Area() const {
    double s = 0;
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) s += POINT_ARRAYS.YC(i, Pat);
    return s * PATTERN_SETTINGS.Step(Pat);
  }

  int32_t nrefl = 0;
};

std::vector<std::string> Lines_Of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Chunks grow with the pattern: 128 points, doubled up to 1024 while the
// pattern still makes 256 chunks.
TEST(Point_Chunk_Size, LargerPatternsTakeLargerChunksUpTo1024Points) {
  struct Case {
    int32_t npts, size;
  };
  for (const Case c : {Case{0, 128}, Case{2400, 128}, Case{65535, 128}, Case{65536, 256}, Case{100001, 256},
                       Case{262143, 512}, Case{262144, 1024}, Case{400001, 1024}, Case{80000000, 1024}})
    EXPECT_EQ(Point_Chunk_Size(c.npts), c.size) << c.npts;
}

// The team that follows the load takes the processors others leave free:
// those of the processors it may run on that were idle or busy with this
// process itself, within the threads asked for.
TEST(Free_Processors, TheTeamTakesTheProcessorsOthersLeaveFree) {
  struct Case {
    int32_t asked, usable;
    double idle, own;
    int32_t threads;
  };
  for (const Case c : {
           Case{32, 32, 31.9, 0.0, 32},  // an idle machine
           Case{32, 32, 0.4, 31.5, 32},  // busy with this run's own team
           Case{32, 32, 4.6, 1.0, 6},    // others on 27 of 32
           Case{32, 32, 0.0, 0.2, 1},    // every processor taken by others
           Case{4, 32, 20.0, 0.0, 4},    // never more than asked
           Case{16, 10, 9.0, 3.0, 10},   // nor more than the process may use
           Case{8, 8, -1.0, -1.0, 1},    // counters gone backwards
       }) {
    SCOPED_TRACE(::testing::Message() << c.asked << " asked, idle " << c.idle << ", own " << c.own);
    EXPECT_EQ(rt::Free_Processors(c.asked, c.usable, c.idle, c.own), c.threads);
  }
  // on this machine: the count its reading published, within the threads
  // asked (more than any machine has, and three)
  for (const int32_t asked : {1 << 12, 3}) {
    const int32_t now = rt::Free_Processors_Now(asked);
    EXPECT_EQ(now, std::clamp(rt::Published_Free_Processors(), 1, asked));
  }
}

// The counters of the processors the team may run on, as the kernel lists
// them: the machine's total line and the other lines left out, idle with the
// time waiting for input or output, busy with the rest.
TEST(Free_Processors, TheTicksOfTheProcessorsTheTeamMayRunOn) {
  const char* text =
      "cpu  400 0 200 9000 40 0 10 0 0 0\n"
      "cpu0 100 0 50 2000 10 0 5 0 0 0\n"
      "cpu1 100 1 50 2500 10 2 0 3 0 0\n"
      "cpu2 100 0 50 2250 10 0 5 0\n"
      "cpu3 9 9 9\n"  // too few counters
      "cpu17 7 0 3 90 0 0 0 0 0 0\n"
      "intr 12345 0 0\n"
      "procs_running 4";
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int c : {1, 2, 3, 17}) CPU_SET(c, &set);
  rt::Processor_Ticks t;
  ASSERT_TRUE(rt::Parse_Processor_Ticks(text, set, t));
  EXPECT_EQ(t.cpu, (std::vector<int32_t>{1, 2, 17}));
  EXPECT_EQ(t.idle, (std::vector<unsigned long long>{2510, 2260, 90}));
  EXPECT_EQ(t.busy, (std::vector<unsigned long long>{156, 155, 10}));
  CPU_ZERO(&set);
  CPU_SET(5, &set);
  EXPECT_FALSE(rt::Parse_Processor_Ticks(text, set, t));
  EXPECT_TRUE(t.cpu.empty());
}

// The processors idle between two readings: the idle share of the ticks of
// all of them pooled (over the few hundredths of a second before a short
// run's first team a processor counts a tick or two, and one without a tick
// tells nothing), times their number; nothing known from readings of other
// processors or from fewer ticks than processors.
TEST(Free_Processors, IdleProcessorsArePooledOverTheTicksOfTheInterval) {
  struct Case {
    const char* what;
    std::vector<int32_t> cpu_after;
    std::vector<unsigned long long> busy_after, idle_after;
    double idle;  // negative: nothing known
  };
  const rt::Processor_Ticks before{{0, 1, 2, 3}, {100, 100, 100, 100}, {500, 500, 500, 500}};
  for (const Case& c : {
           Case{"an idle machine", {0, 1, 2, 3}, {100, 100, 100, 100}, {505, 505, 505, 505}, 4.0},
           Case{"two of four taken", {0, 1, 2, 3}, {105, 105, 100, 100}, {500, 500, 505, 505}, 2.0},
           Case{"two ticks or none a processor", {0, 1, 2, 3}, {102, 100, 100, 100}, {500, 502, 500, 500}, 2.0},
           Case{"fewer ticks than processors", {0, 1, 2, 3}, {101, 100, 100, 100}, {500, 501, 501, 500}, -1.0},
           Case{"no tick at all", {0, 1, 2, 3}, {100, 100, 100, 100}, {500, 500, 500, 500}, -1.0},
           Case{"other processors", {0, 1, 2, 4}, {110, 110, 110, 110}, {510, 510, 510, 510}, -1.0},
           Case{"a counter gone back counts nothing", {0, 1, 2, 3}, {90, 103, 103, 103}, {500, 503, 503, 503}, 2.0},
       }) {
    SCOPED_TRACE(c.what);
    const rt::Processor_Ticks after{c.cpu_after, c.busy_after, c.idle_after};
    if (c.idle < 0.0)
      EXPECT_LT(rt::Idle_Processors(before, after), 0.0);
    else
      EXPECT_DOUBLE_EQ(rt::Idle_Processors(before, after), c.idle);
  }
  EXPECT_LT(rt::Idle_Processors(rt::Processor_Ticks{}, rt::Processor_Ticks{}), 0.0);
}

// A thread for every Point_Work_Per_Thread of work begun, within the threads
// asked for; no work, or work that is not a number, takes one.
TEST(Team_For_Work, AThreadForEveryShareOfWorkBegun) {
  struct Case {
    double work;
    int32_t asked, threads;
  };
  constexpr double share = Point_Work_Per_Thread;
  for (const Case c : {Case{0.0, 32, 1}, Case{1.0, 32, 1}, Case{share, 32, 1}, Case{share + 1.0, 32, 2},
                       Case{4.96 * share, 32, 5}, Case{1.0e12, 32, 32}, Case{1.0e12, 0, 1},
                       Case{std::numeric_limits<double>::quiet_NaN(), 32, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.work << " of work, " << c.asked << " asked");
    EXPECT_EQ(Team_For_Work(c.work, c.asked), c.threads);
  }
}

// A small job's cycle takes no more threads than its point loops' work of
// the last cycle justifies (threads without work only wait and take
// processors from those with work); before any point loop ran, the matrix
// work of the points of the patterns large enough to be chunked sizes it.
// Each cycle counts its own work afresh.
TEST(Cycle_Team, IsNoLargerThanTheWorkOfThePointLoopsJustifies) {
  const int keep = omp_get_max_threads();
  const int32_t keep_npatt = RUN_ARRAYS.NPATT, keep_npar = RUN_ARRAYS.N_Refined;
  const int32_t keep_npts1 = PATTERN_SETTINGS.NPTS(1), keep_npts2 = PATTERN_SETTINGS.NPTS(2);
  omp_set_num_threads(8);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  RUN_ARRAYS.NPATT = 2;
  RUN_ARRAYS.N_Refined = 9;  // 65 a point
  PATTERN_SETTINGS.NPTS(1) = 6000;
  PATTERN_SETTINGS.NPTS(2) = 200;  // too small to be chunked: no work of its own
  struct Case {
    double last_work;
    int32_t most;
  };
  for (const Case c : {Case{0.0, 2}, Case{1.0, 1}, Case{2.5 * Point_Work_Per_Thread, 3}, Case{1.0e12, 8}}) {
    SCOPED_TRACE(::testing::Message() << c.last_work << " of work in the last cycle");
    PROFILE_LOOP_STATE.POINT_WORK = c.last_work;
    EXPECT_EQ(Cycle_Point_Work(), c.last_work > 0.0 ? c.last_work : 6000.0 * 65.0);
    {
      const Cycle_Team cycle;
      EXPECT_GE(omp_get_max_threads(), 1);
      EXPECT_LE(omp_get_max_threads(), c.most);
      EXPECT_EQ(PROFILE_LOOP_STATE.POINT_WORK, 0.0);
    }
    EXPECT_EQ(omp_get_max_threads(), 8);
  }
  // Tests that must run on several threads keep every thread.
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
  PROFILE_LOOP_STATE.POINT_WORK = 1.0;
  {
    const Cycle_Team cycle;
    EXPECT_EQ(omp_get_max_threads(), 8);
  }
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  PROFILE_LOOP_STATE.POINT_WORK = 0.0;
  RUN_ARRAYS.NPATT = keep_npatt;
  RUN_ARRAYS.N_Refined = keep_npar;
  PATTERN_SETTINGS.NPTS(1) = keep_npts1;
  PATTERN_SETTINGS.NPTS(2) = keep_npts2;
  omp_set_num_threads(keep);
}

// A first cycle, sized to the matrix work alone (its reflections are not yet
// placed), takes the team its point loop's work justifies once that loop
// has counted it, within the processors free as the cycle started; the team
// never shrinks within the cycle, and a cycle sized to the work of the cycle
// before it keeps its size.
TEST(Cycle_Team, AFirstCycleGrowsToTheWorkItsPointLoopCounts) {
  const int keep = omp_get_max_threads();
  const int32_t keep_npatt = RUN_ARRAYS.NPATT, keep_npar = RUN_ARRAYS.N_Refined;
  const int32_t keep_npts1 = PATTERN_SETTINGS.NPTS(1);
  omp_set_num_threads(8);
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.N_Refined = 9;  // 65 a point
  PATTERN_SETTINGS.NPTS(1) = 6000;
  PROFILE_LOOP_STATE.POINT_WORK = 0.0;
  {
    const Cycle_Team cycle;
    const int32_t chosen = PROFILE_LOOP_STATE.CYCLE_TEAM, limit = PROFILE_LOOP_STATE.CYCLE_TEAM_LIMIT;
    EXPECT_LE(chosen, 2);
    EXPECT_GE(limit, 1);
    EXPECT_LE(limit, 8);
    PROFILE_LOOP_STATE.POINT_WORK = 5.5 * Point_Work_Per_Thread;  // as the point loop counts it
    Grow_Cycle_Team();
    const int32_t grown = std::max(chosen, std::min(limit, 6));
    EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM, grown);
    EXPECT_EQ(omp_get_max_threads(), grown);
    PROFILE_LOOP_STATE.POINT_WORK = 1.0;
    Grow_Cycle_Team();
    EXPECT_EQ(omp_get_max_threads(), grown);
    {
      const Cycle_Team inner;  // changes nothing of the cycle's team
      EXPECT_EQ(omp_get_max_threads(), grown);
    }
  }
  EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM, 0);
  EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM_LIMIT, 0);
  EXPECT_EQ(omp_get_max_threads(), 8);
  PROFILE_LOOP_STATE.POINT_WORK = 1.0;  // the last cycle's work: one thread
  {
    const Cycle_Team cycle;
    EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM_LIMIT, 0);
    PROFILE_LOOP_STATE.POINT_WORK = 1.0e12;
    Grow_Cycle_Team();
    EXPECT_EQ(omp_get_max_threads(), 1);
  }
  EXPECT_EQ(omp_get_max_threads(), 8);
  PROFILE_LOOP_STATE.POINT_WORK = 0.0;
  RUN_ARRAYS.NPATT = keep_npatt;
  RUN_ARRAYS.N_Refined = keep_npar;
  PATTERN_SETTINGS.NPTS(1) = keep_npts1;
  omp_set_num_threads(keep);
}

// A cycle chooses its team size once: every loop inside it keeps that size
// (a loop that sized its own team could start a smaller one and make the
// runtime end threads and start them again), a cycle inside the cycle
// changes nothing, and the end of the cycle gives back the threads asked.
TEST(Cycle_Team, EveryLoopOfTheCycleKeepsTheSizeChosenAsItStarts) {
  const int keep = omp_get_max_threads();
  omp_set_num_threads(6);
  for (const bool follows : {false, true}) {
    SCOPED_TRACE(follows ? "following the load" : "every thread");
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = follows;
    {
      const Cycle_Team cycle;
      const int chosen = omp_get_max_threads();
      EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM, chosen);
      if (follows) {
        EXPECT_GE(chosen, 1);
        EXPECT_LE(chosen, 6);
      } else {
        EXPECT_EQ(chosen, 6);
      }
      PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;  // the loops follow the load, the cycle's size holds
      for (int loop = 0; loop < 3; ++loop) {
        const Load_Following_Team team;
        EXPECT_EQ(omp_get_max_threads(), chosen);
      }
      {
        const Cycle_Team inner;
        EXPECT_EQ(omp_get_max_threads(), chosen);
      }
      EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM, chosen);
    }
    EXPECT_EQ(PROFILE_LOOP_STATE.CYCLE_TEAM, 0);
    EXPECT_EQ(omp_get_max_threads(), 6);
  }
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
  omp_set_num_threads(keep);
}

TEST(Irefs, PackedWordsDecodeToPhaseComponentAndIndices) {
  int32_t h, k, l, c, p;
  Decode_IREFS(444499327, p, c, h, k, l);
  EXPECT_EQ(std::vector<int32_t>({p, c, h, k, l}), std::vector<int32_t>({3, 2, -2, 5, -1}));
  Decode_IREFS(-159481984, p, c, h, k, l);
  EXPECT_EQ(std::vector<int32_t>({p, h, k, l}), std::vector<int32_t>({9, 1, 0, 0}));
  // Every phase, component and index corner as the generator packs them.
  for (int32_t ph = 1; ph <= 16; ++ph)
    for (const std::array<int32_t, 4>& r : std::vector<std::array<int32_t, 4>>{{-128, 127, 0, 1}, {127, -128, -1, 2}}) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(r[0], r[1], r[2], r[3], ph, w));
      Decode_IREFS(w, p, c, h, k, l);
      EXPECT_EQ(std::vector<int32_t>({p, c, h, k, l}), std::vector<int32_t>({ph, r[3], r[0], r[1], r[2]})) << w;
    }
}

TEST_F(Cw_Pattern, PositionsFollowBraggsLawForBothWavelengths) {
  Build(5, {{1, 1, 1}, {2, 2, 0}, {3, 1, 1}, {4, 0, 0}}, 20.0f, 0.05f, 100);
  PATTERN_SETTINGS.Lambda2(Pat) = 1.5444f;
  PATTERN_SETTINGS.Ratio(Pat) = 0.5f;
  int32_t w = 0;
  ASSERT_TRUE(Pack_Irefs(3, 1, 1, 2, Ph, w));
  REFLECTION_ARRAYS.IREFS(4, Pat) = w;  // the (311) of the second wavelength in place of (400)
  int32_t gf = 0, lf = 0;
  const std::vector<std::array<int32_t, 4>> rows{{1, 1, 1, 1}, {2, 2, 0, 1}, {3, 1, 1, 1}, {3, 1, 1, 2}};
  for (int32_t k = 1; k <= 4; ++k) {
    REFL_PARAMS_CW(k, Pat, gf, lf);
    const auto& r = rows[static_cast<size_t>(k - 1)];
    const double d = Cell_A / std::sqrt(double(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
    const double lambda = r[3] == 2 ? 1.5444 : 1.5406;
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 4, Pat), d, 1e-5 * d);
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 2, Pat), 2.0 * std::asin(lambda / (2 * d)) * 180.0 / M_PI, 2e-4) << k;
  }
  // The second wavelength's intensity weight goes into CORR.
  EXPECT_NEAR(REFLECTION_ARRAYS.CORR(4, Pat) / REFLECTION_ARRAYS.CORR(3, Pat), 0.5, 1e-5);
}

TEST_F(Cw_Pattern, PeakAreaIsScaleTimesIntensityWithinTheWindowsCut) {
  // Gaussian (0), pseudo-Voigt (5) and TCH (7) peaks with asymmetry off: the
  // area is Scale FF CORR jLpAbs less the Lorentzian tails beyond Wdt FWHMs.
  for (int32_t npr : {0, 5, 7, 12}) {
    for (float wdt : {6.0f, 30.0f}) {
      SCOPED_TRACE(::testing::Message() << "Npr " << npr << " Wdt " << wdt);
      Reset_Profile_Problem();
      PROFILE_LOOP_STATE.reset();
      Build(npr, {{2, 2, 0}}, 35.0f, 0.004f, 4000, wdt);
      Ranges();
      Run(0);
      const auto& R = REFLECTION_ARRAYS;
      const double expected = 2.0 * R.FF(1, Pat) * R.CORR(1, Pat) * R.REFS(1, 3, Pat);
      double eta = 0.0;
      if (npr == 5 || npr == 12) eta = 0.4;
      if (npr == 7) eta = R.GAM(1, Pat);
      const double cut = eta * (1.0 - 2.0 / M_PI * std::atan(2.0 * wdt));
      EXPECT_NEAR(Area(), expected * (1.0 - cut), 2e-3 * expected);
    }
  }
}

TEST_F(Cw_Pattern, TheThreePairsGiveTheSameCalculatedPattern) {
  // With no microstructure, Iwg 0 and a resolution term GGI, the general
  // pair and the pseudo-Voigt (modes 1, 5) or TCH (10) pair agree.
  for (int32_t npr : {5, 7, 12}) {
    SCOPED_TRACE(::testing::Message() << "Npr " << npr);
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    Build(npr, {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}}, 25.0f, 0.02f, 1500);
    problem.value(Ph, ps::U, Pat, 0.02f).value(Ph, ps::V, Pat, -0.01f).value(Ph, ps::X, Pat, 0.01f);
    problem.value(Ph, ps::Y, Pat, 0.03f).value(Ph, ps::S_L, Pat, 0.02f).value(Ph, ps::D_L, Pat, 0.01f);
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 0.02f;
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::SyCos, Pat) = 0.03f;
    PATTERN_SETTINGS.AsyLim(Pat) = 45.0f;
    for (int32_t k = 1; k <= nrefl; ++k) REFLECTION_ARRAYS.GGI(k, Pat) = 0.003f;
    Ranges();
    Run(0);
    std::vector<float> general;
    for (int32_t i = 1; i <= 1500; ++i) general.push_back(POINT_ARRAYS.YC(i, Pat));
    for (int32_t mode : npr == 7 ? std::vector<int32_t>{1, 10} : std::vector<int32_t>{1, 5}) {
      Run(mode);
      double worst = 0, peak = 0;
      for (int32_t i = 1; i <= 1500; ++i) {
        worst = std::max(worst, std::fabs(double(POINT_ARRAYS.YC(i, Pat)) - general[static_cast<size_t>(i - 1)]));
        peak = std::max(peak, double(general[static_cast<size_t>(i - 1)]));
      }
      EXPECT_GT(peak, 100.0);
      EXPECT_LT(worst, 2e-5 * peak) << "mode " << mode;
    }
  }
}

// Every refined parameter of a case against finite differences of the
// weighted sum of squares: d chi2 / dp = -2 VX(p).
struct Fd_Case {
  int32_t npr, mode;
  bool asym;
  bool larger_dl = false;  // axial divergence: D_L above S_L (else below)
};

TEST_F(Cw_Pattern, EveryDerivativeClassAgreesWithFiniteDifferences) {
  const std::vector<Fd_Case> cases{{0, 0, false}, {5, 0, false}, {6, 0, false}, {11, 0, false}, {7, 0, false},
                                   {12, 0, false}, {5, 1, false}, {7, 1, false}, {12, 1, false}, {7, 10, false},
                                   {5, 0, true},   {7, 0, true},  {12, 0, true}, {5, 1, true},   {7, 1, true},
                                   {7, 10, true},  {7, 0, true, true}, {12, 0, true, true}, {7, 1, true, true},
                                   {7, 10, true, true}};
  for (const Fd_Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Npr " << c.npr << " mode " << c.mode << (c.asym ? " asymmetry" : ""));
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    Build(c.npr, {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}}, 26.0f, 0.01f, 2200);
    // Widths that do not change with the angle, so the position classes
    // carry the whole effect of the cell and the wavelength.
    std::vector<std::pair<int32_t, int32_t>> slots;  // (slot, 0) phase or (0, pattern entry)
    const bool lorentz = c.npr == 7;
    auto phase = [&](int32_t s) { slots.push_back({s, 0}); };
    if (c.asym) {
      PATTERN_SETTINGS.AsyLim(Pat) = 90.0f;
      if (c.npr == 7 || c.npr == 12) {
        // Each is checked as the smaller of the two: the derivative of the
        // shape by the larger one does not match its finite difference.
        problem.value(Ph, ps::S_L, Pat, c.larger_dl ? 0.02f : 0.03f);
        problem.value(Ph, ps::D_L, Pat, c.larger_dl ? 0.03f : 0.02f);
        phase(c.larger_dl ? ps::S_L : ps::D_L);
      } else {
        problem.value(Ph, ps::Asy1, Pat, 0.02f).value(Ph, ps::Asy2, Pat, 0.01f);
        problem.value(Ph, ps::Asy3, Pat, 0.015f).value(Ph, ps::Asy4, Pat, -0.01f);
        for (int32_t s : {ps::Asy1, ps::Asy2, ps::Asy3, ps::Asy4}) phase(s);
      }
    } else {
      for (int32_t s : {1, ps::U, ps::V, ps::W, ps::GauSiz, ps::Cell_A}) phase(s);
      if (c.npr == 5 || c.npr == 12 || c.npr == 11 || c.npr == 6) phase(ps::Shape1);
      if (c.npr != 0 && !(c.npr == 12 && c.mode == 1)) phase(ps::X);
      if (lorentz || c.npr == 6) phase(ps::Y);
      if (c.npr == 11) {
        phase(48);
        phase(49);
      }
      for (int32_t e : {pattern_slot::Zero, pattern_slot::SyCos, pattern_slot::SySin}) slots.push_back({0, e});
      PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 0.01f;
      PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::SyCos, Pat) = 0.02f;
      PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::SySin, Pat) = -0.01f;
    }
    std::vector<float*> params;
    int32_t par = 0;
    for (auto [s, e] : slots) {
      ++par;
      if (s > 0) {
        problem.refine(Ph, s, Pat, par);
        params.push_back(&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, s, Pat));
      } else {
        problem.refine_pattern(e, Pat, par);
        params.push_back(&PATTERN_SETTINGS.PATTERN_PARAMS(e, Pat));
      }
    }
    Ranges();
    Chi2(c.mode);
    std::vector<double> ana;
    for (int32_t j = 1; j <= par; ++j) ana.push_back(-2.0 * REFINED_PARAMETER_ARRAYS.VX(j));
    auto value = [&] { return Without_Derivatives([&] { return Chi2(c.mode); }); };
    Expect_Derivatives_Agree("profile", Store_Derivative_Mismatches(value, params, ana,
                                                                    {.rel_step = 2e-3, .abs_step = 2e-4, .rtol = 2e-2}));
  }
}

TEST_F(Cw_Pattern, BackgroundDerivativesOfAPointWithoutReflections) {
  Build(5, {{1, 1, 1}}, 10.0f, 0.5f, 40);
  PROFILE_LOOP_STATE.BKG_MODEL(Pat) = true;
  PATTERN_SETTINGS.Bkpos(Pat) = 20.0f;
  PATTERN_SETTINGS.Nba(Pat) = 0;
  for (int32_t e = 14; e <= 25; ++e) problem.refine_pattern(e, Pat, e - 13);
  for (int32_t i = 1; i <= 40; ++i) POINT_ARRAYS.KR(i, Pat) = 0;
  int32_t i = 21;  // x = 20
  const float x = POINT_ARRAYS.TXV(i, Pat);
  PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(Pat) = 0;
  PROFILE_LOOP_STATE.POINT_LAST_REFLECTION(Pat) = 0;
  POINT_ARRAYS.YC(i, Pat) = 99.0f;
  PROF_POINTS_CW(i, Pat, x);
  EXPECT_EQ(POINT_ARRAYS.YC(i, Pat), 0.0f);
  const auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
  const double y = x / 20.0 - 1.0;
  EXPECT_FLOAT_EQ(d(1), 1.0f);
  for (int32_t m = 1; m <= 8; ++m) EXPECT_NEAR(d(1 + m), std::pow(y, m), 1e-6) << m;
  EXPECT_NEAR(d(10), 1.0 / x, 1e-7);
  EXPECT_NEAR(d(12), 1.0 / (x * x * x), 1e-9);
  // Negative Nba picks the cosine families: Fourier (-4) in cos(m x deg),
  // Chebyshev (-5) in T_m of x mapped onto [-1, 1] over the pattern.
  PATTERN_SETTINGS.Nba_Sign(Pat) = -1;
  PATTERN_SETTINGS.Nba(Pat) = 4;
  PROF_POINTS_CW(i, Pat, x);
  EXPECT_FLOAT_EQ(d(1), 1.0f);
  for (int32_t m = 1; m <= 11; ++m) EXPECT_NEAR(d(1 + m), std::cos(m * x * M_PI / 180.0), 1e-5) << m;
  PATTERN_SETTINGS.Nba(Pat) = 5;
  PROF_POINTS_CW(i, Pat, x);
  const double lo = POINT_ARRAYS.TXV(1, Pat), hi = POINT_ARRAYS.TXV(PATTERN_SETTINGS.NPTS(Pat), Pat);
  const double u = (2.0 * x - (hi + lo)) / (hi - lo);
  EXPECT_FLOAT_EQ(d(1), 1.0f);
  for (int32_t m = 1; m <= 11; ++m) EXPECT_NEAR(d(1 + m), std::cos(m * std::acos(u)), 1e-5) << m;
  PATTERN_SETTINGS.Nba_Sign(Pat) = 1;
  // Interpolated points: the heights of the two points around x share 1.
  PATTERN_SETTINGS.BKG_INTERPOLATED(Pat) = true;
  PATTERN_SETTINGS.Nba(Pat) = 3;
  PATTERN_SETTINGS.BKG_POS(1, Pat) = 10.0f;
  PATTERN_SETTINGS.BKG_POS(2, Pat) = 20.0f;
  PATTERN_SETTINGS.BKG_POS(3, Pat) = 30.0f;
  for (int32_t k = 1; k <= 40; k += 3) {
    int32_t point = k;
    const float xk = POINT_ARRAYS.TXV(k, Pat);
    PROF_POINTS_CW(point, Pat, xk);
    const int32_t a = xk > 20.0f ? 2 : 1;
    const float lo = PATTERN_SETTINGS.BKG_POS(a, Pat);
    EXPECT_NEAR(d(a), 1.0f - (xk - lo) / 10.0f, 1e-6) << xk;
    EXPECT_NEAR(d(a + 1), (xk - lo) / 10.0f, 1e-6) << xk;
  }
}

// The slot after the last background point's height is the first additional
// background profile's scale: a point beyond the last position takes the
// derivative of the last height alone, whatever Nba holds (no control file
// gives more than 377 points, a store set by hand may).
TEST_F(Cw_Pattern, BackgroundDerivativesBeyondTheLastPointStayOnItsHeight) {
  Build(5, {{1, 1, 1}}, 10.0f, 0.5f, 40);
  auto& s = PATTERN_SETTINGS;
  PROFILE_LOOP_STATE.BKG_MODEL(Pat) = true;
  s.BKG_INTERPOLATED(Pat) = true;
  for (int32_t k = 1; k <= Max_Background_Points; ++k) s.BKG_POS(k, Pat) = 0.01f * static_cast<float>(k);
  problem.refine_pattern(Background_Slot(Max_Background_Points), Pat, 1);
  problem.refine_pattern(Background_Slot(Max_Background_Points + 1), Pat, 2);
  for (int32_t i = 1; i <= 40; ++i) POINT_ARRAYS.KR(i, Pat) = 0;
  PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(Pat) = 0;
  PROFILE_LOOP_STATE.POINT_LAST_REFLECTION(Pat) = 0;
  const auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
  for (const int32_t nba : {Max_Background_Points, Max_Background_Points + 1}) {
    SCOPED_TRACE(nba);
    s.Nba(Pat) = nba;
    // The cursor stands in the last interval, as a loop over the pattern leaves it.
    for (int32_t family = 0; family <= 4; ++family) {
      PROFILE_LOOP_STATE.BKG_LAST_POINT(family, Pat) = 20;
      PROFILE_LOOP_STATE.BKG_INTERVAL(family, Pat) = Max_Background_Points - 1;
    }
    int32_t i = 21;
    PROF_POINTS_CW(i, Pat, POINT_ARRAYS.TXV(i, Pat));
    EXPECT_FLOAT_EQ(d(1), 1.0f);
    EXPECT_FLOAT_EQ(d(2), 0.0f);
  }
}

TEST_F(Cw_Pattern, PointsWithTheSkipWordReachNoRoutine) {
  Build(5, {{1, 1, 1}, {2, 0, 0}}, 20.0f, 0.1f, 100);
  for (int32_t i = 1; i <= 100; ++i) {
    POINT_ARRAYS.KR(i, Pat) = RUN_ARRAYS.MaxREFLX;
    POINT_ARRAYS.YC(i, Pat) = -1.0f;
  }
  REFLECTION_ARRAYS.REFS(1, 2, Pat) = -7.0f;
  Run(0);
  EXPECT_EQ(REFLECTION_ARRAYS.REFS(1, 2, Pat), -7.0f);
  EXPECT_EQ(POINT_ARRAYS.YC(50, Pat), -1.0f);
  EXPECT_EQ(PROFILE_LOOP_STATE.POINTS_COUNTED(Pat), 0);
  // Without reflections and without a background model a point is passed
  // over; with one it reaches the point routine (YC = 0).
  POINT_ARRAYS.KR(50, Pat) = 0;
  Run(0);
  EXPECT_EQ(POINT_ARRAYS.YC(50, Pat), -1.0f);
  PROFILE_LOOP_STATE.BKG_MODEL(Pat) = true;
  Run(0);
  EXPECT_EQ(POINT_ARRAYS.YC(50, Pat), 0.0f);
  EXPECT_EQ(PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(Pat), 0);
}

// A satellite of a modulated phase sits at H = (h k l) + m k, not at (h k l):
// positions and d-spacings of a monoclinic cell, reference values from
// scripts/references/satellite_positions.py (direct cell metric inverted by numpy).
TEST_F(Cw_Pattern, SatellitesOfAModulatedPhaseSitAtTheirScatteringVector) {
  Build(5, {{1, 1, 0}, {0, 1, 1}, {2, 0, -1}, {1, 1, 0}}, 10.0f, 0.05f, 100);
  problem.phase(Ph, {5.1f, 6.2f, 7.3f, 90.0f, 101.5f, 90.0f}, 3);
  const Reciprocal_Metric g = Metric_Of(Ph);
  for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, g[static_cast<size_t>(j)]);
  PHASE_SETTINGS.Nvk(Ph) = 1;
  const std::array<float, 3> k{0.1f, 0.0f, 0.31f};
  for (int32_t c = 1; c <= 3; ++c) PHASE_SETTINGS.PVK(c, 1, Ph) = k[static_cast<size_t>(c - 1)];
  PHASE_SETTINGS.SSG_INDEXED(Ph) = true;
  auto& list = Superspace_Phase_Store.Reflections[static_cast<size_t>(Ph - 1)];
  // h k l m, then d and 2theta (lambda 1.5406) of H = h + m k
  const std::vector<std::array<int32_t, 4>> hklm{{1, 1, 0, 1}, {0, 1, 1, -1}, {2, 0, -1, 2}, {1, 1, 0, 0}};
  const std::vector<std::array<double, 2>> expected{
      {3.532399, 25.19106}, {5.349100, 16.55939}, {2.310742, 38.94520}, {3.890940, 22.83687}};
  list.Ref.clear();
  for (size_t i = 0; i < hklm.size(); ++i) {
    zorl::SREFLECT_TYPE r;
    r.H.allocate(4);
    for (int32_t c = 1; c <= 4; ++c) r.H(c) = hklm[i][static_cast<size_t>(c - 1)];
    list.Ref.push_back(r);
    REFLECTION_ARRAYS.IHKL(static_cast<int32_t>(i) + 1, Pat) = static_cast<int32_t>(i) + 1;
  }
  list.NRef = static_cast<int32_t>(list.Ref.size());
  int32_t gf = 0, lf = 0;
  for (int32_t r = 1; r <= 4; ++r) {
    REFL_PARAMS_CW(r, Pat, gf, lf);
    const auto& e = expected[static_cast<size_t>(r - 1)];
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(r, 4, Pat), e[0], 2e-5 * e[0]) << r;
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(r, 2, Pat), e[1], 2e-4) << r;
  }
  // The widths follow the satellite's own angle: H_G^2 = U tan^2(theta) + W.
  problem.value(Ph, ps::U, Pat, 0.02f);
  for (int32_t r = 1; r <= 4; ++r) {
    REFL_PARAMS_CW(r, Pat, gf, lf);
    const double t = std::tan(expected[static_cast<size_t>(r - 1)][1] * M_PI / 360.0);
    EXPECT_NEAR(REFLECTION_ARRAYS.HALFG(r, Pat), std::sqrt(0.02 * t * t + 0.04), 1e-5) << r;
  }
  // The satellite (1 1 0 +1) and its main reflection (1 1 0 0) differ.
  EXPECT_NE(REFLECTION_ARRAYS.REFS(1, 2, Pat), REFLECTION_ARRAYS.REFS(4, 2, Pat));
  list = SREFLECT_LIST_TYPE{};
}

TEST_F(Cw_Pattern, JobAndWeightingSchemeDecideTheLeastSquaresWork) {
  Build(5, {{1, 1, 1}, {2, 0, 0}}, 26.0f, 0.02f, 600);
  problem.refine(Ph, 1, Pat, 1);
  Ranges();
  // Job 2: the calculated pattern only.
  PATTERN_SETTINGS.Job(Pat) = 2;
  Run(0);
  EXPECT_GT(POINT_ARRAYS.YC(150, Pat), 1.0f);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.VX(1), 0.0f);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.RJAC(1, 1), 0.0f);
  // Job -1 and scheme 1: the variance is rewritten from the calculated
  // counts and the background, and the normal equations are formed.
  PATTERN_SETTINGS.Job(Pat) = -1;
  PATTERN_SETTINGS.Iwg(Pat) = 1;
  for (int32_t i = 1; i <= 600; ++i) POINT_ARRAYS.IWW(i, Pat) = 2;
  Run(0);
  EXPECT_FLOAT_EQ(POINT_ARRAYS.VAR(150, Pat), (POINT_ARRAYS.YC(150, Pat) + 20.0f) / 2.0f);
  EXPECT_GT(REFINED_PARAMETER_ARRAYS.RJAC(1, 1), 0.0f);
}

TEST_F(Cw_Pattern, PhaseKindsWithoutTheirStructureFactorStopWithTheirJbt) {
  Build(5, {{1, 1, 1}}, 26.0f, 0.02f, 100);
  rt::Open log;
  log.file = "cw_jbt.log";
  log.status = rt::Status::Replace;
  rt::open(Log_Unit, log);
  Message_Unit = Log_Unit;
  int32_t gf = 0, lf = 0;
  PHASE_SETTINGS.Jbt(Ph) = -7;
  EXPECT_EQ(Stop_Status([&] { REFL_PARAMS_CW(1, Pat, gf, lf); }), 1);
  // The profile-matching kinds keep the stored intensity.
  PHASE_SETTINGS.Jbt(Ph) = -3;
  REFL_PARAMS_CW(1, Pat, gf, lf);
  EXPECT_EQ(REFLECTION_ARRAYS.FF(1, Pat), 500.0f);
  rt::close(Log_Unit);
  const std::vector<std::string> lines = Lines_Of("cw_jbt.log");
  ASSERT_FALSE(lines.empty());
  // a modulated phase reaches its structure factor, which needs the phase's superspace list
  EXPECT_EQ(lines.front(), " => Reflection 1 is not in the superspace reflection list of phase 1");
  std::remove("cw_jbt.log");
}

TEST_F(Cw_Pattern, EnergyDispersivePositionsAndDerivatives) {
  // E = Zero + StE1/d + StE2/d^2 at the peak of every reflection.
  Build_ED(5, 80.0f, 3.0f);
  PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 0.15f;
  Ranges();
  Run(0);
  for (int32_t k = 1; k <= nrefl; ++k) {
    int32_t h, kk, l, c, p;
    Decode_IREFS(REFLECTION_ARRAYS.IREFS(k, Pat), p, c, h, kk, l);
    const double d = Cell_A / std::sqrt(double(h * h + kk * kk + l * l));
    const double e = 0.15 + 80.0 / d + 3.0 / (d * d);
    int32_t best = 1;
    for (int32_t i = 1; i <= 6000; ++i)
      if (std::fabs(POINT_ARRAYS.TXV(i, Pat) - e) < std::fabs(POINT_ARRAYS.TXV(best, Pat) - e)) best = i;
    EXPECT_GT(POINT_ARRAYS.YC(best, Pat), POINT_ARRAYS.YC(best - 2, Pat)) << k;
    EXPECT_GT(POINT_ARRAYS.YC(best, Pat), POINT_ARRAYS.YC(best + 2, Pat)) << k;
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 2, Pat), 80.0 / d, 1e-4 * 80.0 / d);
  }
  // Every class by finite differences, kinds 5 and 7.
  for (int32_t npr : {5, 7}) {
    SCOPED_TRACE(::testing::Message() << "Npr " << npr);
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    Build_ED(npr, 80.0f, 3.0f);
    std::vector<float*> params;
    int32_t par = 0;
    for (int32_t slot : {1, ps::U, ps::V, ps::W, ps::GauSiz, ps::Cell_A, ps::X, npr == 5 ? ps::Shape1 : ps::Y}) {
      problem.refine(Ph, slot, Pat, ++par);
      params.push_back(&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, slot, Pat));
    }
    problem.refine_pattern(pattern_slot::Zero, Pat, ++par);
    params.push_back(&PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat));
    for (int32_t e : {2, 3}) {
      problem.refine_pattern(e, Pat, ++par);
      params.push_back(&PATTERN_SETTINGS.EFFECTIVE_DTT(e - 1, Pat));
    }
    Ranges();
    Chi2(0);
    std::vector<double> ana;
    for (int32_t j = 1; j <= par; ++j) ana.push_back(-2.0 * REFINED_PARAMETER_ARRAYS.VX(j));
    auto value = [&] { return Without_Derivatives([&] { return Chi2(0); }); };
    // Small absolute steps: U and V act through E0^2 and E0 (E0 about 30 keV).
    Expect_Derivatives_Agree("energy dispersive", Store_Derivative_Mismatches(value, params, ana,
                                                                              {.rel_step = 2e-3, .abs_step = 2e-6, .rtol = 2e-2}));
  }
}

TEST_F(Cw_Pattern, TimeOfFlightPositionsAndAreas) {
  // T = Zero + Dtt1 d + Dtt2 d^2 + Dtt_1overD/d (kinds 7, 9), without the 1/d term for 13; unit peak areas.
  for (int32_t npr : {9, 13, 7}) {
    SCOPED_TRACE(::testing::Message() << "Npr " << npr);
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    Build_TOF(npr);
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 6.0f;
    PATTERN_SETTINGS.EFFECTIVE_DTT(2, Pat) = -2.0f;
    PATTERN_SETTINGS.EFFECTIVE_DTT(3, Pat) = 4.0f;
    Ranges();
    Run(0);
    double expected_area = 0;
    for (int32_t k = 1; k <= nrefl; ++k) {
      int32_t h, kk, l, c, p;
      Decode_IREFS(REFLECTION_ARRAYS.IREFS(k, Pat), p, c, h, kk, l);
      const double d = Cell_A / std::sqrt(double(h * h + kk * kk + l * l));
      EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 4, Pat), d, 1e-5 * d);
      EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 2, Pat), 5000.0 * d, 1e-5 * 5000.0 * d);
      EXPECT_NEAR(REFLECTION_ARRAYS.HALFG(k, Pat), 0.04 + 30.0 * d * d, 1e-4 * 30.0 * d * d);
      EXPECT_NEAR(REFLECTION_ARRAYS.HALFL(k, Pat), 1.5 * d + 0.05, 1e-5);
      if (npr == 9) {
        EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 5, Pat), 0.01 + 0.2 / d, 1e-6);
        EXPECT_NEAR(REFLECTION_ARRAYS.REFS(k, 6, Pat), 0.03 + 0.002 / std::pow(d, 4), 1e-6);
      }
      expected_area += 2.0 * REFLECTION_ARRAYS.REFS(k, 3, Pat) * REFLECTION_ARRAYS.FF(k, Pat) *
                       REFLECTION_ARRAYS.CORR(k, Pat);
      // The pseudo-Voigt peak of kind 7 has its maximum at T.
      if (npr == 7) {
        const double t = 6.0 + 5000.0 * d - 2.0 * d * d + 4.0 / d;
        const int32_t i = static_cast<int32_t>(std::lround((t - 9000.0) / 2.0)) + 1;
        EXPECT_GT(POINT_ARRAYS.YC(i, Pat), POINT_ARRAYS.YC(i - 3, Pat)) << k;
        EXPECT_GT(POINT_ARRAYS.YC(i, Pat), POINT_ARRAYS.YC(i + 3, Pat)) << k;
      }
    }
    EXPECT_NEAR(Area(), expected_area, 0.02 * expected_area);
  }
}

TEST_F(Cw_Pattern, TimeOfFlightTwoChannelPositionFollowsTheBranches) {
  // Far above x-cross (small d) the epithermal line Zero + Dtt1 d; far below, the thermal Zerot + Dtt1t d - Dtt2t/d.
  struct Row {
    float xcross, d_expected_branch;  // 1: epithermal, 0: thermal
  };
  for (const Row& r : std::vector<Row>{{-5.0f, 1.0f}, {5.0f, 0.0f}}) {
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    Build_TOF(10);
    PATTERN_SETTINGS.PATTERN_PARAMS(7, Pat) = r.xcross;
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 3.0f;
    RUN_ARRAYS.N_Refined = 0;
    int32_t gf = 0, lf = 0;
    REFL_PARAMS_TOF(1, Pat, gf, lf);
    const double d = Cell_A / std::sqrt(3.0);
    const double t = r.d_expected_branch == 1.0f ? 3.0 + 5000.0 * d : 4.0 + 4990.0 * d - 3.0 / d;
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(1, 2, Pat), t, 1e-5 * t) << r.xcross;
    const double a = r.d_expected_branch == 1.0f ? 1.0 / (10.0 + 1.0 * d) : 1.0 / (8.0 - 2.0 / d);
    EXPECT_NEAR(REFLECTION_ARRAYS.REFS(1, 5, Pat), a, 1e-5 * a) << r.xcross;
  }
}

TEST_F(Cw_Pattern, TimeOfFlightDerivativesAgreeWithDifferences) {
  struct Case {
    int32_t npr;
    std::vector<int32_t> slots;  // phase slots; negative: pattern entries (-1 Zero, -2 Dtt1, ...)
  };
  // The cell and x-cross entries carry the position part alone (not the d-dependence of the
  // widths, rise, decay and correction, nor the two-channel weight in alpha and beta), so
  // differences of the whole pattern do not check them.
  const std::vector<Case> cases{
      {9, {1, 3, 4, 5, 15, 46, 47, 48, 14, 36, 38, 35, 37, 39, -1, -2, -3, -4}},
      {13, {1, 4, 5, 47, 14, 36, 35, 37, -1, -2, -3}},
      {7, {1, 4, 5, 15, 47, 48, -1, -2, -3, -4}},
      {10, {1, 4, 5, 47, 14, 36, 60, 62, 35, 37, 61, 63, -1, -2, -4, -5, -6, -8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Npr " << c.npr);
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    Build_TOF(c.npr);
    problem.value(Ph, 3, Pat, 0.5f).value(Ph, 15, Pat, 2.0f).value(Ph, 46, Pat, 0.3f).value(Ph, 48, Pat, 0.5f);
    if (c.npr == 9) problem.value(Ph, 38, Pat, 0.01f).value(Ph, 39, Pat, 0.001f);
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 2.0f;
    if (c.npr != 10) {
      PATTERN_SETTINGS.EFFECTIVE_DTT(2, Pat) = PATTERN_SETTINGS.PATTERN_PARAMS(3, Pat) = -1.0f;
      PATTERN_SETTINGS.EFFECTIVE_DTT(3, Pat) = PATTERN_SETTINGS.PATTERN_PARAMS(4, Pat) = 2.0f;
    }
    std::vector<float*> params;
    int32_t par = 0;
    for (int32_t slot : c.slots) {
      ++par;
      if (slot > 0) {
        problem.refine(Ph, slot, Pat, par);
        params.push_back(&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, slot, Pat));
        continue;
      }
      const int32_t e = -slot;
      problem.refine_pattern(e, Pat, par);
      // The Dtt values reach the routines through EFFECTIVE_DTT; the others are read as given.
      const bool dtt = e == 2 || e == 3 || (e == 4 && c.npr != 10) || e == 5 || e == 6;
      const int32_t de = e == 5 ? 4 : e == 6 ? 5 : e - 1;
      params.push_back(dtt ? &PATTERN_SETTINGS.EFFECTIVE_DTT(de, Pat) : &PATTERN_SETTINGS.PATTERN_PARAMS(e, Pat));
    }
    Ranges();
    Chi2(0);
    std::vector<double> ana;
    for (int32_t j = 1; j <= par; ++j) ana.push_back(-2.0 * REFINED_PARAMETER_ARRAYS.VX(j));
    auto value = [&] { return Without_Derivatives([&] { return Chi2(0); }); };
    Expect_Derivatives_Agree("time of flight", Store_Derivative_Mismatches(value, params, ana,
                                                                           {.rel_step = 1e-4, .abs_step = 2e-5, .rtol = 3e-2}));
  }
}

TEST_F(Cw_Pattern, CalculationModeRuleAndNames) {
  problem.arrays(10, 10, 10, 5).pattern(1, 0, 1.54f).pattern(2, 0, 1.54f);
  RUN_ARRAYS.Nph = 2;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  struct Row {
    int32_t npr1, jtyp1, npr2, jtyp2, str2, expected;
  };
  // Kind 7 everywhere -> 10 (+1 neutrons, +5 X-rays); mixed kinds -> 0/1/5;
  // a neutron and an X-ray phase, or a phase with strain, -> no class sum.
  for (const Row& r : std::vector<Row>{{7, 1, 7, 1, 0, 11}, {7, 0, 7, 2, 0, 15}, {5, 1, 12, 3, 0, 1},
                                       {5, 0, 12, 0, 0, 5}, {5, 0, 5, 1, 0, 0}, {7, 1, 7, 0, 0, 10},
                                       {5, 1, 5, 1, 1, 0}, {5, 1, 7, 1, 0, 1}}) {
    pp.Phase_Contribution(1, 1) = pp.Phase_Contribution(2, 1) = 1;
    pp.Npr(1, 1) = r.npr1;
    pp.Jtyp(1, 1) = r.jtyp1;
    pp.Npr(2, 1) = r.npr2;
    pp.Jtyp(2, 1) = r.jtyp2;
    PHASE_SETTINGS.Str(2) = r.str2;
    EXPECT_EQ(Calc_Mode_Of_Pattern(1), r.expected) << r.npr1 << " " << r.jtyp1 << " " << r.npr2 << " " << r.jtyp2;
  }
  // A phase absent from pattern 2 keeps its class from pattern 1.
  PHASE_SETTINGS.Str(2) = 0;
  pp.Npr(1, 1) = pp.Npr(2, 1) = 5;
  pp.Jtyp(1, 1) = pp.Jtyp(2, 1) = 1;
  EXPECT_EQ(Calc_Mode_Of_Pattern(1), 1);
  pp.Phase_Contribution(2, 2) = 0;
  pp.Phase_Contribution(1, 2) = 1;
  pp.Npr(1, 2) = 5;
  pp.Jtyp(1, 2) = 1;
  EXPECT_EQ(Calc_Mode_Of_Pattern(2), 1);
  EXPECT_EQ(Calc_Mode_Name(0), "CM_GENERAL     ");
  EXPECT_EQ(Calc_Mode_Name(15), "PV_XRAYS       ");
  EXPECT_EQ(Calc_Mode_Name(18), "PV_PROFILEMATCH");
}


TEST_F(Cw_Pattern, NegativeWidthsAreFixedFlaggedAndListed) {
  Build(7, {{2, 2, 0}}, 40.0f, 0.05f, 100);
  problem.value(Ph, ps::W, Pat, -0.01f);
  REFLECTION_ARRAYS.CCI(1, Pat) = -0.2f;
  Open_Listing("cw_widths.out");
  for (auto routine : {REFL_PARAMS_CW, REFL_PARAMS_CW_PV, REFL_PARAMS_CW_TCH}) Expect_Widths_Fixed(routine, 1, 1.0e-10f);
  rt::close(Listing_Unit);
  EXPECT_EQ(Lines_Of("cw_widths.out"), Lines_Of(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/negative_widths.out"));
  std::remove("cw_widths.out");
}

TEST_F(Cw_Pattern, TimeOfFlightNegativeWidthsAreFixedAndListedOutsideExcludedRegions) {
  Build_TOF(9);
  // A cubic metric with d(200) = 2 exactly: T = 10000 microseconds.
  for (int32_t j = 0; j < 6; ++j) problem.value(Ph, ps::Cell_A + j, Pat, j < 3 ? 0.0625f : 0.0f);
  problem.value(Ph, 4, Pat, 0.0f).value(Ph, 5, Pat, -2.5f).value(Ph, 47, Pat, 0.0f);
  REFLECTION_ARRAYS.CCI(2, Pat) = -0.25f;
  RUN_ARRAYS.N_Refined = 0;
  Open_Listing("tof_widths.out");
  Expect_Widths_Fixed(REFL_PARAMS_TOF, 2, 1.0e-6f);
  int32_t gf = 0, lf = 0;
  // Inside an excluded region: fixed without a line or a flag.
  PATTERN_SETTINGS.Nex(Pat) = 1;
  PATTERN_SETTINGS.LowT(1, Pat) = 9990.0f;
  PATTERN_SETTINGS.HighT(1, Pat) = 10010.0f;
  REFLECTION_ARRAYS.HALFG(2, Pat) = REFLECTION_ARRAYS.HALFL(2, Pat) = 0.0f;
  REFL_PARAMS_TOF(2, Pat, gf, lf);
  EXPECT_EQ(gf, 0);
  EXPECT_EQ(lf, 0);
  EXPECT_EQ(REFLECTION_ARRAYS.HALFG(2, Pat), 1.0e-6f);
  EXPECT_EQ(REFLECTION_ARRAYS.HALFL(2, Pat), 1.0e-6f);
  // HL of exactly 0.001 makes no TCH combination: H = 2.35482 sigma, eta = 0.
  PATTERN_SETTINGS.Nex(Pat) = 0;
  problem.value(Ph, 5, Pat, 4.0f);
  REFLECTION_ARRAYS.CCI(2, Pat) = 0.001f;
  REFL_PARAMS_TOF(2, Pat, gf, lf);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.REFS(2, 1, Pat), 2.35482f * 2.0f);
  EXPECT_EQ(REFLECTION_ARRAYS.GAM(2, Pat), 0.0f);
  rt::close(Listing_Unit);
  EXPECT_EQ(Lines_Of("tof_widths.out"),
            Lines_Of(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/negative_widths_tof.out"));
  std::remove("tof_widths.out");
}

// The sums of a pass: normal matrix (upper triangle), vector, calculated
// pattern and variances.
struct Pass_Sums {
  std::vector<float> matrix, vector, yc, var;
  int32_t counted = 0, with_reflections = 0;
};

Pass_Sums Take_Sums(int32_t npar) {
  Pass_Sums s;
  for (int32_t l = 1; l <= npar; ++l) {
    s.vector.push_back(REFINED_PARAMETER_ARRAYS.VX(l));
    for (int32_t j = 1; j <= l; ++j) s.matrix.push_back(REFINED_PARAMETER_ARRAYS.RJAC(j, l));
  }
  for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
    s.yc.push_back(POINT_ARRAYS.YC(i, Pat));
    s.var.push_back(POINT_ARRAYS.VAR(i, Pat));
  }
  s.counted = PROFILE_LOOP_STATE.POINTS_COUNTED(Pat);
  s.with_reflections = PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(Pat);
  return s;
}

// The point loop of a large pattern runs in chunks on several threads. The
// sums must not depend on the thread count (a data race or a thread-count
// dependent split shows here), and they must be those of the plain loop
// that calls the point routine point after point, each reflection computed
// just before the first point that needs it: the calculated pattern exactly,
// the normal equations to rounding. The overlap ring is made smaller than
// the reflections of some chunks, so chunks run in several waves and some
// alone with their reflections computed between their points; the refined
// interpolated background follows its cursor across the chunk boundaries,
// also after an excluded stretch that ends just before a chunk and spans
// three intervals of the background (the cursor, one interval on per point,
// then lags behind the abscissa into the next chunk). With weights so small
// that the weighted derivatives of the background heights come out as zero
// (some, or all of them), a parameter can have a derivative at a point and no
// weighted one.
TEST_F(Cw_Pattern, TheChunkedPointLoopGivesTheSameSumsWithAnyThreadCount) {
  struct Case {
    int32_t npr, mode;
    int32_t background_points = 6;
    int32_t gap_from = 0, gap_to = -1;  // excluded besides 1000-1100
    float pattern_weight = 0.0f;        // when set: the pattern's weight, every point's variance 1000
  };
  for (const Case c : {Case{5, 0}, Case{5, 1}, Case{7, 10}, Case{11, 0}, Case{5, 0, 16, 1115, 1535},
                       Case{5, 0, 6, 0, -1, 1.0e-40f}, Case{5, 0, 6, 0, -1, 1.0e-42f}}) {
    SCOPED_TRACE(::testing::Message() << "Npr " << c.npr << " mode " << c.mode << " weight " << c.pattern_weight);
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    // The 40 lowest reflections of the cubic cell over 15-135 degrees.
    std::vector<std::array<int32_t, 3>> hkl;
    for (int32_t h = 0; h <= 7; ++h)
      for (int32_t k = 0; k <= h; ++k)
        for (int32_t l = 0; l <= k; ++l)
          if (h + k + l > 0) hkl.push_back({h, k, l});
    std::stable_sort(hkl.begin(), hkl.end(), [](const auto& a, const auto& b) {
      return a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    });
    hkl.resize(40);
    const int32_t count = 2400;
    Build(c.npr, hkl, 15.0f, 0.05f, count, 4.0f);
    problem.value(Ph, ps::U, Pat, 0.02f).value(Ph, ps::V, Pat, -0.01f).value(Ph, ps::X, Pat, 0.01f);
    if (c.npr == 11) problem.value(Ph, 48, Pat, 0.05f).value(Ph, 49, Pat, 0.45f);
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 0.02f;
    PATTERN_SETTINGS.AsyLim(Pat) = 40.0f;
    problem.value(Ph, ps::Asy1, Pat, 0.02f).value(Ph, ps::Asy2, Pat, 0.01f);
    PATTERN_SETTINGS.Iwg(Pat) = 1;
    if (c.pattern_weight > 0.0f) {
      PATTERN_SETTINGS.Iwg(Pat) = 0;
      for (int32_t i = 1; i <= count; ++i) POINT_ARRAYS.VAR(i, Pat) = 1.0e3f;
      PATTERN_SETTINGS.W_PAT(Pat) = c.pattern_weight;
    }
    int32_t par = 0;
    for (int32_t s : {1, int32_t{ps::U}, int32_t{ps::V}, int32_t{ps::W}, int32_t{ps::Cell_A}, int32_t{ps::Shape1},
                      int32_t{ps::X}, int32_t{ps::Asy1}})
      problem.refine(Ph, s, Pat, ++par);
    problem.refine_pattern(pattern_slot::Zero, Pat, ++par);
    // Refined background points over 15-135 degrees, interpolated.
    PROFILE_LOOP_STATE.BKG_MODEL(Pat) = true;
    PATTERN_SETTINGS.BKG_INTERPOLATED(Pat) = true;
    const int32_t nba = c.background_points;
    PATTERN_SETTINGS.Nba(Pat) = nba;
    for (int32_t b = 1; b <= nba; ++b) {
      PATTERN_SETTINGS.BKG_POS(b, Pat) = 15.0f + 120.0f / static_cast<float>(nba - 1) * static_cast<float>(b - 1);
      problem.refine_pattern(13 + b, Pat, ++par);
    }
    Ranges();
    // A few points in an excluded region.
    for (int32_t i = 1000; i <= 1100; ++i) POINT_ARRAYS.KR(i, Pat) = RUN_ARRAYS.MaxREFLX;
    for (int32_t i = c.gap_from; i <= c.gap_to; ++i) POINT_ARRAYS.KR(i, Pat) = RUN_ARRAYS.MaxREFLX;
    if (c.gap_to >= c.gap_from) {
      ASSERT_EQ(c.gap_to % Point_Chunk_Size(count), Point_Chunk_Size(count) - 1);  // the chunk's last point takes part
      const float before = POINT_ARRAYS.TXV(c.gap_from - 1, Pat), after = POINT_ARRAYS.TXV(c.gap_to + 1, Pat);
      int32_t crossed = 0;
      for (int32_t b = 1; b <= nba; ++b)
        crossed += PATTERN_SETTINGS.BKG_POS(b, Pat) > before && PATTERN_SETTINGS.BKG_POS(b, Pat) < after;
      ASSERT_EQ(crossed, 3);
    }
    // The ring: as many reflections as one point reaches, fewer than some chunks reach.
    int32_t point_span = 0, chunk_span = 0;
    for (int32_t from = 1; from <= count; from += Point_Chunk_Size(count)) {
      int32_t lo = 1 << 30, hi = 0;
      for (int32_t i = from; i <= std::min(from + Point_Chunk_Size(count) - 1, count); ++i) {
        const int64_t w = POINT_ARRAYS.KR(i, Pat), maxr = RUN_ARRAYS.MaxREFLX;
        if (w == maxr || KR_First(w, maxr) == 0) continue;
        const int32_t f = static_cast<int32_t>(KR_First(w, maxr)), l = static_cast<int32_t>(KR_Last(w, maxr));
        point_span = std::max(point_span, l - f + 1);
        lo = std::min(lo, f);
        hi = std::max(hi, l);
      }
      chunk_span = std::max(chunk_span, hi - lo + 1);
    }
    // The ring holds MaxOVERL + 1 reflections.
    ASSERT_LE(point_span, RUN_ARRAYS.MaxOVERL + 1);
    RUN_ARRAYS.MaxOVERL = point_span - 1;
    ASSERT_GT(chunk_span, point_span);
    PATTERN_SETTINGS.CALC_MODE(Pat) = c.mode;

    // The plain loop, point after point, through the stores.
    auto refl = c.mode == 1 ? REFL_PARAMS_CW_PV : c.mode >= 10 ? REFL_PARAMS_CW_TCH : REFL_PARAMS_CW;
    auto point = c.mode == 1 ? PROF_POINTS_CW_PV : c.mode >= 10 ? PROF_POINTS_CW_TCH : PROF_POINTS_CW;
    REFINED_PARAMETER_ARRAYS.VX.fill(0.0f);
    REFINED_PARAMETER_ARRAYS.RJAC.fill(0.0f);
    int32_t next = 1, gf = 0, lf = 0;
    for (int32_t i = 1; i <= count; ++i) {
      const int64_t w = POINT_ARRAYS.KR(i, Pat), maxr = RUN_ARRAYS.MaxREFLX;
      if (w == maxr) continue;
      const int32_t f = static_cast<int32_t>(KR_First(w, maxr)), l = static_cast<int32_t>(KR_Last(w, maxr));
      PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(Pat) = f;
      PROFILE_LOOP_STATE.POINT_LAST_REFLECTION(Pat) = l;
      for (; f != 0 && next <= l; ++next) refl(next, Pat, gf, lf);
      int32_t point_no = i;
      point(point_no, Pat, POINT_ARRAYS.TXV(i, Pat));
    }
    const Pass_Sums plain = Take_Sums(par);

    const int keep = omp_get_max_threads();
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;  // the threads asked for, however busy the machine
    std::vector<Pass_Sums> passes;
    for (int threads : {1, 4, 7, 32}) {
      omp_set_num_threads(threads);
      PROFILE_LOOP_STATE.POINTS_COUNTED(Pat) = PROFILE_LOOP_STATE.POINTS_WITH_REFLECTIONS(Pat) = 0;
      Run(c.mode);
      passes.push_back(Take_Sums(par));
    }
    omp_set_num_threads(keep);
    for (size_t t = 1; t < passes.size(); ++t) {
      EXPECT_EQ(passes[t].matrix, passes[0].matrix) << "pass " << t;
      EXPECT_EQ(passes[t].vector, passes[0].vector) << "pass " << t;
      EXPECT_EQ(passes[t].yc, passes[0].yc) << "pass " << t;
      EXPECT_EQ(passes[t].var, passes[0].var) << "pass " << t;
    }
    const Pass_Sums& chunked = passes[0];
    const int32_t gap = c.gap_to - c.gap_from + 1;
    EXPECT_EQ(chunked.counted, count - 101 - gap);
    EXPECT_GT(chunked.with_reflections, (count - gap) / 2);
    EXPECT_EQ(chunked.yc, plain.yc);
    EXPECT_EQ(chunked.var, plain.var);
    size_t e = 0;
    int32_t derived = 0;  // parameters the profile kind uses (Shape1 is none of the TCH kind's)
    for (int32_t l = 1; l <= par; ++l) {
      const float ll = plain.matrix[static_cast<size_t>(l * (l + 1) / 2 - 1)];
      if (ll > 0.0f) ++derived;
      EXPECT_NEAR(chunked.vector[static_cast<size_t>(l - 1)], plain.vector[static_cast<size_t>(l - 1)],
                  1e-4f * std::sqrt(ll) * 100.0f)
          << l;
      for (int32_t j = 1; j <= l; ++j, ++e) {
        const float jj = plain.matrix[static_cast<size_t>(j * (j + 1) / 2 - 1)];
        EXPECT_NEAR(chunked.matrix[e], plain.matrix[e], 1e-4 * std::sqrt(static_cast<double>(jj) * ll))
            << j << ", " << l;
      }
    }
    EXPECT_GE(derived, par - 1);
  }
}


// Inside the point loop the general routine adds each reflection's
// derivatives by the plan the loop made once for it (the parameters with a
// stored derivative, each with its factor class); called on its own, the
// routine sets the factor of every parameter and sums them all. On a pattern
// too small to be chunked both add the same terms in the same order, so the
// sums agree bit for bit: for every kind of the general routine, with the
// asymmetry on for the low-angle peaks, a special reflection, and parameters
// shared by several slots (the last slot's factor holds, in both). Kind 7
// takes the plan of the TCH distributor, in the general routine and in the
// TCH mode's own (mode 10), with a strain term refined.
TEST_F(Cw_Pattern, TheGeneralRoutinesPlannedDerivativesGiveItsFullSumsBitForBit) {
  struct Case {
    int32_t npr, mode;
  };
  for (const Case c : {Case{0, 0}, Case{4, 0}, Case{5, 0}, Case{6, 0}, Case{11, 0}, Case{7, 0}, Case{7, 10}}) {
    const int32_t npr = c.npr;
    SCOPED_TRACE(::testing::Message() << "Npr " << npr << " mode " << c.mode);
    Reset_Profile_Problem();
    PROFILE_LOOP_STATE.reset();
    const int32_t count = 240;
    ASSERT_LT(count, 2 * Point_Chunk_Points);
    Build(npr, {{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}}, 25.0f, 0.15f, count);
    problem.value(Ph, ps::U, Pat, 0.02f).value(Ph, ps::V, Pat, -0.01f).value(Ph, ps::X, Pat, 0.01f);
    problem.value(Ph, ps::Y, Pat, 0.02f).value(Ph, ps::S_L, Pat, 0.02f).value(Ph, ps::D_L, Pat, 0.01f);
    problem.value(Ph, ps::Asy1, Pat, 0.02f).value(Ph, ps::Asy2, Pat, 0.01f).value(Ph, ps::Asy3, Pat, 0.015f);
    PATTERN_SETTINGS.AsyLim(Pat) = 40.0f;
    PATTERN_SETTINGS.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 0.02f;
    constexpr int32_t special = 600;  // the five corrections of reflection 2
    REFLECTION_ARRAYS.SPEC_REF(2, Pat) = true;
    REFLECTION_ARRAYS.ICOD(2, Pat) = special;
    for (int32_t j = 0; j < 5; ++j) problem.value(Ph, special + j, Pat, 0.001f);
    int32_t par = 0;
    for (int32_t s : {1, int32_t{ps::U}, int32_t{ps::W}, int32_t{ps::Cell_A}, int32_t{ps::Shape1}, int32_t{ps::X},
                      int32_t{ps::Y}, int32_t{ps::S_L}, int32_t{ps::D_L}, int32_t{ps::Asy1}, int32_t{ps::Asy2},
                      int32_t{ps::GauSiz}, 48, 49, special, special + 2})
      problem.refine(Ph, s, Pat, ++par);
    problem.refine(Ph, ps::V, Pat, 2, 0.5f);      // with U
    problem.refine(Ph, ps::Asy3, Pat, 10);        // with Asy1
    problem.refine(Ph, ps::LorStr, Pat, 5, 2.0f);  // with Shape1
    problem.refine_pattern(pattern_slot::Zero, Pat, ++par);
    problem.refine_pattern(pattern_slot::SyCos, Pat, ++par);
    if (npr == 7) problem.value(Ph, ps::Strain1, Pat, 0.01f).refine(Ph, ps::Strain1, Pat, ++par);
    Ranges();

    Run(c.mode);
    const Pass_Sums loop = Take_Sums(par);
    REFINED_PARAMETER_ARRAYS.VX.fill(0.0f);
    REFINED_PARAMETER_ARRAYS.RJAC.fill(0.0f);
    int32_t next = 1, gf = 0, lf = 0;
    for (int32_t i = 1; i <= count; ++i) {
      const int64_t w = POINT_ARRAYS.KR(i, Pat), maxr = RUN_ARRAYS.MaxREFLX;
      const int32_t f = static_cast<int32_t>(KR_First(w, maxr)), l = static_cast<int32_t>(KR_Last(w, maxr));
      if (f == 0) continue;
      PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(Pat) = f;
      PROFILE_LOOP_STATE.POINT_LAST_REFLECTION(Pat) = l;
      for (; next <= l; ++next) (c.mode >= 10 ? REFL_PARAMS_CW_TCH : REFL_PARAMS_CW)(next, Pat, gf, lf);
      int32_t point_no = i;
      (c.mode >= 10 ? PROF_POINTS_CW_TCH : PROF_POINTS_CW)(point_no, Pat, POINT_ARRAYS.TXV(i, Pat));
    }
    const Pass_Sums alone = Take_Sums(par);
    EXPECT_EQ(loop.yc, alone.yc);
    EXPECT_EQ(loop.vector, alone.vector);
    EXPECT_EQ(loop.matrix, alone.matrix);
    // Every parameter took part (the kinds without a shape term leave those out).
    int32_t derived = 0;
    for (int32_t l = 1; l <= par; ++l) derived += loop.matrix[static_cast<size_t>(l * (l + 1) / 2 - 1)] > 0.0f;
    EXPECT_GE(derived, par - 6);
  }
}

// The reflections are computed on the calling thread while the team's other
// threads wait for them: a reflection routine that stops there (here without
// the intensity corrections handed over) ends the pass as a stop, and the
// waiting threads give up instead of waiting for ever.
TEST_F(Cw_Pattern, AReflectionThatStopsWhileTheTeamWaitsEndsThePassAsAStop) {
  Expect_Chunked_Loop_Stops(5, 0.0025f, 40000, 0, [] { PROFILE_SERVICES.Pref_Orient = nullptr; });
  PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
  PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
}

// A stop inside the chunked loop (here a Gaussian phase in the pseudo-Voigt
// mode, which has no shape for it: a stop of the point routine, met on the
// team's threads) ends the pass as a stop, and the thread is left as it was:
// a point routine called afterwards works on the stores.
TEST_F(Cw_Pattern, AStopInsideTheChunkedLoopLeavesThePointRoutinesOnTheStores) {
  Expect_Chunked_Loop_Stops(0, 0.005f, 12000, 1, [] {});
  REFINED_PARAMETER_ARRAYS.DERIV.fill(0.0f);
  REFINED_PARAMETER_ARRAYS.RJAC.fill(0.0f);
  int32_t i = 1;
  for (; i <= 12000 && REFLECTION_ARRAYS.REFS(1, 2, Pat) > POINT_ARRAYS.TXV(i, Pat); ++i) {
  }
  const int64_t w = POINT_ARRAYS.KR(i, Pat), maxr = RUN_ARRAYS.MaxREFLX;
  PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(Pat) = static_cast<int32_t>(KR_First(w, maxr));
  PROFILE_LOOP_STATE.POINT_LAST_REFLECTION(Pat) = static_cast<int32_t>(KR_Last(w, maxr));
  ASSERT_GE(PROFILE_LOOP_STATE.POINT_FIRST_REFLECTION(Pat), 1);
  PROF_POINTS_CW(i, Pat, POINT_ARRAYS.TXV(i, Pat));
  EXPECT_GT(REFINED_PARAMETER_ARRAYS.DERIV(1), 0.0f);
  EXPECT_GT(REFINED_PARAMETER_ARRAYS.RJAC(1, 1), 0.0f);
  EXPECT_GT(REFINED_PARAMETER_ARRAYS.RJAC(2, 2), 0.0f);
}

}  // namespace
}  // namespace brovenix::testing
