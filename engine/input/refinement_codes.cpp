// Decoding, automatic numbering, encoding and scans of the refinement code
// words of the five code groups (BROVENIX_CODES).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

int32_t problem_patterns() { return std::clamp(RUN_ARRAYS.NPATT, 0, Max_Patterns); }
int32_t problem_phases() { return std::clamp(RUN_ARRAYS.Nph, 0, Max_Phases); }

// Atoms of phase p (clamped so that the atom list is never left) and the
// number of atoms of the phases before it.
int32_t atoms_before(int32_t p) {
  int32_t n = 0;
  for (int32_t q = 1; q < p; ++q) n += std::max(0, PHASE_SETTINGS.Nat(q));
  return std::min(n, Max_Atoms);
}
int32_t atoms_of(int32_t p) { return std::clamp(PHASE_SETTINGS.Nat(p), 0, Max_Atoms - atoms_before(p)); }
int32_t vectors_of(int32_t p) { return std::clamp(PHASE_SETTINGS.Nvk(p), 0, 24); }
// The magnetic-domain set of a phase and its domain count (0 when none).
int32_t domain_set_of(int32_t p) {
  const int32_t s = PHASE_SETTINGS.Mag_Domain_Set(p);
  return (s >= 1 && s <= 3) ? s : 0;
}
int32_t domains_of_set(int32_t s) { return s == 0 ? 0 : std::clamp(PHASE_SETTINGS.MD_N_Domains(s), 0, 24); }
bool atoms_decoded(int32_t p) {
  const int32_t j = std::abs(PHASE_SETTINGS.Jbt(p));
  return j != 2 && j != 3;
}

// One code slot: its value, code word (the multiplier while decoded), its
// parameter number (an integer, or a real in the magnetic-domain group) and,
// where the store keeps one, a copy of the multiplier.
struct Slot {
  float* value;
  float* code;
  int32_t* inum = nullptr;
  float* fnum = nullptr;
  float* mult = nullptr;

  int32_t number() const {
    if (inum) return *inum;
    const float f = *fnum;
    return (std::isfinite(f) && f == std::trunc(f) && std::fabs(f) < 2.0e9f) ? static_cast<int32_t>(f) : -1;
  }
  void set_number(int32_t n) const {
    if (inum) *inum = n;
    else *fnum = static_cast<float>(n);
  }
  void set_multiplier(float m) const {
    *code = m;
    if (mult) *mult = m;
  }
};

Slot atom_slot(int32_t atom, int32_t s) {
  ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  return {&A.ATOM_PAR(atom, s), &A.ATOM_CODE(atom, s), &A.ATOM_NUM(atom, s), nullptr, &A.ATOM_PAR_MULT(atom, s)};
}
Slot phase_slot(int32_t p, int32_t s, int32_t j) {
  PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  return {&P.PHASE_PAR(p, s, j), &P.PHASE_CODE(p, s, j), &P.PHASE_PAR_NUM(p, s, j), nullptr,
          &P.PHASE_PAR_MULT(p, s, j)};
}
Slot pattern_slot(int32_t s, int32_t j) {
  PATTERN_SETTINGS_Type& P = PATTERN_SETTINGS;
  return {&P.PATTERN_PARAMS(s, j), &P.PATTERN_CODES(s, j), &P.PATTERN_PAR_NUM(s, j)};
}
Slot vector_slot(int32_t i, int32_t k, int32_t p) {
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  return {&P.PVK(i, k, p), &P.PVK_CODE(i, k, p), &P.PVK_PARNUM(i, k, p)};
}
Slot domain_slot(int32_t d, int32_t set, bool second) {
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  if (second) return {&P.Pop_Chir_MagD(d, set), &P.Pop_Chir_MagD_Code(d, set), nullptr, &P.Pop_Chir_MagD_ParNum(d, set)};
  return {&P.Pop_MagD(d, set), &P.Pop_MagD_Code(d, set), nullptr, &P.Pop_MagD_ParNum(d, set)};
}

