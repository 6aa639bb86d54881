// The annealing parameter map: places of a parameter in a phase and the
// operations of the search on them.
#include "engine/annealing/annealing_parameters.h"

#include <algorithm>
#include <cmath>

#include "engine/annealing/configuration_files.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "runtime/random.h"

namespace brovenix {

namespace {

// Gathers the slots of a phase that carry parameter numbers and lets the search read, set, shift,
// store and restore them as tied groups. SA_Places does the scan, and its pointers lead straight
// into the run's arrays, so a write through them changes the structure at once. The IANA array
// serves as scratch marks that tell the first place of a number from later ones.
// SHIFT_SA_PARAMETER skips the scan and works on the list left by BUILD_SA_OCCURRENCES, which must
// run first.
int32_t Domain_Set_Of(int32_t phase) {
  const int32_t set = PHASE_SETTINGS.Mag_Domain_Set(phase);
  return set >= 1 && set <= 3 ? set : 0;
}

int32_t Domain_Count(int32_t set) { return set ? std::clamp(PHASE_SETTINGS.MD_N_Domains(set), 0, 24) : 0; }

// A parameter number that indexes the work arrays by number.
bool Indexed(int32_t q) {
  // The upper bound of IANA stands for the whole set of work arrays; while it is unallocated no
  // number passes, so callers skip the place instead of indexing.
  const auto& R = REFINED_PARAMETER_ARRAYS;
  return q >= 1 && R.IANA.allocated() && q <= R.IANA.ubound(1);
}

// The run's parameter count: the highest annealing parameter number.
int32_t Parameter_Count() {
  const auto& R = REFINED_PARAMETER_ARRAYS;
  return std::min<int32_t>(RUN_ARRAYS.N_Refined, R.IANA.allocated() ? R.IANA.ubound(1) : 0);
}

// Each user clears the marks before its scan, because marks left by an earlier operation would
// make first places look like repeats.
void Clear_Marks() {
  auto& R = REFINED_PARAMETER_ARRAYS;
  if (R.IANA.allocated()) R.IANA.fill(0);
}

bool Annealed(int32_t q) { return Indexed(q) && REFINED_PARAMETER_ARRAYS.NUMPAR(q) != 0; }

}  // namespace

// With 3 domains, d = 2 gives Pop_MagD(2) and d = 5 gives Pop_Chir_MagD(2); 0 or 7 gives null.
float* SA_Domain_Population(int32_t phase, int32_t d) {
  const int32_t set = Domain_Set_Of(phase), c = Domain_Count(set);
  if (d < 1 || d > 2 * c) return nullptr;
  auto& ps = PHASE_SETTINGS;
  return d <= c ? &ps.Pop_MagD(d, set) : &ps.Pop_Chir_MagD(d - c, set);
}

float* SA_Dependent_Population(int32_t phase) {
  const int32_t set = Domain_Set_Of(phase), c = Domain_Count(set);
  if (c == 0) return nullptr;
  return PHASE_SETTINGS.MD_Chirality(set) ? &PHASE_SETTINGS.Pop_Chir_MagD(c, set) : &PHASE_SETTINGS.Pop_MagD(c, set);
}

// The scan order decides which place of a shared number counts as the first, and the first is the
// one that takes a value directly, so reordering the loops changes results.
std::vector<SA_Place> SA_Places(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, bool with_domains) {
  std::vector<SA_Place> places;
  auto& at = ATOM_ARRAYS;
  for (int32_t a = a0 + 1; a <= a0 + nat; ++a)
    for (int32_t s = 1; s <= Max_Atom_Slots; ++s)
      if (at.ATOM_NUM(a, s) != 0) places.push_back({&at.ATOM_PAR(a, s), at.ATOM_NUM(a, s), at.ATOM_PAR_MULT(a, s), SA_Kind::Atom});
  auto& pp = PHASE_PATTERN_PARAMETERS;
  for (int32_t s = 1; s <= Max_Phase_Slots; ++s)
    if (pp.PHASE_PAR_NUM(phase, s, pattern) != 0)
      places.push_back({&pp.PHASE_PAR(phase, s, pattern), pp.PHASE_PAR_NUM(phase, s, pattern),
                        pp.PHASE_PAR_MULT(phase, s, pattern), SA_Kind::Phase});
  if (!with_domains) return places;
  const int32_t set = Domain_Set_Of(phase);
  auto& ps = PHASE_SETTINGS;
  for (int32_t d = 1; d <= Domain_Count(set); ++d) {
    // once decoded, the code fields hold the multipliers
    if (const auto q = static_cast<int32_t>(ps.Pop_MagD_ParNum(d, set)); q != 0)
      places.push_back({&ps.Pop_MagD(d, set), q, ps.Pop_MagD_Code(d, set), SA_Kind::Domain});
    if (const auto q = static_cast<int32_t>(ps.Pop_Chir_MagD_ParNum(d, set)); q != 0)
      places.push_back({&ps.Pop_Chir_MagD(d, set), q, ps.Pop_Chir_MagD_Code(d, set), SA_Kind::Domain});
  }
  return places;
}

void GET_SA_VALUES(int32_t pattern, int32_t phase, int32_t a0, int32_t nat) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  Clear_Marks();
  for (const SA_Place& p : SA_Places(pattern, phase, a0, nat)) {
    if (!Indexed(p.number) || R.IANA(p.number) != 0) continue;
    R.IANA(p.number) = 1;
    R.DVX(p.number) = *p.value;
  }
}

