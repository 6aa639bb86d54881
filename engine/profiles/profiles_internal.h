// Helpers shared by the routines of this folder: the direction factors of the
// size and shift models and the per-parameter factors of the point routines.
#pragma once

#include <cstdint>

#include <array>
#include <vector>

#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/overlap_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/store_registry.h"

namespace brovenix::detail_profiles {

// cos phi between the reciprocal vector (h, k, l) and the direction s (its
// squared reciprocal length ss) under the reciprocal metric g; 0 for a
// direction or vector of no length.
float Direction_Cosine(float h, float k, float l, float q, const Reciprocal_Metric& g, float s1, float s2, float s3,
                       float ss);

// Conditions examined for a condition model: |model| less the empty ones of
// the list (none when below 1), never more than the list holds (conditions
// that were never read are not examined).
int32_t Conditions_Examined(int32_t model, int32_t empty, int32_t capacity);

// The factor of the uniaxial models: |cos phi| for a positive model, sin phi
// for a negative one, phi between (h, k, l) and the direction (s1, s2, s3).
float Uniaxial_Factor(int32_t model, float h, float k, float l, float q, const Reciprocal_Metric& g, float s1,
                      float s2, float s3, float ss);

// Scratch of the point routines, one per thread. While a pattern's point
// loop runs a chunk of points (on this thread or another), chunked is set:
// the point routines then take the point's reflection range and the
// interpolated-background cursor from here, and put the point's derivatives
// and its normal-equation terms here instead of DERIV, RJAC and VX. Outside a
// chunk they use the stores, as a caller of a single point routine expects.
struct Point_Work {
  bool chunked = false;
  int32_t npar = 0;
  int32_t first = 0, last = 0;             // reflection range of the point
  int32_t bkg_last = 0, bkg_interval = 0;  // interpolated-background cursor
  // The chunk's sums: the upper triangle of its normal matrix packed by
  // columns (element (j, l), j <= l, at l(l-1)/2 + j - 1) and its
  // right-hand side (parameter i at i - 1, with room up to Padded(npar)).
  float* matrix = nullptr;
  float* vector = nullptr;
  // The matrix's columns that the chunk has written, bit l % 64 of word
  // l / 64 for column l: a column not marked holds nothing of this chunk
  // (its floats are not even cleared) and adds nothing to RJAC.
  uint64_t* columns = nullptr;
  // Points of the chunk whose matrix terms wait to be added together (a
  // rank-k update, Point_Block points at a time): their weighted
  // derivatives and derivatives (point b, parameter i at b * npar + i - 1)
  // and the rows that have a derivative in any of them. The point being
  // computed puts its derivatives straight into the next free place.
  // block_mask: per parameter, bit b set when point b of the block has a
  // derivative for it (not zero).
  // block_stride: the floats of a point there, npar rounded up to whole
  // vectors (Vector_Floats); the elements past npar stay zero, so the
  // point's passes over its derivatives need no loop tails.
  static constexpr int32_t Point_Block = 8;
  static constexpr int32_t Vector_Floats = 8;
  static constexpr int32_t Padded(int32_t npar) { return (npar + Vector_Floats - 1) / Vector_Floats * Vector_Floats; }
  int32_t block_stride = 0;
  std::vector<float> block_g, block_d;
  std::vector<uint32_t> block_mask;
  int32_t block_points = 0;
  // block_lost: some point of the block has a derivative whose weighted
  // value is zero (a zero or vanishing weight), so a row with a derivative
  // may still have no weighted one.
  bool block_lost = false;
  // Flush_Point_Block's work: the rows with a derivative, the compact block.
  std::vector<int32_t> block_rows;
  std::vector<float> block_compact;
  // The elements of the chunk's matrix over the rows of the last block
  // (live_rows, 0-based parameters), held compact while block after block
  // has the same rows (a stretch of points under the same peaks and between
  // the same background points): column p of the upper triangle over those
  // rows at p * live_stride, its elements 0 to p. They are put back into
  // `matrix` when a block has other rows and when the chunk ends; until then
  // `matrix` holds older values of those elements.
  std::vector<int32_t> live_rows;
  std::vector<float> live;
  size_t live_stride = 0;
  std::vector<float> factors;   // relative-derivative factors, 1-based
  std::vector<float> weighted;  // weighted derivatives of the point, parameter i at i - 1
};
[[gnu::always_inline]] inline Point_Work& This_Thread_Point_Work() {
  static thread_local Point_Work w;
  return w;
}

// DERIV of the point being computed, 1-based: the thread's own inside a
// chunk, else the store. Only for a run with refined parameters.
struct Point_Deriv_View {
  float* d;
  float& operator()(int32_t i) const { return d[i - 1]; }
};
[[gnu::always_inline]] inline Point_Deriv_View Point_Deriv() {
  Point_Work& w = This_Thread_Point_Work();
  return {w.chunked ? w.block_d.data() + static_cast<size_t>(w.block_points) * static_cast<size_t>(w.block_stride)
                    : &REFINED_PARAMETER_ARRAYS.DERIV(1)};
}

// Relative-derivative factor of every refined parameter of the current point,
// 1-based by parameter number, each set to 1 (a parameter that acts on the
// peak's intensity alone). Kept between calls (one per thread) so the
// per-point loop does not allocate once it has grown to the cycle's parameter
// count.
inline std::vector<float>& Factor_Work(int32_t npar) {
  std::vector<float>& f = This_Thread_Point_Work().factors;
  if (static_cast<int32_t>(f.size()) < npar + 1) f.resize(static_cast<size_t>(npar) + 1);
  float* __restrict v = f.data() + 1;
#pragma omp simd
  for (int32_t i = 0; i < npar; ++i) v[i] = 1.0f;
  return f;
}

// The refined-parameter numbers of every phase slot of one pattern, one
// contiguous row per phase. The pattern's point loop loads them once (they do
// not change within it): the point routines look up some forty slots per
// reflection at every point, and in the stored table each slot of a phase
// lies on its own cache line.
//
// With the rows, each phase's skip list: entry s (0 .. Max_Phase_Slots + 1)
// is the first slot from s on whose number is a refined parameter (1 ..
// npar), Max_Phase_Slots + 1 when there is none. A run refines a few dozen
// of the phase's 1800 slots: a range of slots is walked through its refined
// ones alone.
struct Phase_Code_Rows {
  int32_t n = 0;  // the pattern loaded; 0 when no point loop holds the rows
  int32_t filling = 0;  // the pattern whose rows are being filled (0: none)
  bool slots_filled = false;  // every slot of the rows of `filling` is in
  int32_t phases = 0;
  int32_t npar = 0;  // the refined parameters the skip lists were made for
  std::vector<int32_t> codes;
  std::vector<int32_t> next;
  static constexpr size_t Next_Length = Max_Phase_Slots + 2;
  // The row of phase p (slot s at s - 1), or null when it is not loaded.
  const int32_t* row(int32_t p, int32_t pattern) const {
    return n > 0 && n == pattern && p >= 1 && p <= phases ? codes.data() + static_cast<size_t>(p - 1) * Max_Phase_Slots
                                                          : nullptr;
  }
  // The skip list of phase p, or null.
  const int32_t* next_row(int32_t p, int32_t pattern, int32_t refined) const {
    return row(p, pattern) && refined == npar ? next.data() + static_cast<size_t>(p - 1) * Next_Length : nullptr;
  }
};
Phase_Code_Rows& Phase_Codes();
// Slots first..last of every phase's row of the pattern being filled (none
// when no rows are being filled). Calls for ranges that do not overlap may
// run on different threads at once.
void Fill_Phase_Code_Slots(int32_t first, int32_t last);

// Holds the rows of pattern n for the lifetime of the object. They are
// read in two steps: the slots (Fill_Phase_Code_Slots, which a team may
// share out; 1800 slots of a phase lie on as many cache lines of the stored
// table), then load(), which reads whatever slots are not yet in and makes
// the skip lists. Until load() the rows are not loaded and the point
// routines read the stored table.
class Phase_Codes_Held {
 public:
  explicit Phase_Codes_Held(int32_t n);
  void load();
  ~Phase_Codes_Held();
  Phase_Codes_Held(const Phase_Codes_Held&) = delete;
  Phase_Codes_Held& operator=(const Phase_Codes_Held&) = delete;
};

// Sets the factor of the parameters refined through the given phase slots
// (T float). The general point routine also runs its slot assignments once
// per reflection with T an integer: each parameter then receives the number
// of the factor class it takes at every point of that reflection.
template <class T>
struct Basic_Factor_Setter {
  std::vector<T>& f;
  int32_t npar, p, n;
  const int32_t* row = Phase_Codes().row(p, n);
  const int32_t* next = Phase_Codes().next_row(p, n, npar);
  int32_t phase_code(int32_t s) const { return row ? row[s - 1] : PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(p, s, n); }
  void slots(int32_t lo, int32_t hi, T value) const {
    if (next && lo >= 1 && hi <= Max_Phase_Slots) {
      for (int32_t s = next[lo]; s <= hi; s = next[s + 1]) f[static_cast<size_t>(row[s - 1])] = value;
      return;
    }
    for (int32_t s = lo; s <= hi; ++s) code(phase_code(s), value);
  }
  void slot(int32_t s, T value) const { slots(s, s, value); }
  void code(int32_t c, T value) const {
    if (c >= 1 && c <= npar) f[static_cast<size_t>(c)] = value;
  }
  void pattern_positions(T value) const {
    for (int32_t s : {pattern_slot::Zero, pattern_slot::SyCos, pattern_slot::SySin, pattern_slot::Lambda})
      code(PATTERN_SETTINGS.PATTERN_PAR_NUM(s, n), value);
    slots(profile_slot::Zero_ph, profile_slot::SySin_ph, value);
    if (PHASE_SETTINGS.ModS(p) != 0) slots(profile_slot::Shift1, profile_slot::Shift3, value);
  }
  // The five corrections of a special reflection from its first slot.
  void special(int32_t first, T width, T lorentz, T position) const {
    if (first <= 0) return;
    slot(first, width);
    slot(first + 1, lorentz);
    slot(first + 2, position);
    slot(first + 3, width);
    slot(first + 4, lorentz);
  }
  // Axial divergence and the asymmetry terms, for a point whose asymmetry
  // is on; norm is the profile value P the shape derivatives are divided by
  // (the factor of A enters through its own terms).
  void asymmetry(float norm, float fa, float fb, float a) const {
    const PROFILE_STATE_Type& s = PROFILE_STATE;
    asymmetry_slots(s.ASYM_ON, s.DP_DSL / norm, s.DP_DDL / norm, fa / a, fb / a);
  }
  void asymmetry_slots(bool on, T sl, T dl, T asy_a, T asy_b) const {
    if (!on) return;
    slot(profile_slot::S_L, sl);
    slot(profile_slot::D_L, dl);
    slot(profile_slot::Asy1, asy_a);
    slot(profile_slot::Asy3, asy_a);
    slot(profile_slot::Asy2, asy_b);
    slot(profile_slot::Asy4, asy_b);
  }
};
using Factor_Setter = Basic_Factor_Setter<float>;

// The factors of a point's derivatives as the values of a few classes: at
// a point, each refined parameter's factor is the value of one class, and
// which class it takes depends on the reflection alone. Class 0 is the
// factor 1 (a parameter acting on the intensity alone), class 1 the factor
// 0. The point routines make, once per reflection, the plan of the
// parameters with a stored derivative and their class, by running the slot
// assignments with class numbers (T int32_t) in place of values (T float).
constexpr int32_t Factor_Class_Count = 16;
template <class T>
using Factor_Classes = std::array<T, Factor_Class_Count>;

// The classes of the TCH distributor (profile kind 7).
enum Tch_Class : int32_t {
  Tch_One,
  Tch_Zero,
  Tch_Gauss,     // I/2: the Gaussian width terms
  Tch_Strain,    // the strain terms
  Tch_X,         // J tan(theta)
  Tch_Lorentz,   // J: Y, the size terms, the Lorentzian corrections of a special reflection
  Tch_Metric,    // the cell terms
  Tch_Position,  // the position terms
  Tch_LorStr,
  Tch_SL,        // the axial divergence and asymmetry terms
  Tch_DL,
  Tch_Asy_A,
  Tch_Asy_B,
  Tch_Class_Count
};
static_assert(Tch_Class_Count <= Factor_Class_Count);

// The classes of the TCH distributor's parameters, through set. Later
// assignments win, as they do for a parameter refined through several slots.
template <class T>
void Tch_Factor_Slots(const Basic_Factor_Setter<T>& set, const Factor_Classes<T>& c, int32_t special_slot,
                      bool no_size_model, bool asym_on) {
  namespace ps = profile_slot;
  set.slots(ps::U, ps::W, c[Tch_Gauss]);
  set.slots(ps::Strain1, ps::Strain15, c[Tch_Strain]);
  set.slot(ps::X, c[Tch_X]);
  set.slots(ps::U_Lam2, ps::W_Lam2, c[Tch_Gauss]);
  set.slot(ps::GauSiz, c[Tch_Gauss]);
  set.slot(ps::Y, c[Tch_Lorentz]);
  if (!no_size_model) set.slots(ps::Size1, ps::Size9, c[Tch_Lorentz]);
  set.slots(ps::Cell_A, ps::Cell_F, c[Tch_Metric]);
  set.slots(ps::Shift_Model1, ps::Shift_Model21, c[Tch_Position]);
  set.slot(ps::LorStr, c[Tch_LorStr]);
  set.pattern_positions(c[Tch_Position]);
  set.special(special_slot, c[Tch_Gauss], c[Tch_Lorentz], c[Tch_Position]);
  set.asymmetry_slots(asym_on, c[Tch_SL], c[Tch_DL], c[Tch_Asy_A], c[Tch_Asy_B]);
}

// The class values of the TCH distributor at the point (PROFILE_STATE as
// TCH_DERIV_TO_PARAMS reads it); false when the peak P*A is too small for
// any derivative (nothing is then added).
bool Tch_Class_Values(int32_t n, int32_t reflection, int32_t slot, float p, float fa, float fb, float a,
                      Factor_Classes<float>& c);
// Adds the TCH distributor's derivatives of the point from its class values
// through the full factor row.
void Add_Tch_Derivatives(int32_t n, int32_t slot, int32_t special_slot, bool no_size_model,
                         const Factor_Classes<float>& c, float v);

// Relative slopes of the asymmetry factor A = 1 - z(Delta/H) of the current
// point (PROFILE_STATE's phase, FWHM, DELTA and ASYM_ON; a the factor):
// (dA/dpos)/A and (dA/dH)/A. z is the sum of the Asy terms over tan(theta)
// and tan(2theta) of overlap slot `slot`; a clipped A (z >= 1) is a constant.
struct Asymmetry_Slopes {
  float position = 0.0f, width = 0.0f;
};
Asymmetry_Slopes Asymmetry_Relative_Slopes(int32_t n, int32_t slot, float a);

// The stored derivatives of each ring slot as one contiguous row per slot
// (slot s, parameter i at s * npar + i - 1), copied by the point loop
// from DERSTO right after each reflection is computed: DERSTO keeps a slot's
// parameters MaxOVERL + 1 floats apart, and the point routines read a slot's
// whole row for every reflection at every point. rows is null outside a
// point loop (DERSTO is read itself). Read-only while points run.
struct Slot_Derivative_Rows {
  const float* rows = nullptr;
  int32_t npar = 0;
};
inline Slot_Derivative_Rows& Loop_Slot_Rows() {
  static Slot_Derivative_Rows r;
  return r;
}

inline void Add_Point_Derivatives(const std::vector<float>& f, int32_t npar, int32_t slot, float v) {
  const Point_Deriv_View deriv = Point_Deriv();
  const Slot_Derivative_Rows& r = Loop_Slot_Rows();
  if (r.rows != nullptr && r.npar == npar) {
    const float* __restrict row = r.rows + static_cast<size_t>(slot) * static_cast<size_t>(npar);
    const float* __restrict fac = f.data() + 1;
    float* __restrict d = &deriv(1);
#pragma omp simd
    for (int32_t i = 0; i < npar; ++i) d[i] += row[i] * v * fac[i];
    return;
  }
  const auto& dersto = OVERLAP_ARRAYS.DERSTO;
  for (int32_t i = 1; i <= npar; ++i) deriv(i) += dersto(slot, i) * v * f[static_cast<size_t>(i)];
}

}  // namespace brovenix::detail_profiles
