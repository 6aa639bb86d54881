// The names of the refined parameters (PARAM_NAME into NAMPAR) and the
// catalogue of the names of every refinable slot (ALL_PARAM_NAMES).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/input/brovenix_codes.h"
#include "engine/input/parameter_names.h"
#include "engine/input/parameter_names_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

using names::atoms_before;
using names::atoms_of;
using names::problem_patterns;
using names::problem_phases;

int32_t vectors_of(int32_t p) { return std::clamp(PHASE_SETTINGS.Nvk(p), 0, 24); }

// Parameter number of a code slot: the stored number while the codes are
// decoded, else the integer part of |code| / 10 (-1 for a code that is not a number).
int32_t slot_number(float code, int32_t stored) {
  return BROVENIX_CODES.Codes_Decoded ? stored : Code_Word_Number(code);
}
int32_t real_slot_number(float code, float stored) {
  if (!BROVENIX_CODES.Codes_Decoded) return Code_Word_Number(code);
  return (std::isfinite(stored) && std::fabs(stored) < 2.0e9f) ? static_cast<int32_t>(stored) : -1;
}

// The name a Ztherm pattern slot takes for a pattern whose Npr is not 10.
void rename_ztherm(std::string& name, int32_t pattern) {
  if (PATTERN_SETTINGS.Npr(pattern) == 10 || name.compare(0, 6, "Ztherm") != 0) return;
  name = rt::fit("Dtt_1overD" + name.substr(6), Param_Name_Length);
}

}  // namespace

void PARAM_NAME(int32_t n) {
  rt::Array<std::string>& nampar = REFINED_PARAMETER_ARRAYS.NAMPAR;
  if (n < 1 || !nampar.allocated()) return;
  n = std::min<int64_t>(n, nampar.ubound(1));
  std::vector<char> named(static_cast<size_t>(n) + 1, 0);
  // A parameter shared by several slots is named after the first slot with a
  // positive multiplier, the one whose value the end of cycle records (a
  // slot of negative multiplier never records it); only a parameter with no
  // such slot takes its first slot's name. The code word carries the
  // multiplier's sign whether or not the codes are decoded.
  bool positive_pass = true;
  // The builder of a counted slot writes NAMPAR(m) and m is taken.
  auto take = [&](int32_t m, float code, auto&& build) {
    if (m < 1 || m > n || named[static_cast<size_t>(m)] || m < nampar.lbound(1)) return;
    if (positive_pass && !(code > 0.0f)) return;
    named[static_cast<size_t>(m)] = 1;
    std::string name(Param_Name_Length, ' ');
    build(name);
    nampar(m) = name;
  };
  const ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  const PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& H = PHASE_PATTERN_PARAMETERS;
  const PATTERN_SETTINGS_Type& S = PATTERN_SETTINGS;
  const int32_t nph = problem_phases(), npatt = problem_patterns();
  for (const bool pass : {true, false}) {
    positive_pass = pass;
    for (int32_t ph = 1; ph <= nph; ++ph) {
      const int32_t o = atoms_before(ph);
      for (int32_t a = o + 1; a <= o + atoms_of(ph); ++a)
        for (int32_t s = 1; s <= Max_Atom_Slots; ++s)
          take(slot_number(A.ATOM_CODE(a, s), A.ATOM_NUM(a, s)), A.ATOM_CODE(a, s),
               [&](std::string& name) { ATOM_PARAM_NAME(a, s, ph, name); });
      for (int32_t k = 1; k <= vectors_of(ph); ++k)
        for (int32_t c = 1; c <= 3; ++c)
          take(slot_number(P.PVK_CODE(c, k, ph), P.PVK_PARNUM(c, k, ph)), P.PVK_CODE(c, k, ph),
               [&](std::string& name) { KVECT_PARAM_NAME(ph, k, c, name); });
      const int32_t set = P.Mag_Domain_Set(ph);
      if (set < 1 || set > 3) continue;
      for (int32_t d = 1; d <= std::clamp(P.MD_N_Domains(set), 0, 24); ++d) {
        take(real_slot_number(P.Pop_MagD_Code(d, set), P.Pop_MagD_ParNum(d, set)), P.Pop_MagD_Code(d, set),
             [&](std::string& name) { DOMAIN_PARAM_NAME(ph, 1, d, name); });
        take(real_slot_number(P.Pop_Chir_MagD_Code(d, set), P.Pop_Chir_MagD_ParNum(d, set)),
             P.Pop_Chir_MagD_Code(d, set), [&](std::string& name) { DOMAIN_PARAM_NAME(ph, 2, d, name); });
      }
    }
    for (int32_t p = 1; p <= npatt; ++p) {
      for (int32_t ph = 1; ph <= nph; ++ph)
        for (int32_t j = 1; j <= Max_Phase_Slots; ++j)
          take(slot_number(H.PHASE_CODE(ph, j, p), H.PHASE_PAR_NUM(ph, j, p)), H.PHASE_CODE(ph, j, p),
               [&](std::string& name) { PHASE_PARAM_NAME(ph, j, p, name); });
      for (int32_t j = 1; j <= Max_Pattern_Slots; ++j)
        take(slot_number(S.PATTERN_CODES(j, p), S.PATTERN_PAR_NUM(j, p)), S.PATTERN_CODES(j, p),
             [&](std::string& name) {
               PATTERN_PARAM_NAME(j, p, name);
               if (j == 4) rename_ztherm(name, p);
             });
    }
  }
}

