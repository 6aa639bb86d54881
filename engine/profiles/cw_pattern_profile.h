// Calculated profile of constant-wavelength patterns: the reflection and
// point routines of the general path (REFL_PARAMS_CW, PROF_POINTS_CW), of the
// pseudo-Voigt calculation mode (REFL_PARAMS_CW_PV, PROF_POINTS_CW_PV) and of
// the TCH calculation mode (REFL_PARAMS_CW_TCH, PROF_POINTS_CW_TCH), the
// calculation-mode rule, and the point loop that runs a pattern's pair.
//
// Module data: PROFILE_LOOP_STATE (the phase classes of the mode rule, the
// reflection range of the current point per pattern, the point counters and
// the background-interpolation cursors of the point routines).
// Single precision. The module data is touched by the cycle's thread only;
// the point routines of a chunked point loop use their thread's scratch.
#pragma once

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <omp.h>

#include "engine/profiles/microstructure_broadening.h"
#include "engine/run/store_registry.h"
#include "runtime/array.h"
#include "runtime/teams.h"

namespace brovenix {

// The intensity correction of a reflection (preferred orientation, overall
// temperature factor, wavelength weight, roughness) lives with the
// reflection generation, a layer above this library; the refinement cycle
// hands it over here before the first pattern (Pref_Orient = PREF_ORIENT).
// A reflection routine run without it stops the run with a message.
struct PROFILE_SERVICES_Type {
  using Pref_Orient_Fn = void (*)(int32_t n, int32_t c, int32_t i, int32_t p, float q, float s2,
                                  const std::array<float, 3>& hkl, const Reciprocal_Metric& metric, float sin2,
                                  float& F2, bool derivs);
  using Pref_Orient_ED_Fn = void (*)(int32_t n, int32_t i, int32_t p, float q, float s2,
                                     const std::array<float, 3>& hkl, const Reciprocal_Metric& metric, float& F2,
                                     bool derivs);
  Pref_Orient_Fn Pref_Orient = nullptr;
  Pref_Orient_ED_Fn Pref_Orient_ED = nullptr;  // PREF_ORIENT_ED, for energy-dispersive patterns
  Pref_Orient_ED_Fn Pref_Orient_TOF = nullptr;  // PREF_ORIENT_TOF, for time-of-flight patterns
};
inline PROFILE_SERVICES_Type PROFILE_SERVICES;

// The packed reflection word: phase p (1-8 positive words, 9-16 negative),
// wavelength component c and the indices h, k, l.
void Decode_IREFS(int32_t w, int32_t& p, int32_t& c, int32_t& h, int32_t& k, int32_t& l);
// The arguments the reflection routines pass to the rigid-body structure
// factor of reflection k of pattern n (for Rigid_Body_Reflections_Ahead);
// false when k is not a reflection of a rigid-body phase taking part.
struct Rigid_Reflection_Arguments;
bool Rigid_Body_Arguments(int32_t k, int32_t n, Rigid_Reflection_Arguments& a);

// Printed names of the calculation modes 0 .. 18 (15 characters each).
std::string Calc_Mode_Name(int32_t mode);

struct PROFILE_LOOP_STATE_Type {
  // Class of each phase in the calculation-mode rule (names as the modes:
  // 1 neutrons, 2 neutrons+magnetic, 3 neutrons+microstructure, 4 rigid
  // body, 5 X-rays, 6 X-rays+microstructure, 7 X-ray rigid body).
  rt::FixedArray<int32_t, Phase_Dim> PHASE_CALC_CLASS;
  // First and last reflection of the point being computed, per pattern
  // (decoded from KR by the point loop; read by the point routines).
  rt::FixedArray<int32_t, Pattern_Dim> POINT_FIRST_REFLECTION;
  rt::FixedArray<int32_t, Pattern_Dim> POINT_LAST_REFLECTION;
  // Points not skipped, and points with reflections (the cycle resets them).
  rt::FixedArray<int32_t, Pattern_Dim> POINTS_COUNTED;
  rt::FixedArray<int32_t, Pattern_Dim> POINTS_WITH_REFLECTIONS;
  // The background of the pattern follows a model that the cycle recomputes
  // (polynomial, Debye-like, Fourier, Chebyshev or interpolated points; set
  // by the cycle driver): the point routines add the derivatives of its
  // terms, and points that no reflection reaches take part as well.
  rt::FixedArray<bool, Pattern_Dim> BKG_MODEL;
  // Some pattern reported a negative Gaussian or Lorentzian width since the
  // cycle driver last cleared it (it warns once more at its end).
  bool NEGATIVE_WIDTH_SEEN = false;
  // The parallel loops of the cycle size their thread teams to the
  // processors the machine has free (rt::Free_Processors), and a cycle's team to
  // the work of its point loops (Team_For_Work): on a busy machine a thread
  // that gets no processor holds the whole team back at the end of the
  // region, and on a small job threads without work only wait, spinning,
  // and take processors from those with work. Off: the team takes every
  // thread it may (tests that must run on several threads).
  bool TEAM_FOLLOWS_LOAD = true;
  // The team size a cycle chose once for all its loops (Cycle_Team); 0 when
  // no cycle holds one.
  int32_t CYCLE_TEAM = 0;
  // The team a cycle sized without the work of a cycle before it (the first,
  // whose reflections were not yet placed) may grow to, once its point loop
  // knows its work (Grow_Cycle_Team); 0 when it may not grow.
  int32_t CYCLE_TEAM_LIMIT = 0;
  // The work of the chunked point loops (as Point_Loop counts it) since the
  // last cycle chose its team: the next cycle's team is sized to it.
  double POINT_WORK = 0.0;
  // Interpolated-background cursor of each point routine family: last
  // point number and current interval (0: general, 1: pseudo-Voigt mode,
  // 2: TCH mode, 3: energy dispersive, 4: time of flight).
  rt::FixedArray<int32_t, rt::Dim<0, 4>, Pattern_Dim> BKG_LAST_POINT;
  rt::FixedArray<int32_t, rt::Dim<0, 4>, Pattern_Dim> BKG_INTERVAL;
  // Coefficients of the additional background profiles as they were last
  // added into BK (a background the cycle does not recompute takes only
  // their change).
  rt::FixedArray<float, rt::Dim<1, 10>, Pattern_Dim> BKG_PROFILE_ADDED;
  // The spline background of each pattern as last computed: the first point
  // on the spline (earlier points hold the first height), the knots, and per
  // height k the second derivatives of the spline through height k alone at
  // every knot (knot-major: y2[(k - 1) * knots + j - 1]). The spline is
  // linear in its heights, so these give the derivatives of the heights.
  struct Spline_Basis {
    int32_t first = 1, heights = 0;
    std::vector<float> x, y2;
  };
  std::vector<Spline_Basis> SPLINE_BASIS = std::vector<Spline_Basis>(Max_Patterns + 1);