// Every decoded slot in the order of the automatic numbering: the pattern
// parameters, then phase by phase its phase parameters, propagation-vector
// components, magnetic-domain populations and (|Jbt| not 2 or 3) atom slots.
// A domain set shared by two phases is visited once.
template <class F>
void for_each_decoded_slot(F&& f) {
  const int32_t npatt = problem_patterns(), nph = problem_phases();
  for (int32_t j = 1; j <= npatt; ++j)
    for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) f(pattern_slot(s, j));
  bool set_seen[4] = {false, false, false, false};
  for (int32_t p = 1; p <= nph; ++p) {
    for (int32_t j = 1; j <= npatt; ++j)
      for (int32_t s = 1; s <= Max_Phase_Slots; ++s) f(phase_slot(p, s, j));
    for (int32_t k = 1; k <= vectors_of(p); ++k)
      for (int32_t i = 1; i <= 3; ++i) f(vector_slot(i, k, p));
    const int32_t set = domain_set_of(p);
    if (set != 0 && !set_seen[set]) {
      set_seen[set] = true;
      for (int32_t d = 1; d <= domains_of_set(set); ++d) {
        f(domain_slot(d, set, false));
        f(domain_slot(d, set, true));
      }
    }
    if (!atoms_decoded(p)) continue;
    const int32_t first = atoms_before(p) + 1, last = atoms_before(p) + atoms_of(p);
    for (int32_t a = first; a <= last; ++a)
      for (int32_t s = 1; s <= Max_Atom_Slots; ++s) f(atom_slot(a, s));
  }
}

// VALX(n) when n lies inside the allocated array, else nullptr.
float* valx(int32_t n) {
  rt::Array<float>& v = REFINED_PARAMETER_ARRAYS.VALX;
  if (!v.allocated() || n < v.lbound(1) || n > v.ubound(1)) return nullptr;
  return &v(n);
}

void report_bad_code(float code) {
  zorl::Line_Reader_State_Type& L = zorl::Line_Reader_State;
  L.status = 100;
  L.message_count = 2;
  L.message_lines(1) = rt::fit(rt::write_string("(A,F12.2)", "                        Error in a code: ", code),
                               zorl::Line_Reader_State_Type::message_length);
  L.message_lines(2) = rt::fit(rt::write_string("(A,I4)", "    The maximum number of parameters is: ",
                                                RUN_ARRAYS.MaxPARAM),
                               zorl::Line_Reader_State_Type::message_length);
}

bool Positive_Zero(float x) { return std::bit_cast<uint32_t>(x) == 0u; }

// Decodes one slot: false on a bad code (the slot left as it was). The first
// slot with a positive multiplier gives its parameter the starting value,
// unless VALX already holds one.
bool decode_slot(const Slot& slot, bool clear, int32_t& highest) {
  // A slot without a code whose number and multiplier are zero already is
  // left as it is: the decode would write the same zeros, into the pages of
  // some thousands of slots that a job never uses.
  if (Positive_Zero(*slot.code) && (slot.inum ? *slot.inum == 0 : Positive_Zero(*slot.fnum)) &&
      (slot.mult == nullptr || Positive_Zero(*slot.mult))) {
    highest = std::max(highest, 0);
    return true;
  }
  if (clear) *slot.code = 0.0f;
  int32_t n = 0;
  float m = 0.0f;
  if (!Split_Code_Word(*slot.code, RUN_ARRAYS.MaxPARAM, n, m)) {
    report_bad_code(*slot.code);
    return false;
  }
  highest = std::max(highest, n);
  slot.set_number(n);
  slot.set_multiplier(m);
  if (float* v = valx(n); v && std::fabs(*v) <= 1.0e-6f && m > 0.0f) *v = *slot.value;
  return true;
}

void encode_slot(const Slot& slot, bool aut) {
  const int32_t n = slot.number();
  *slot.code = Join_Code_Word(std::max(n, 0), *slot.code, aut);
}

constexpr float Degrees_To_Radians = zorl::Radians_Per_Degree_F;

