// The engine's normalised peak shapes: PROFILE_VALUE for every profile kind
// (Npr 0 to 14), the Pearson VII constants, the numerical shape of kind 8 read
// from "global.shp", the tripled pseudo-Voigt derivatives, the asymmetry
// terms and the one-line pseudo-Voigt helpers. The gamma-ratio tables of the
// Pearson VII normalisation live in pearson7_gamma_table.cpp.
//
// Module data: PROFILE_STATE (the current peak, filled by the caller before
// each call), SHAPE_ETA, SHAPE_ETA_R and PEARSON7_CONSTS per (pattern, phase),
// and NUM_PROFILE (one table per run). The peak being evaluated (PROFILE_STATE
// and the three shape tables) is kept per thread: the point loop of a large
// pattern evaluates its points on several threads, each filling the current
// peak just before it uses it. NUM_PROFILE is read-only while points run.
// Single precision throughout.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

struct PROFILE_STATE_Type {
  int32_t PHASE_NO = 0;
  bool ASYM_ON = false;
  int32_t ASYM_MODE = 0;
  float DELTA = 0;
  float FWHM = 0;
  float FWHM_R = 0;
  float DLNP_DX = 0;  // output: -(1/P) dP/dx, x = (DELTA/FWHM)^2
  float TRIPLE_W1 = 0;
  float TRIPLE_W2 = 0;
  float TRIPLE_OFFSET = 0;
  float SL_CUR = 0, DL_CUR = 0;
  float POS_POINT = 0;
  float POS_PEAK = 0;
  float DP_DPOS = 0, DP_DFWHM = 0, DP_DETA = 0, DP_DSL = 0, DP_DDL = 0;
  float TOF_ALPHA = 0, TOF_BETA = 0;
  float TOF_FWHM = 0;
  float TOF_ETA = 0;
  float TOF_KAPPA = 0;
  float TOF_DSPACING = 0;

  void reset() { *this = PROFILE_STATE_Type{}; }
};
inline thread_local PROFILE_STATE_Type PROFILE_STATE;

// The seven constants of a Pearson VII peak, F = 2^(1/m).
struct PEARSON7_CONSTS_Type {
  float P7_ROOT = 0;  // sqrt(F - 1)
  float P7_KLN = 0;   // ln2 F / (2 (F - 1))
  float P7_DXM = 0;   // 4 ln2 F / m
  float P7_KXM = 0;   // 4 m (F - 1)
  float P7_DLNC = 0;  // d(ln P7_NORM)/dm
  float P7_KX4 = 0;   // 4 (F - 1)
  float P7_NORM = 0;  // 2 sqrt(F - 1) Gamma(m) / (sqrt(pi) Gamma(m - 1/2))
};

// Capacities of the numerical shape of kind 8.
constexpr int32_t Num_Profile_Max_Points = 150;
constexpr int32_t Num_Profile_Max_Positions = 25;

struct NUM_PROFILE_Type {
  int32_t NPTS = 0;  // abscissae
  int32_t NPOS = 0;  // peak positions
  rt::FArray<float, Num_Profile_Max_Positions> T{};  // peak positions
  rt::FArray<float, Num_Profile_Max_Points> U{};     // abscissae in units of the FWHM
  rt::FArray<float, Num_Profile_Max_Points, Num_Profile_Max_Positions> V{};   // shape values
  rt::FArray<float, Num_Profile_Max_Points, Num_Profile_Max_Positions> V2{};  // second values, unused

  void reset() { *this = NUM_PROFILE_Type{}; }
};

// The shape of the peak being evaluated, per (pattern, phase), one copy per
// thread (some 45 kB each): the point routines write it just before they
// read it.
struct PEAK_SHAPE_SCRATCH_Type {
  rt::FixedArray<float, Pattern_Dim, Phase_Dim> SHAPE_ETA;
  rt::FixedArray<float, Pattern_Dim, Phase_Dim> SHAPE_ETA_R;
  rt::FixedArray<PEARSON7_CONSTS_Type, Pattern_Dim, Phase_Dim> PEARSON7_CONSTS;

  void reset() {
    SHAPE_ETA.fill(0.0f);
    SHAPE_ETA_R.fill(0.0f);
    PEARSON7_CONSTS.fill(PEARSON7_CONSTS_Type{});
  }
};
namespace detail_profiles {
// A thread's copy is taken from the heap at its first use, not held in the
// thread's own storage: the system clears a thread's storage, in the thread
// that starts it, for every thread the parallel run time starts, whether or
// not the thread ever evaluates a peak. A thread that ends hands its copy to
// the next new thread; a copy is cleared when a thread takes it.
inline thread_local PEAK_SHAPE_SCRATCH_Type* Scratch_Of_Thread = nullptr;
PEAK_SHAPE_SCRATCH_Type& New_Scratch_Of_Thread();
}  // namespace detail_profiles

// The calling thread's peak shape scratch (zero until written).
[[gnu::always_inline]] inline PEAK_SHAPE_SCRATCH_Type& Peak_Shape_Scratch() {
  PEAK_SHAPE_SCRATCH_Type* s = detail_profiles::Scratch_Of_Thread;
  if (s == nullptr) [[unlikely]] return detail_profiles::New_Scratch_Of_Thread();
  return *s;
}