// The first place takes y itself and its multiplier is ignored; later places move by their
// multiplier times the shift. With y = 0.25, a first place at 0.20 and a second at 0.80 with
// multiplier -1, the shift is 0.05 and the second ends at 0.75.
void SET_SA_PARAMETER(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, int32_t q, float y) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  Clear_Marks();
  if (!Indexed(q)) return;
  for (const SA_Place& p : SA_Places(pattern, phase, a0, nat)) {
    if (p.number != q) continue;
    if (R.IANA(q) == 0) {
      R.DERIV(q) = *p.value;
      R.SHF(q) = y - *p.value;
      R.IANA(q) = 1;
      *p.value = y;
    } else {
      *p.value += p.mult * R.SHF(q);
    }
  }
}

// The entries keep raw pointers into the arrays, so the list has to be built again for another
// phase or after a reallocation.
void BUILD_SA_OCCURRENCES(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, int32_t n) {
  auto& list = SA_OCCURRENCES.list;
  list.assign(static_cast<size_t>(std::max(n, 0)), SA_Occurrence{});
  const std::vector<SA_Place> places = SA_Places(pattern, phase, a0, nat);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t q = REFINED_PARAMETER_ARRAYS.ILI(i);
    SA_Occurrence& o = list[static_cast<size_t>(i - 1)];
    // the places of the first kind that carries q, in scan order
    for (SA_Kind kind : {SA_Kind::Atom, SA_Kind::Phase, SA_Kind::Domain}) {
      for (const SA_Place& p : places)
        if (p.kind == kind && p.number == q && q != 0) o.places.push_back(p);
      if (o.places.empty()) continue;
      o.kind = kind;
      if (kind == SA_Kind::Domain) o.dependent = SA_Dependent_Population(phase);
      break;
    }
  }
}

void SHIFT_SA_PARAMETER(int32_t i, float& d, bool& halved) {
  halved = false;
  const auto& list = SA_OCCURRENCES.list;
  if (i < 1 || i > static_cast<int32_t>(list.size())) return;
  const SA_Occurrence& o = list[static_cast<size_t>(i - 1)];
  if (o.kind == SA_Kind::Atom || o.kind == SA_Kind::Phase) {
    for (const SA_Place& p : o.places) *p.value += p.mult * d;
    return;
  }
  if (o.kind != SA_Kind::Domain || o.dependent == nullptr) return;
  const SA_Place& P = o.places.front();
  float& D = *o.dependent;
  // halving stops at 0: a dependent population already outside [0, 1]
  // leaves both populations as they are
  while (d != 0.0f && (D - P.mult * d < 0.0f || D - P.mult * d > 1.0f)) {
    // With D at 0.25, multiplier 1 and d = 1, the tries 1 and 0.5 would take D below 0, and 0.25
    // leaves it at exactly 0.
    d *= 0.5f;
    halved = true;
    // Cutting tiny shifts to zero ends the loop when no fraction fits.
    if (std::fabs(d) < 1.0e-30f) d = 0.0f;
  }
  // What one population gains the other loses, so their sum stays the same.
  D -= P.mult * d;
  *P.value += P.mult * d;
}

void STORE_SA_SOLUTION(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, int32_t k, float cost) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  auto& rf = SEARCH_SOLUTIONS.RF2_SOL;
  const int32_t nsolu = std::clamp(PATTERN_SETTINGS.Nsolu, 1, Max_Stored_Solutions);
  if (k < 1 || k > nsolu) return;
  Clear_Marks();
  const int32_t npar = std::min<int32_t>(Parameter_Count(), R.SOLUC.allocated() ? R.SOLUC.ubound(1) : 0);
  // Runs from the last rank down so that each column is copied before it is overwritten; with 3
  // ranks and k = 2, rank 2 moves to 3 and the old third is dropped.
  for (int32_t j = nsolu; j >= k + 1; --j) {
    rf(j) = rf(j - 1);
    for (int32_t q = 1; q <= npar; ++q) R.SOLUC(q, j) = R.SOLUC(q, j - 1);
  }
  rf(k) = cost;
  for (const SA_Place& p : SA_Places(pattern, phase, a0, nat)) {
    // Only the first place is stored; APPLY_SA_BEST moves the others by their multipliers.
    if (!Annealed(p.number) || R.IANA(p.number) != 0 || p.number > npar) continue;
    R.IANA(p.number) = 1;
    R.SOLUC(p.number, k) = *p.value;
  }
}

void APPLY_SA_BEST(int32_t pattern, int32_t phase, int32_t a0, int32_t nat) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  Clear_Marks();
  const int32_t npar = R.SOLUC.allocated() ? R.SOLUC.ubound(1) : 0;
  for (const SA_Place& p : SA_Places(pattern, phase, a0, nat)) {
    const int32_t q = p.number;
    if (!Annealed(q) || q > npar) continue;
    if (R.IANA(q) == 0) {
      R.SHF(q) = R.SOLUC(q, 1) - *p.value;
      *p.value = R.SOLUC(q, 1);
      R.IANA(q) = 1;
    } else {
      *p.value += p.mult * R.SHF(q);
    }
  }
}

void RANDOMIZE_SA_PHASE(int32_t pattern, int32_t phase, int32_t a0, int32_t nat) {
  auto& R = REFINED_PARAMETER_ARRAYS;
  Clear_Marks();
  // Domain populations are left out, so they keep their values.
  for (const SA_Place& p : SA_Places(pattern, phase, a0, nat, false)) {
    const int32_t q = p.number;
    if (!Annealed(q)) continue;
    if (R.IANA(q) == 0) {
      // One draw per parameter, linear between its limits: 0.4 drawn between 0 and 0.5 gives 0.2.
      const float y = R.VLIM1(q) + rt::random_uniform() * (R.VLIM2(q) - R.VLIM1(q));
      R.SHF(q) = y - *p.value;
      *p.value = y;
      R.IANA(q) = 1;
    } else {
      *p.value += p.mult * R.SHF(q);
    }
  }
}

}  // namespace brovenix