// The u.v = 0 constraint of a Hel = 1 phase on one atom: the imaginary part
// of the Fourier coefficient is made perpendicular to the real part. Where no
// value of the tied component can satisfy it (a zero denominator, a polar
// angle of 0 or 180 degrees, an arc cosine argument outside -1..1 is brought
// to its limit) the value is left as it is; the component is fixed either way.
void apply_hel_constraint(int32_t p, int32_t atom) {
  ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  const BROVENIX_CODES_Type& C = BROVENIX_CODES;
  const int32_t jbt = PHASE_SETTINGS.Jbt(p);
  if (jbt == 1 && A.ATOM_NUM(atom, 8) != 0) {
    const float r1 = A.ATOM_PAR(atom, 6), r2 = A.ATOM_PAR(atom, 7), r3 = A.ATOM_PAR(atom, 8);
    const float i1 = A.ATOM_PAR(atom, 9), i2 = A.ATOM_PAR(atom, 10);
    const float den = r3 + r1 * C.Cos_Beta + r2 * C.Cos_Alpha;
    const float num = r1 * i1 + r2 * i2 + (r1 * i2 + r2 * i1) * C.Cos_Gamma + r3 * (i1 * C.Cos_Beta + i2 * C.Cos_Alpha);
    const float i3 = -num / den;
    if (std::fabs(den) > 1.0e-6f && std::isfinite(i3)) A.ATOM_PAR(atom, 11) = i3;
    atom_slot(atom, 11).set_multiplier(0.0f);
    A.ATOM_NUM(atom, 11) = 0;
  } else if (jbt == -1 && A.ATOM_NUM(atom, 7) != 0) {
    const float phi_r = A.ATOM_PAR(atom, 7), theta_r = A.ATOM_PAR(atom, 8), theta_i = A.ATOM_PAR(atom, 11);
    if (std::fabs(theta_r - theta_i) > 90.0f) {
      A.ATOM_PAR(atom, 11) = theta_r + 90.0f;
      A.ATOM_PAR(atom, 10) = phi_r;
    } else {
      const double tr = theta_r * Degrees_To_Radians, ti = theta_i * Degrees_To_Radians;
      const double sr = std::sin(tr), si = std::sin(ti);
      if (std::fabs(sr) > 1.0e-6 && std::fabs(si) > 1.0e-6) {
        const double x = std::clamp(-(std::cos(tr) / sr) * (std::cos(ti) / si), -1.0, 1.0);
        A.ATOM_PAR(atom, 10) = phi_r + static_cast<float>(std::acos(x)) / Degrees_To_Radians;
      }
    }
    atom_slot(atom, 10).set_multiplier(0.0f);
    A.ATOM_NUM(atom, 10) = 0;
  }
}

// Step 4 of the decode pass for one phase; false after a bad code.
bool decode_phase_atoms(int32_t p, int32_t nat, int32_t before, int32_t& highest, bool clear) {
  if (!atoms_decoded(p)) return true;
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  nat = std::clamp(nat, 0, Max_Atoms - std::clamp(before, 0, Max_Atoms));
  if (P.Hel(p) == 1) {
    // The cosines come from the phase's cell: slots 9 to 11 of the phase
    // parameters hold metric coefficients once the phase cell is built.
    const zorl::RealVec3& ang = P.PHASE_CELL(p).Angles;
    BROVENIX_CODES.Cos_Alpha = std::cos(ang(1) * Degrees_To_Radians);
    BROVENIX_CODES.Cos_Beta = std::cos(ang(2) * Degrees_To_Radians);
    BROVENIX_CODES.Cos_Gamma = std::cos(ang(3) * Degrees_To_Radians);
  }
  int32_t level = 0;
  const int32_t jbt = P.Jbt(p);
  // Slots 9 to 11 hold imaginary moment components (level 2), except in a
  // rigid-body phase of either sign, where they are a group atom's internal
  // coordinates: level 2 there would keep the end of cycle from moving the
  // group's refined values (slots 9 to 15).
  const bool rigid = std::abs(jbt) == 4;
  for (int32_t a = before + 1; a <= before + nat; ++a) {
    const int32_t nt = ATOM_ARRAYS.N_t(a);
    if (nt == 2 || nt == 3) level = std::max(level, 1);
    if (nt == 4 || nt == 5) level = std::max(level, 3);
    for (int32_t s = 1; s <= Max_Atom_Slots; ++s) {
      if (!decode_slot(atom_slot(a, s), clear, highest)) {
        P.PHASE_ANISO_LEVEL(p) = level;
        return false;
      }
      if (s >= 9 && s <= 11 && std::fabs(ATOM_ARRAYS.ATOM_PAR(a, s)) >= 1.0e-9f && !rigid)
        level = std::max(level, 2);
    }
    if (P.Hel(p) == 1) apply_hel_constraint(p, a);
  }
  if (rigid) level = std::max(level, 1);
  P.PHASE_ANISO_LEVEL(p) = level;
  return true;
}