int32_t Background_Parameter_Count(int32_t nba) {
  if (nba >= 2) return nba;
  switch (nba) {
    case 0: return 6;
    case -1: case -4: return 18;
    case -3: return 12;
    default: return 0;
  }
}

namespace {

// Code slots named for an atom by its N_t (slots 1 to L).
int32_t atom_slot_count(int32_t n_t, int32_t jbt) {
  switch (n_t) {
    case 0: return std::abs(static_cast<int64_t>(jbt)) == 4 ? 15 : 5;
    case 1: return 12;
    case 2: case 3: return 18;
    case 4: case 5: return 32;
    default: return 0;
  }
}

}  // namespace

void ALL_PARAM_NAMES(int32_t& count) {
  PARAM_NAME_CATALOGUE_Type& C = PARAM_NAME_CATALOGUE;
  const PATTERN_SETTINGS_Type& S = PATTERN_SETTINGS;
  const PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  const bool powder = S.Cry <= 0;
  const int32_t nph = problem_phases(), npatt = problem_patterns();
  count = 0;
  int64_t capacity = 0;
  for (int32_t ph = 1; ph <= nph; ++ph) capacity += 32 * static_cast<int64_t>(atoms_of(ph)) + std::max(0, P.Furth(ph));
  if (powder) {
    for (int32_t p = 1; p <= npatt; ++p) {
      const int32_t nba = S.Nba_Sign(p) < 0 ? -S.Nba(p) : S.Nba(p);
      C.Pattern_Slots[static_cast<size_t>(p - 1)] = 13 + Background_Parameter_Count(nba);
      capacity += C.Pattern_Slots[static_cast<size_t>(p - 1)];
    }
    // Every vector of a phase is counted, also where Nvk was given negative:
    // the fill names them all.
    for (int32_t ph = 1; ph <= nph; ++ph) capacity += 3 * vectors_of(ph);
    capacity += static_cast<int64_t>(npatt) * nph * Max_Phase_Slots;
  } else {
    capacity += 20 * static_cast<int64_t>(nph);
  }
  C.Names.deallocate();
  const int64_t bytes = capacity * static_cast<int64_t>(sizeof(std::string) + Param_Name_Length);
  if (RUN_ARRAYS.Byte_Cap > 0 && bytes > RUN_ARRAYS.Byte_Cap) {
    C.Alloc_Status = 1;
    return;
  }
  try {
    C.Names.allocate(capacity);
  } catch (const std::bad_alloc&) {
    C.Alloc_Status = 1;
    return;
  }
  C.Alloc_Status = 0;
  // Adds one name; false once the catalogue is full.
  auto add = [&](auto&& build) {
    if (count >= capacity) return false;
    ++count;
    std::string name(Param_Name_Length, ' ');
    build(name);
    C.Names(count) = std::move(name);
    return count < capacity;
  };
  if (powder)
    for (int32_t p = 1; p <= npatt; ++p)
      for (int32_t j = 1; j <= C.Pattern_Slots[static_cast<size_t>(p - 1)]; ++j)
        if (!add([&](std::string& n) { PATTERN_PARAM_NAME(j, p, n); })) return;
  for (int32_t ph = 1; ph <= nph; ++ph) {
    const int32_t o = atoms_before(ph);
    for (int32_t a = o + 1; a <= o + atoms_of(ph); ++a)
      for (int32_t s = 1; s <= atom_slot_count(ATOM_ARRAYS.N_t(a), P.Jbt(ph)); ++s)
        if (!add([&](std::string& n) { ATOM_PARAM_NAME(a, s, ph, n); })) return;
    if (!powder) continue;
    for (int32_t k = 1; k <= vectors_of(ph); ++k)
      for (int32_t c = 1; c <= 3; ++c)
        if (!add([&](std::string& n) { KVECT_PARAM_NAME(ph, k, c, n); })) return;
  }
  if (powder) {
    for (int32_t p = 1; p <= npatt; ++p)
      for (int32_t ph = 1; ph <= nph; ++ph)
        for (int32_t j = 1; j <= Max_Phase_Slots; ++j)
          if (!add([&](std::string& n) { PHASE_PARAM_NAME(ph, j, p, n); })) return;
  } else {
    for (int32_t ph = 1; ph <= nph; ++ph)
      for (int32_t j = 1; j <= 19; ++j)
        if (!add([&](std::string& n) { PHASE_PARAM_NAME(ph, j, 1, n); })) return;
  }
}

}  // namespace brovenix