  void reset() { *this = PROFILE_LOOP_STATE_Type{}; }
};
inline PROFILE_LOOP_STATE_Type& PROFILE_LOOP_STATE = *new PROFILE_LOOP_STATE_Type();

// A thread of a team for every this much work of the point loop (points
// times contributing reflections times parameters, plus points times the
// matrix triangle; about a fifth of a millisecond).
constexpr double Point_Work_Per_Thread = rt::Operations_Per_Thread;
// The point loop's work of a point of a pattern with npar refined
// parameters, beside that of its reflections: the matrix triangle.
constexpr double Point_Matrix_Work(int32_t npar) {
  return 0.5 * static_cast<double>(npar) * static_cast<double>(npar + 1) + 20.0;
}
// The threads that point-loop work justifies: one for every
// Point_Work_Per_Thread begun, at least one and at most `asked`.
int32_t Team_For_Work(double work, int32_t asked);
// The team of an engine region of `work` in the point loop's units, over
// `pieces`: rt::Region_Team with Point_Work_Per_Thread a thread (within a
// cycle one thread or the cycle's team). With TEAM_FOLLOWS_LOAD off, every
// thread OpenMP would use, at most `pieces` (tests that must run on several
// threads).
int32_t Region_Team(double work, int64_t pieces);
// The point-loop work the cycle about to start is sized to: that of the
// last cycle (PROFILE_LOOP_STATE.POINT_WORK) when there was one, else that
// of the matrix triangle alone over the points of every pattern large enough
// to be chunked (a first cycle, whose reflections are not yet placed; less
// than the work it will do).
double Cycle_Point_Work();

// While it lives, OpenMP teams take rt::Free_Processors_Now threads when
// PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD is set (see there); the loops over the
// points of a pattern outside the point loop use it too. Inside a cycle
// that holds its team (Cycle_Team) they keep the cycle's size.
class Load_Following_Team {
 public:
  Load_Following_Team() : old_(omp_get_max_threads()) {
    if (PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD && PROFILE_LOOP_STATE.CYCLE_TEAM == 0 && old_ > 1)
      omp_set_num_threads(rt::Free_Processors_Now(old_));
  }
  ~Load_Following_Team() { omp_set_num_threads(old_); }
  Load_Following_Team(const Load_Following_Team&) = delete;
  Load_Following_Team& operator=(const Load_Following_Team&) = delete;