void set_phase_excluded() {
  const int32_t npatt = problem_patterns();
  for (int32_t p = 1; p <= problem_phases(); ++p) {
    bool used = false;
    for (int32_t m = 1; m <= npatt && !used; ++m)
      used = static_cast<int64_t>(PHASE_PATTERN_PARAMETERS.Phase_Contribution(p, m)) + PATTERN_SETTINGS.Pattern_Flag(m) == 2;
    PHASE_SETTINGS.PHASE_EXCLUDED(p) = !used;
  }
}

// Steps 3 to 7 of the decode pass; false when a bad code outside the atoms
// ended it.
bool decode_pass(int32_t& highest) {
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  const int32_t npatt = problem_patterns(), nph = problem_phases();
  bool set_done[4] = {false, false, false, false};
  for (int32_t p = 1; p <= nph; ++p) {
    const bool excluded = P.PHASE_EXCLUDED(p);
    decode_phase_atoms(p, atoms_of(p), atoms_before(p), highest, excluded);
    for (int32_t k = 1; k <= vectors_of(p); ++k)
      for (int32_t i = 1; i <= 3; ++i)
        if (!decode_slot(vector_slot(i, k, p), excluded, highest)) return false;
    const int32_t set = domain_set_of(p), n = domains_of_set(set);
    if (n >= 1 && !set_done[set]) {
      // Decoded once per set: a second pass over multipliers would lose the numbers.
      set_done[set] = true;
      const bool two = P.MD_Chirality(set);
      if (two) {
        P.Pop_Chir_MagD_Code(n, set) = 0.0f;
      } else {
        for (int32_t d = 1; d <= n; ++d) P.Pop_Chir_MagD_Code(d, set) = 0.0f;
        P.Pop_MagD_Code(n, set) = 0.0f;
      }
      for (int32_t d = 1; d <= n; ++d) {
        if (!decode_slot(domain_slot(d, set, false), false, highest)) return false;
        if (two && !decode_slot(domain_slot(d, set, true), false, highest)) return false;
      }
    }
  }
  for (int32_t j = 1; j <= npatt; ++j) {
    const bool excluded = PATTERN_SETTINGS.Pattern_Flag(j) == 0;
    for (int32_t p = 1; p <= nph; ++p)
      for (int32_t s = 1; s <= Max_Phase_Slots; ++s)
        if (!decode_slot(phase_slot(p, s, j), excluded, highest)) return false;
    for (int32_t s = 1; s <= Max_Pattern_Slots; ++s)
      if (!decode_slot(pattern_slot(s, j), excluded, highest)) return false;
  }
  return true;
}

// Automatic numbering: free numbers 1..H that no slot uses are handed to the
// slots with a multiplier but no number, new numbers above H follow, and the
// remaining gaps are closed from the top. A number beyond MaxPARAM is refused
// with the bad-code message (VALX has no room for it).
void number_automatic_codes(int32_t H) {
  H = std::max(H, 0);
  std::vector<int64_t> count(static_cast<size_t>(H) + 1, 0);
  for_each_decoded_slot([&](const Slot& s) {
    const int32_t n = s.number();
    if (n >= 1 && n <= H) ++count[static_cast<size_t>(n)];
  });
  std::vector<int32_t> free_list;
  int32_t used = 0;
  for (int32_t o = 1; o <= H; ++o) {
    if (count[static_cast<size_t>(o)] == 0) free_list.push_back(o);
    else ++used;
  }
  size_t pos = 0;
  int32_t assigned = 0, t = H;
  bool refused = false;
  for_each_decoded_slot([&](const Slot& s) {
    float m = *s.code;
    if (refused || !(std::fabs(m) > 0.001f) || s.number() != 0) return;
    if (std::fabs(m) > 1.001f) m = std::copysign(std::fabs(m) - 1.0f, m);
    int32_t n;
    if (pos < free_list.size()) {
      n = free_list[pos++];
    } else if (t >= RUN_ARRAYS.MaxPARAM) {
      report_bad_code(Join_Code_Word(t + 1, m, true));
      refused = true;
      return;
    } else {
      n = ++t;
    }
    s.set_multiplier(m);
    s.set_number(n);
    if (n <= H) ++count[static_cast<size_t>(n)];
    if (float* v = valx(n)) *v = *s.value;
    ++assigned;
  });
  if (pos >= free_list.size()) {
    RUN_ARRAYS.N_Refined = t;
    return;
  }
  RUN_ARRAYS.N_Refined = used + assigned;
  const int32_t passes = H - used - assigned;
  for (int32_t k = 0; k < passes && pos < free_list.size(); ++k) {
    const int32_t w = H - k;
    if (count[static_cast<size_t>(w)] == 0) continue;  // no slot carries w: nothing moves
    const int32_t to = free_list[pos++];
    for_each_decoded_slot([&](const Slot& s) {
      if (s.number() != w) return;
      s.set_number(to);
      if (float* v = valx(to); v && *s.code > 0.0f) *v = *s.value;
    });
    count[static_cast<size_t>(to)] += count[static_cast<size_t>(w)];
    count[static_cast<size_t>(w)] = 0;
  }
}

