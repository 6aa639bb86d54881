// PARSE_PARAM_NAME: a printable parameter name read back into the slot it
// names (kind, slot, atom, propagation vector, phase, pattern).
//
// A name begins with its stem, so a stem at the start of the name is taken
// before one found further in, and of several the longest ("Dtt1t" before
// "Dtt1", "Scale10" before "Scale1", "X_RGB_" before "X_"). The numbered
// families carry their number after the stem. Phase and pattern numbers read
// from a name index the settings only when they lie within the problem.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/parameter_names.h"
#include "engine/input/parameter_names_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

// Names the builders write whose stems the fixed tables lack.
constexpr std::array<Param_Stem, 1> Extra_Pattern_Stems = {{{"Dtt_1overD", 4}}};
constexpr std::array<Param_Stem, 5> Extra_Phase_Stems = {
    {{"AlphaQ", 38}, {"BetaQ", 39}, {"x-Lamb1_2", 35}, {"Chir_frac", 39}, {"Dom_x", 2}}};

// Status of a failed list-directed read of a value, as the run time gives it.
constexpr int32_t Read_Value_Error = 5010;

// A free-format integer read from text (leading blanks allowed, the value
// ends at a blank, comma or slash): status 0, -1 when nothing is there, or
// the read error; a failed read leaves 0.
int32_t read_integer(std::string_view text, int32_t& value) {
  value = 0;
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return -1;
  size_t end = text.find_first_of(" ,/", i);
  std::string_view t = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 10) return Read_Value_Error;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return Read_Value_Error;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return Read_Value_Error;
  value = static_cast<int32_t>(v);
  return 0;
}

// Characters i to j (1-based, inclusive) of a text; empty when j < i.
std::string_view stretch(std::string_view s, int64_t i, int64_t j) {
  i = std::max<int64_t>(i, 1);
  j = std::min<int64_t>(j, static_cast<int64_t>(s.size()));
  if (j < i) return {};
  return s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

struct Stem_Match {
  const Param_Stem* stem = nullptr;
  size_t at = 0;  // 0-based position in the upper-cased name
  size_t end() const { return at + stem->stem.size(); }
};

// The stem of the tables that names the upper-cased name: at its start the
// longest; when none stands at the start and anywhere is allowed, the
// longest found anywhere (the first in table order among equals).
Stem_Match find_stem(std::string_view upper, std::initializer_list<std::span<const Param_Stem>> tables,
                     bool anywhere) {
  Stem_Match best;
  for (int pass = 0; pass < (anywhere ? 2 : 1) && !best.stem; ++pass)
    for (std::span<const Param_Stem> table : tables)
      for (const Param_Stem& s : table) {
        const std::string key = zorl::Upper_Case(s.stem);
        const size_t at = pass == 0 ? (upper.starts_with(key) ? 0 : std::string_view::npos) : upper.find(key);
        if (at == std::string_view::npos) continue;
        if (!best.stem || key.size() > best.stem->stem.size()) best = {&s, at};
      }
  return best;
}

bool in_problem_phase(int32_t p) { return p >= 1 && p <= names::problem_phases(); }
bool in_problem_pattern(int32_t p) { return p >= 1 && p <= names::problem_patterns(); }

// Slot of member n of a numbered family of phase slots (0 when n is outside it).
int32_t phase_family_slot(std::string_view stem, int32_t n) {
  auto within = [n](int32_t lo, int32_t hi) { return n >= lo && n <= hi; };
  if (stem == "Shf") return within(1, 21) ? 63 + n : 0;
  if (stem == "D2_Shf") return within(1, 6) ? 63 + n : 0;
  if (stem == "D4_Shf") return within(1, 15) ? 69 + n : 0;
  if (stem == "PO_MDol_") return within(1, 5) ? 83 + 2 * n : 0;
  if (stem == "PO_Frac_") return within(1, 5) ? 84 + 2 * n : 0;
  if (stem == "Dom_x") {
    // The domain fractions of integrated-intensity data share the scale slots.
    static constexpr int32_t slots[24] = {0,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                          26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    return within(1, 23) ? slots[n] : 0;
  }
  return -1;  // not a family
}

bool is_special_reflection_stem(std::string_view stem) {
  return stem == "DHG2_ref" || stem == "DHLo_ref" || stem == "Shft_ref";
}

// Slot of a special-reflection keyword of the phase in the pattern (0 when none).
int32_t special_reflection_slot(std::string_view upper, int32_t phase, int32_t pattern, int32_t& status) {
  if (PHASE_PATTERN_PARAMETERS.Nsp_Ref(phase, pattern) == 0) return 0;
  static constexpr std::string_view keys[5] = {"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF", "DYG2_REF"};
  const int32_t last = PHASE_SETTINGS.Last_Named_Slot(phase);
  int32_t slot = 0;
  for (int32_t k = 0; k < 5; ++k) {
    const size_t at = upper.find(keys[k]);
    if (at == std::string_view::npos) continue;
    const size_t from = at + 8, to = upper.find('_', from);
    int32_t n = 0;
    status = read_integer(upper.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from), n);
    const int64_t s = static_cast<int64_t>(last) + 5 * static_cast<int64_t>(n) - 4 + k;
    if (status == 0 && n >= 1 && s <= Max_Phase_Slots) slot = static_cast<int32_t>(s);
  }
  return slot;
}

}  // namespace