 private:
  const int old_;
};

// While it lives, every loop of the cycle takes one team size, chosen once
// as it starts (when TEAM_FOLLOWS_LOAD is set the smaller of
// Free_Processors_Now and the threads the cycle's work justifies, else every
// thread OpenMP would use): on a busy machine teams sized loop by loop
// would change size within the cycle, and a team smaller than the last one
// makes the OpenMP runtime end the threads left over and start them again
// at the next loop. A cycle with no work of a cycle before it to go by (the
// first) is sized to its matrix work alone, and its team grows to the work
// its point loops count (Grow_Cycle_Team): the first cycle of a
// small job otherwise ran its point loop on two threads where the cycles
// after it took five. Within a cycle that already holds a team it changes
// nothing.
class Cycle_Team {
 public:
  Cycle_Team() : old_(omp_get_max_threads()), holds_(PROFILE_LOOP_STATE.CYCLE_TEAM == 0) {
    if (!holds_) return;
    auto& st = PROFILE_LOOP_STATE;
    const bool follows = st.TEAM_FOLLOWS_LOAD && old_ > 1;
    const int32_t free = follows ? rt::Free_Processors_Now(old_) : old_;
    const int32_t size = follows ? std::min(free, Team_For_Work(Cycle_Point_Work(), old_)) : old_;
    // Sized to the matrix alone: the point loop may take more threads.
    st.CYCLE_TEAM_LIMIT = follows && st.POINT_WORK <= 0.0 ? free : 0;
    st.POINT_WORK = 0.0;
    omp_set_num_threads(size);
    st.CYCLE_TEAM = size;
    rt::Hold_Team(size);
  }
  ~Cycle_Team() {
    if (!holds_) return;
    PROFILE_LOOP_STATE.CYCLE_TEAM = 0;
    PROFILE_LOOP_STATE.CYCLE_TEAM_LIMIT = 0;
    rt::Hold_Team(0);
    omp_set_num_threads(old_);
  }
  Cycle_Team(const Cycle_Team&) = delete;
  Cycle_Team& operator=(const Cycle_Team&) = delete;