// SHAPE_ETA(n, p), SHAPE_ETA_R(n, p) and PEARSON7_CONSTS(n, p) of the calling
// thread.
struct Shape_Eta_Access {
  float& operator()(int32_t n, int32_t p) const { return Peak_Shape_Scratch().SHAPE_ETA(n, p); }
};
struct Shape_Eta_R_Access {
  float& operator()(int32_t n, int32_t p) const { return Peak_Shape_Scratch().SHAPE_ETA_R(n, p); }
};
struct Pearson7_Consts_Access {
  PEARSON7_CONSTS_Type& operator()(int32_t n, int32_t p) const { return Peak_Shape_Scratch().PEARSON7_CONSTS(n, p); }
};
inline constexpr Shape_Eta_Access SHAPE_ETA{};
inline constexpr Shape_Eta_R_Access SHAPE_ETA_R{};
inline constexpr Pearson7_Consts_Access PEARSON7_CONSTS{};

// On the heap: the numerical table alone takes some 30 kB.
inline NUM_PROFILE_Type& NUM_PROFILE = *new NUM_PROFILE_Type();

// Profile state, shape data (of the calling thread) and numerical table back
// to zero.
void Reset_Profile_Shapes();

// Gamma(mu)/Gamma(mu - 1/2) and its derivative at mu = 0.60 + 0.02 (i - 1),
// i = 1 .. 52 (stored 0-based).
constexpr int32_t Pearson7_Table_Size = 52;
extern const std::array<float, Pearson7_Table_Size> PEARSON7_GAMMA_RATIO;
extern const std::array<float, Pearson7_Table_Size> PEARSON7_GAMMA_RATIO_DERIV;

// Normalised value of the peak of the current reflection at the current
// point, for profile kind npr of pattern n; x = (DELTA/FWHM)^2. Sets DLNP_DX
// (and DP_DPOS .. DP_DDL for kinds 7 and 12). An unknown kind stops the run.
float PROFILE_VALUE(int32_t n, int32_t npr, float x, float peak_position);

// Fills PEARSON7_CONSTS(n, PHASE_NO) from m = SHAPE_ETA(n, PHASE_NO); m below
// 0.6 writes a listing line and stops the run.
void PEARSON7_NORM(int32_t n);

// One derivative of the kind-4 shape W (not divided by H): selector 1 eta,
// 2 TRIPLE_W1, 3 TRIPLE_W2, 4 TRIPLE_OFFSET; any other leaves out unchanged.
void TRIPLE_PV_DERIVS(int32_t n, int32_t selector, float& out);

// Fa = 2z exp(-z^2) and Fb = Fa (4z^2 - 3).
void GAUSS_DERIV_TERMS(float z, float& fa, float& fb);

// Pseudo-Voigt of unit FWHM (callers divide by H) and its derivatives.
float PV_VALUE(float eta, float x);
// PV_VALUE(eta, x) at many x of one peak: (1 - eta) 2 sqrt(ln2/pi) and
// eta 2/pi taken once, then the same operations as PV_VALUE at every x, so
// the same values, without a call and the cache test of each.
// Far in the tails (4 ln2 x above 87) the Gaussian factor is below 2^-125:
// with |(1 - eta) 2 sqrt(ln2/pi)| at most 1 its term is then less than half
// a unit in the last place of a Lorentzian term of at least 2^-90 in size,
// so the sum is that term, given without the slow paths of expf near its
// underflow and of arithmetic on subnormal numbers.
class Pseudo_Voigt_Of {
 public:
  explicit Pseudo_Voigt_Of(float eta)
      : gauss_((1.0f - eta) * Gauss_Norm), lorentz_(eta * Lorentz_Norm), small_gauss_(std::fabs(gauss_) <= 1.0f) {}
  float operator()(float x) const {
    const float a = -Four_Ln2 * x, l = lorentz_ / (1.0f + 4.0f * x);
    if (a < -87.0f && small_gauss_ && std::fabs(l) >= 0x1p-90f) return l;
    return gauss_ * (a < -104.0f ? 0.0f : std::exp(a)) + l;
  }
  // 2 sqrt(ln2/pi), 2/pi and 4 ln2.
  static constexpr float Gauss_Norm = 0.93943727f, Lorentz_Norm = 0.63661975f, Four_Ln2 = 2.7725887f;

 private:
  float gauss_, lorentz_;
  bool small_gauss_;
};
float PV_DVALUE_DX(float eta, float x);  // -d PV_VALUE / dx
float PV_DVALUE_DETA(float x);
// Pseudo-Voigt of unit peak height and its derivative with respect to eta.
float PV_PEAK_VALUE(float eta, float x);
float PV_PEAK_DVALUE_DETA(float x);

// Reads the numerical profile from the file open on unit (24 for the job
// file of action 20) into NUM_PROFILE: a title line, one record NPTS, NPOS,
// T(1..NPOS), then NPTS records U(i), V(i,1), V2(i,1), ... . A count above its
// table, a count below 1, or a short or unreadable file stops the run with a
// message naming the fault; nothing is stored past the tables.
void READ_NUM_PROFILE(int32_t unit);

// The listing writer's step for a run whose pattern uses profile kind 8:
// opens the numerical profile through the job files (unit 24: "<code>.shp",
// else "global.shp"), reads it into NUM_PROFILE, closes it, and writes
// " => Numerical profile provided by user in file GLOBAL.SHP" to the listing
// when it is open. A file that cannot be opened stops the run with the
// job-file message.
void LOAD_NUM_PROFILE();

}  // namespace brovenix