// A parameter whose every slot has a negative multiplier takes no starting
// value from the decode pass (only a positive multiplier gives one), while
// the automatic numbering gives the slot it numbers its value whatever the
// sign. Once the rewrite has written that number out, the rerun would start
// such a parameter from 0 in VALX, which the restraints and the listing read.
// Its first slot gives it its value instead, as the automatic numbering
// does, so a run and its rerun start from the same VALX.
void value_parameters_of_negative_slots() {
  rt::Array<float>& v = REFINED_PARAMETER_ARRAYS.VALX;
  if (!v.allocated() || v.ubound(1) < 1) return;
  const size_t top = static_cast<size_t>(v.ubound(1));
  std::vector<char> positive(top + 1, 0), negative(top + 1, 0);
  std::vector<float> first(top + 1, 0.0f);
  for_each_decoded_slot([&](const Slot& s) {
    const int32_t n = s.number();
    if (n < 1 || static_cast<size_t>(n) > top) return;
    const size_t k = static_cast<size_t>(n);
    if (*s.code > 0.0f) positive[k] = 1;
    else if (*s.code < 0.0f && !negative[k]) negative[k] = 1, first[k] = *s.value;
  });
  for (size_t k = 1; k <= top; ++k) {
    float& x = v(static_cast<int32_t>(k));
    if (negative[k] && !positive[k] && std::fabs(x) <= 1.0e-6f) x = first[k];
  }
}

}  // namespace

bool Split_Code_Word(float code, int32_t max_param, int32_t& number, float& multiplier) {
  if (!std::isfinite(code)) return false;
  const float q = std::fabs(code) / 10.0f;
  if (static_cast<double>(q) >= static_cast<double>(max_param) + 1.0) return false;
  const int32_t n = static_cast<int32_t>(q);
  const float m = std::fabs(code) - static_cast<float>(static_cast<int64_t>(n) * 10);
  number = n;
  multiplier = code < 0.0f ? -m : m;
  return true;
}

float Join_Code_Word(int32_t number, float multiplier, bool aut) {
  if (number == 0) return aut ? multiplier : 0.0f;
  const float c = static_cast<float>(static_cast<int64_t>(number) * 10) + std::fabs(multiplier);
  return multiplier < 0.0f ? -c : c;
}

int32_t Code_Word_Number(float code) {
  if (!std::isfinite(code)) return -1;
  const float q = std::fabs(code) / 10.0f;
  if (q >= 2147483647.0f) return -1;
  return static_cast<int32_t>(q);
}

void DECODE_CODES(int32_t& highest) {
  highest = 0;
  set_phase_excluded();
  decode_pass(highest);
}

void DECODE_ATOM_CODES(int32_t phase, int32_t nat, int32_t before, int32_t& highest, bool clear) {
  if (phase < 1 || phase > Max_Phases) return;
  decode_phase_atoms(phase, nat, before, highest, clear);
}