 private:
  const int old_;
  const bool holds_;
};

// In a cycle whose team may still grow (CYCLE_TEAM_LIMIT), the team for the
// point-loop work counted so far in the cycle (POINT_WORK), when that is
// more threads than the team has: the rest of the cycle takes it. A team
// only grows within a cycle (a smaller one would make the OpenMP runtime end
// the threads left over).
void Grow_Cycle_Team();

// Calculation mode of pattern n (the listing writer's rule, with Opt = 1):
// sets PHASE_CALC_CLASS of the phases contributing to n and returns the mode
// (0, 1, 5, 10, 11 or 15). The caller stores it in CALC_MODE(n).
int32_t Calc_Mode_Of_Pattern(int32_t n);

// Reflection routines: reflection k of pattern n; the flags are set to -1 on
// a negative Gaussian or Lorentzian width and never reset.
void REFL_PARAMS_CW(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);
void REFL_PARAMS_CW_PV(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);
void REFL_PARAMS_CW_TCH(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);

// Point routines: point i of pattern n at abscissa x = TXV(i, n); i is left
// unchanged. They read the point's reflection range from PROFILE_LOOP_STATE.
void PROF_POINTS_CW(int32_t& i, int32_t n, float x);
void PROF_POINTS_CW_PV(int32_t& i, int32_t n, float x);
void PROF_POINTS_CW_TCH(int32_t& i, int32_t n, float x);

// Energy-dispersive patterns: position E = Zero + StE1/d + StE2/d^2 (keV),
// H_G^2 = U E0^2 + V E0 + W with E0 = StE1/d.
void REFL_PARAMS_ED(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);
void PROF_POINTS_ED(int32_t& i, int32_t n, float x);
void PROFILE_DRIVER_ED(int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);

// Time-of-flight patterns (microseconds): peak position, rise and decay
// constants and widths by the phase's kind Npr 7 (pseudo-Voigt), 9
// (back-to-back exponentials), 10 (two-channel conversion) or 13
// (Ikeda-Carpenter); HALFG holds the Gaussian variance sigma^2.
void REFL_PARAMS_TOF(int32_t k, int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);
void PROF_POINTS_TOF(int32_t& i, int32_t n, float x);
void PROFILE_DRIVER_TOF(int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);
// Partials of the TCH combination from sigma^2, HL and H: dH/dHg, dH/dHL,
// deta/dsigma^2, deta/dHL, deta/dH (Hg = 2.35482 sigma).
void TCH_DERIVS(float sigma2, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dsigma2,
                float& deta_dhl, float& deta_dh);
// The pattern constants of a time-of-flight pattern (refined plus
// instrumental; the Dtt values as EFFECTIVE_DTT holds them) and a phase's
// width or shape term of a slot (refined plus instrumental).
struct Tof_Constants {
  float zero = 0, dtt1 = 0, dtt2 = 0, dtt_1overd = 0, zerot = 0, dtt1t = 0, dtt2t = 0, xcross = 0, width = 0,
        s_bank = 0;
};
Tof_Constants Tof_Constants_Of(int32_t n);
// Slot 38 is both alphQ of a time-of-flight phase and Shift1: a shift model
// that reads Shift1 (along a direction, ModS +-1; tabulated coefficients,
// ModS 2) owns it, and the rise constant then takes alphQ from the
// resolution file alone. No shift model reads slot 39 (betaQ) or 40.
bool Shift_Model_Reads_Shift1(int32_t mods);
float Tof_Term(int32_t p, int32_t slot, int32_t n);

// Reduced PROFILE_VALUE of the pseudo-Voigt mode (kinds 5, 7, 12; any other
// kind stops the run).
float PV_PROFILE_VALUE(int32_t n, int32_t npr, float x);

// The point loop of one constant-wavelength pattern with the pair that its
// CALC_MODE selects.
//
// A pattern large enough to pay for a thread team (at least two chunks of
// Point_Chunk_Points points, and enough points times reflections times
// parameters) is run in chunks of Point_Chunk_Size(NPTS) points, in
// parallel (time of flight: on one thread), each chunk summing its own
// normal matrix and vector, added to RJAC and VX in chunk order: the sums
// are the same, bit for bit, with any number of threads. The reflections are
// computed in order on the calling thread, as many at once as the overlap
// ring (MaxOVERL + 1 slots) holds. The point routines keep their scratch per
// thread.
constexpr int32_t Point_Chunk_Points = 128;
// Points per chunk of a pattern of npts points: Point_Chunk_Points, doubled
// (up to 1024) while the pattern still makes 256 chunks of the doubled
// size. A very large pattern takes fewer, larger chunks: fewer chunk sums to
// clear, fill and add up, and still chunks enough for every thread. The
// size depends on the pattern alone.
constexpr int32_t Point_Chunk_Size(int32_t npts) {
  int32_t size = Point_Chunk_Points;
  while (size < 1024 && npts / (2 * size) >= 256) size *= 2;
  return size;
}
void PROFILE_DRIVER_CW(int32_t n, int32_t& gauss_flag, int32_t& lorentz_flag);

// A watch on the rows of the normal equations: when set, every point that
// the point routines add to the normal matrix and vector is shown to it
// (pattern n, point i, the point's derivatives over the npar refined
// parameters and its weight: the point adds weight * d_j * d_l to element
// (j, l)), from whichever thread computes the point, before it is added.
// Benchmarks copy out the derivative block through it; a run leaves it
// null, which costs one test per point.
using Normal_Row_Watch = void (*)(int32_t n, int32_t i, const float* derivatives, float weight, int32_t npar);
inline Normal_Row_Watch NORMAL_ROW_WATCH = nullptr;

// The cycle's pattern loop: for every pattern with a non-zero flag that does
// not hold integrated intensities, " Calculation for pattern:" to the
// message unit, the loop of its abscissa kind and the negative-width
// warnings. A NaN or infinity in the pattern's sums is left to the cycle's
// divergence tests.
void CALCULATE_PATTERN_PROFILES();

}  // namespace brovenix