void PARSE_PARAM_NAME(std::string_view name, Param_Identity& id, int32_t& status) {
  id = Param_Identity{};
  status = 0;
  const std::string shifted = rt::trim(rt::adjustl(name));
  // The name in upper case, as far as the 30 characters of the work text hold it.
  const std::string upper = zorl::Upper_Case(shifted.substr(0, std::min<size_t>(shifted.size(), 30)));
  const int64_t J = rt::index(name, "_pat"), P = rt::index(name, "_ph");
  const int64_t end = static_cast<int64_t>(name.size());
  auto fail = [&] {
    id = Param_Identity{};
    status = 1;
  };
  // The number between the end of a matched stem and the first of the texts
  // given that follows it, in the upper-cased name.
  auto number_after = [&](size_t from, std::string_view until, int32_t& n) {
    const size_t to = upper.find(until, from);
    status = read_integer(std::string_view(upper).substr(std::min(from, upper.size()),
                                                        to == std::string::npos ? std::string::npos : to - from),
                          n);
    return status == 0;
  };

  if (J != 0) {
    if (P == 0) {
      // A pattern parameter.
      id.kind = 1;
      status = read_integer(stretch(name, J + 4, end), id.pattern);
      const Stem_Match m = find_stem(upper, {Pattern_Stems, Extra_Pattern_Stems}, true);
      if (!m.stem) return fail();
      id.slot = m.stem->slot;
      if (id.slot == 14) {
        int32_t k = 0;
        id.slot = number_after(m.end(), "_PAT", k) ? 14 + k : 0;
        if (k < 0 || id.slot > Max_Pattern_Slots) return fail();
      }
      return;
    }
    // A parameter of a phase in a pattern.
    id.kind = 3;
    status = read_integer(stretch(name, P + 3, J - 1), id.phase);
    status = read_integer(stretch(name, J + 4, end), id.pattern);
    const bool phase_ok = in_problem_phase(id.phase);
    const int32_t furth = phase_ok ? std::clamp(PHASE_SETTINGS.Furth(id.phase), 0, Max_Phase_Slots - 97) : 0;
    const std::string suffix = zorl::Remove_Blanks("_PH" + std::to_string(id.phase) + "_PAT" + std::to_string(id.pattern));
    auto stored = [&](int32_t r) {
      return zorl::Upper_Case(rt::trim(PHASE_SETTINGS.PAR_NAMES(97 + r, id.phase))) + suffix;
    };
    // A further parameter whose stored name is the whole name, before any stem.
    for (int32_t r = 1; r <= furth; ++r)
      if (stored(r) == upper) {
        id.slot = 97 + r;
        return;
      }
    const Stem_Match m = find_stem(upper, {Phase_Stems, Extra_Phase_Stems}, false);
    if (m.stem && !is_special_reflection_stem(m.stem->stem)) {
      int32_t n = 0;
      const int32_t family = phase_family_slot(m.stem->stem, 0);
      if (family == -1) {
        id.slot = m.stem->slot;
        return;
      }
      if (!number_after(m.end(), "_PH", n) || phase_family_slot(m.stem->stem, n) == 0) return fail();
      id.slot = phase_family_slot(m.stem->stem, n);
      return;
    }
    for (int32_t r = 1; r <= furth; ++r) {
      if (rt::len_trim(PHASE_SETTINGS.PAR_NAMES(97 + r, id.phase)) == 0) continue;  // no stored name
      std::string candidate = stored(r);
      if (candidate.size() > 30) candidate.resize(30);
      if (upper.find(candidate) != std::string::npos) {
        id.slot = 97 + r;
        return;
      }
    }
    if (phase_ok && in_problem_pattern(id.pattern)) id.slot = special_reflection_slot(upper, id.phase, id.pattern, status);
    if (id.slot == 0) fail();
    return;
  }
  const std::string_view first2 = std::string_view(shifted).substr(0, std::min<size_t>(2, shifted.size()));
  if (first2 == "Kx" || first2 == "Ky" || first2 == "Kz") {
    // A propagation-vector component.
    id.kind = 4;
    id.slot = first2[1] - 'x' + 1;
    status = read_integer(stretch(name, P + 3, end), id.phase);
    const int64_t u = rt::index(name, "_");
    status = read_integer(stretch(name, u + 1, P - 1), id.vector);
    return;
  }
  // An atom parameter.
  id.kind = 2;
  status = read_integer(stretch(name, P + 3, end), id.phase);
  const Stem_Match m = find_stem(upper, {Atom_Stems}, true);
  if (!m.stem) return fail();
  id.slot = m.stem->slot;
  size_t label_from = m.end();
  if (id.slot == 19) {
    int32_t n = 0;
    id.slot = number_after(m.end(), "_", n) ? 18 + n : 0;
    if (n < 0 || id.slot > Max_Atom_Slots) return fail();
    label_from = upper.find('_', m.end()) + 1;
  }
  if (P == 0 || !in_problem_phase(id.phase) || PHASE_SETTINGS.Nat(id.phase) <= 0) return fail();
  // The label: first the text between the stem and "_ph" matched whole, then
  // the first label of the phase found anywhere in the name.
  const size_t label_to = shifted.find("_ph", label_from);
  const std::string written = label_to == std::string::npos || label_from > label_to
                                  ? std::string()
                                  : shifted.substr(label_from, label_to - label_from);
  const int32_t before = names::atoms_before(id.phase), last = before + names::atoms_of(id.phase);
  for (int32_t a = before + 1; a <= last; ++a)
    if (rt::trim(ATOM_ARRAYS.ATOM_LABEL(a)) == written) {
      id.atom = a;
      return;
    }
  for (int32_t a = before + 1; a <= last; ++a) {
    const std::string label = rt::trim(ATOM_ARRAYS.ATOM_LABEL(a));
    if (!label.empty() && name.find(label) != std::string_view::npos) {
      id.atom = a;
      return;
    }
  }
  fail();
}

}  // namespace brovenix