namespace {

// The amplitude list of each mode phase gives the structure factors the
// parameter numbers and multipliers of its amplitudes (further parameters
// 97 + k of pattern 1) once the codes are decoded.
void mirror_mode_amplitudes() {
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& Q = PHASE_PATTERN_PARAMETERS;
  for (int32_t p = 1; p <= problem_phases(); ++p) {
    if (std::abs(P.Jbt(p)) != 6) continue;
    for (int32_t k = 1; k <= std::clamp(P.Furth(p), 0, Max_Phase_Slots - 97); ++k) {
      P.Mode_Amplitude(k, p) = Q.PHASE_PAR(p, 97 + k, 1);
      P.Mode_Amplitude_Code(k, p) = Q.PHASE_PAR_NUM(p, 97 + k, 1);
      P.Mode_Amplitude_Mult(k, p) = Q.PHASE_PAR_MULT(p, 97 + k, 1);
    }
  }
}

}  // namespace

void MOD_CODES() {
  PATTERN_SETTINGS_Type& S = PATTERN_SETTINGS;
  const bool reset_mark = !S.Aut_Flag && RUN_ARRAYS.N_Refined == 0;
  int32_t flags = 0;
  const int32_t npatt = problem_patterns();
  for (int32_t m = 1; m <= npatt; ++m) flags += S.Pattern_Flag(m);
  if (flags < npatt) S.Aut_Flag = true;
  set_phase_excluded();
  int32_t highest = 0;
  decode_pass(highest);
  BROVENIX_CODES.Codes_Decoded = true;
  if (zorl::Line_Reader_State.status != 0) return;
  if (S.Aut_Flag) number_automatic_codes(highest);
  value_parameters_of_negative_slots();
  mirror_mode_amplitudes();
  BROVENIX_CODES.HIGHEST_CODE_NUMBER = highest;
  if (reset_mark) {
    RUN_ARRAYS.N_Refined = 0;
    S.Aut_Flag = false;
  }
}

void MODIFY_CODES(int32_t highest) { number_automatic_codes(highest); }

void RESTORE_CODES() {
  const bool aut = PATTERN_SETTINGS.Aut_Flag;
  for_each_decoded_slot([aut](const Slot& s) { encode_slot(s, aut); });
  BROVENIX_CODES.Codes_Decoded = false;
}

void FLAG_UNREFINED_PHASES() {
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  for (int32_t p = 1; p <= problem_phases(); ++p) {
    bool refined = false;
    const int32_t first = atoms_before(p) + 1, last = atoms_before(p) + atoms_of(p);
    for (int32_t a = first; a <= last && !refined; ++a)
      for (int32_t s = 1; s <= Max_Atom_Slots && !refined; ++s) refined = ATOM_ARRAYS.ATOM_NUM(a, s) != 0;
    const int32_t jbt = std::abs(P.Jbt(p)), furth = std::min(P.Furth(p), Max_Phase_Slots - 97);
    if (!refined && (jbt == 4 || jbt == 6))
      for (int32_t s = 98; s <= 97 + furth && !refined; ++s) refined = PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(p, s, 1) != 0;
    if (!refined) P.NO_DERIV_PHASE(p) = true;
  }
}

int32_t GET_CODE_MAX(int32_t& highest) {
  highest = 0;
  auto raise = [&highest](float c) { highest = std::max(highest, Code_Word_Number(c)); };
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  const int32_t npatt = problem_patterns(), nph = problem_phases();
  for (int32_t p = 1; p <= nph; ++p) {
    const int32_t first = atoms_before(p) + 1, last = atoms_before(p) + atoms_of(p);
    for (int32_t a = first; a <= last; ++a)
      for (int32_t s = 1; s <= Max_Atom_Slots; ++s) raise(ATOM_ARRAYS.ATOM_CODE(a, s));
    for (int32_t k = 1; k <= vectors_of(p); ++k)
      for (int32_t i = 1; i <= 3; ++i) raise(P.PVK_CODE(i, k, p));
    const int32_t set = domain_set_of(p);
    for (int32_t d = 1; d <= domains_of_set(set); ++d) {
      raise(P.Pop_MagD_Code(d, set));
      raise(P.Pop_Chir_MagD_Code(d, set));
    }
  }
  for (int32_t j = 1; j <= npatt; ++j) {
    for (int32_t p = 1; p <= nph; ++p)
      for (int32_t s = 1; s <= Max_Phase_Slots; ++s) raise(PHASE_PATTERN_PARAMETERS.PHASE_CODE(p, s, j));
    for (int32_t s = 1; s <= Max_Pattern_Slots; ++s) raise(PATTERN_SETTINGS.PATTERN_CODES(s, j));
  }
  return highest;
}

}  // namespace brovenix
