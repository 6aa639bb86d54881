// The Morse-type energy parameters of every cation-anion pair of a
// structure's species for the bond-valence energy landscape: derived from
// the soft bond-valence parameters and the species properties, or taken
// from the energy table against oxide, and overridden by the caller's lines.
// A value the built-in tables do not hold stops the set-up with the pair
// named, unless the caller's lines give the pair; it never enters as zero.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {
namespace {

bool fail(const std::string& text) {
  BVS_Error_State.set(text);
  return false;
}

void set_pair(int32_t p, int32_t q, float nc, float r0, float cutoff, float d0, float rmin, float alpha, int32_t ref) {
  for (auto [i, j] : {std::pair{p, q}, std::pair{q, p}}) {
    BVEL_Nc(i, j) = nc;
    BVEL_R0(i, j) = r0;
    BVEL_Cutoff(i, j) = cutoff;
    BVEL_D0(i, j) = d0;
    BVEL_Rmin(i, j) = rmin;
    BVEL_Alpha(i, j) = alpha;
    BVS_Ref_Index(i, j) = ref;
  }
}

// R0, b and Nc of a pair from the caller's lines of the second form: the
// first line holding both texts, three numbers after the anion's text.
bool soft_line_values(Vector_View<const std::string> lines, int32_t n_soft, const std::string& cation,
                      const std::string& anion, float& r0, float& b, float& nc) {
  const std::string an = rt::trim(BVS_Anions(BV_Anion_Index(anion)));
  for (int32_t n = 1; n <= std::min(n_soft, lines.size()); ++n) {
    const std::string& line = lines(n);
    const size_t at = line.find(an);
    if (line.find(cation) == std::string::npos || at == std::string::npos) continue;
    std::string buffer = rt::fit(line.substr(at), 80);
    const size_t blank = buffer.find(' ');
    if (blank == std::string::npos || rt::read_list_ios(buffer.substr(blank), r0, b, nc) != 0)
      return fail(" The bond-valence parameters of line " + std::to_string(n) + " are not three numbers: " +
                  rt::trim(line));
    return true;
  }
  return fail(" In the user-provided bond-Valence parameters there's no pair: " + cation + "-" +
              rt::fit(BVS_Anions(BV_Anion_Index(anion)), 4));
}

enum class Derivation { Done, Unknown_Property, Failed };

// Rmin and D0 of a soft pair from R0, b, Nc and the two species.
Derivation derive_morse(const SPECIES_INFO_TYPE& c, const SPECIES_INFO_TYPE& x, float r0, float b, float nc,
                        float& rmin, float& d0, const std::string& cation, const std::string& anion) {
  // Properties the species table marks unknown (softness 0.99999, no
  // principal quantum number) are never used.
  if (c.Softness == 0.99999f || x.Softness == 0.99999f || c.Principal_Quantum_Number <= 0 ||
      x.Principal_Quantum_Number <= 0)
    return Derivation::Unknown_Property;
  const float vc = static_cast<float>(c.Charge), vx = static_cast<float>(std::abs(x.Charge));
  if (!(vc > 0.0f) || !(vc / nc > 0.0f)) {
    fail(" The cation " + cation + " has no positive charge per bond: no energy parameters with " + anion);
    return Derivation::Failed;
  }
  rmin = r0 * (0.9185f + 0.2285f * std::fabs(c.Softness - x.Softness)) - b * std::log(vc / nc);
  const float nn = static_cast<float>(c.Principal_Quantum_Number * x.Principal_Quantum_Number);
  if (c.Block <= 1)
    d0 = 14.4f * b * b * static_cast<float>(c.Charge * std::abs(x.Charge)) / (2.0f * rmin * std::sqrt(nn));
  else
    d0 = 14.4f * b * b * std::sqrt(vc * vx) / (rmin * std::sqrt(nn));
  return Derivation::Done;
}

}  // namespace

void Set_User_BVEL_Params(const ATOMS_CONF_LIST_TYPE& A, int32_t n_params, Vector_View<const std::string> lines) {
  for (int32_t n = 1; n <= std::min(n_params, lines.size()); ++n) {
    std::vector<std::string> words(9, std::string(12, ' '));
    int32_t w = 0;
    Split_Words(lines(n), words, w);
    if (w == 0) continue;
    if (w < 8) return (void)fail("Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} parameters must be provided");
    if (A.N_Species <= 0) return (void)fail("The given Cation or Anion cannot be found in the atom list");
    auto species = [&](const std::string& word) {
      const std::string key = Upper_Case(rt::fit(word, 4));
      for (int32_t k = 1; k <= A.N_Species; ++k)
        if (rt::same(A.Species(k), key)) return k;
      return 0;
    };
    const int32_t p = species(words[0]), q = species(words[1]);
    if (p == 0 || q == 0) return (void)fail("The given Cation or Anion cannot be found in the atom list");
    const int32_t lo = std::min(p, q), hi = std::max(p, q);
    if (lo > A.N_Cations) return (void)fail("One of the given cations is not found in the atom list");
    float v[6] = {};
    for (int i = 0; i < 6; ++i)
      if (rt::read_list_ios(words[static_cast<size_t>(i + 2)], v[i]) != 0)
        return (void)fail(" The energy parameters of line " + std::to_string(n) + " are not six numbers: " +
                          rt::trim(lines(n)));
    set_pair(lo, hi, v[0], v[1], v[2], v[3], v[4], v[5], 0);
  }
}

void Set_BVEL_Table(const ATOMS_CONF_LIST_TYPE& A, std::optional<int32_t> n_params,
                    Vector_View<const std::string> lines, bool soft, std::optional<int32_t> n_soft_lines) {
  if (A.N_Species == 0) return (void)fail(" The number of different species is zero, tables cannot be set");
  const int32_t ns = A.N_Species;
  for (auto* t : {&BVEL_Nc, &BVEL_R0, &BVEL_Cutoff, &BVEL_D0, &BVEL_Rmin, &BVEL_Alpha}) {
    t->deallocate();
    t->allocate(ns, ns);
    t->fill(0.0f);
  }
  BVS_Ref_Index.deallocate();
  BVS_Ref_Index.allocate(ns, ns);
  BVS_Ref_Index.fill(0);
  // The derived marks describe the bond-valence distances of Set_BVS_Table
  // (the energy tables hold none of their own): kept when they belong to
  // the same species list, else none.
  if (!BVS_Derived.allocated() || BVS_Derived.ubound(1) != ns || BVS_Derived.ubound(2) != ns) {
    BVS_Derived.deallocate();
    BVS_Derived.allocate(ns, ns);
    BVS_Derived.fill(false);
  }
  // Without the pair in the tables: the caller's lines, or an error.
  auto user_or = [&](const std::string& message) {
    if (!n_params) return fail(message);
    Set_User_BVEL_Params(A, *n_params, lines);
    return !BVS_Error_State.error;
  };
  // Pairs whose built-in values are not held: named at the end unless a
  // user line gave them.
  struct Missing {
    int32_t c, a;
    const char* what;
  };
  std::vector<Missing> missing;
  if (soft) {
    Fill_Species_Info_Table();
    Fill_SBVS_Param_Table();
    for (int32_t c = 1; c <= A.N_Cations; ++c) {
      const std::string cation = rt::trim(A.Species(c));
      const int32_t row = Soft_BVS_Index(cation), ci = Species_Info_Index(cation);
      if (row == 0 || ci == 0) {
        if (!user_or(" Cation not found on the internal list: " + rt::fit(A.Species(c), 4))) return;
        continue;
      }
      for (int32_t a = A.N_Cations + 1; a <= ns; ++a) {
        const std::string anion = rt::trim(A.Species(a));
        const int32_t k = BV_Anion_Index(anion), xi = Species_Info_Index(anion);
        if (k == 0 || xi == 0) {
          if (!user_or(" Anion not found on the internal list: " + rt::fit(A.Species(a), 4))) return;
          continue;
        }
        const SOFT_BVS_PARAM_TYPE& r = Soft_BVS_Table(row);
        if (!r.d0(k) || !r.b0(k) || !r.Coord_Num(k) || !r.Cutoff(k)) {
          missing.push_back({c, a, "soft bond-valence"});
          continue;
        }
        float r0 = *r.d0(k), b = *r.b0(k), nc = *r.Coord_Num(k);
        if (r0 + b < 1.0e-5f) {
          if (!n_soft_lines) {
            if (!user_or(" Bond-Valence parameters not found for pair: " + cation + "-" + rt::fit(BVS_Anions(k), 4)))
              return;
            continue;
          }
          if (!soft_line_values(lines, *n_soft_lines, cation, anion, r0, b, nc)) return;
        }
        if (nc < 0.1f) nc = 6.0f;
        float rmin = 0.0f, d0 = 0.0f;
        const Derivation got =
            derive_morse(Species_Info_Table(ci), Species_Info_Table(xi), r0, b, nc, rmin, d0, cation, anion);
        if (got == Derivation::Failed) return;
        if (got == Derivation::Unknown_Property) {
          missing.push_back({c, a, "bond-valence energy"});
          continue;
        }
        set_pair(c, a, nc, r0, std::max(*r.Cutoff(k), 4.5f), d0, rmin, 1.0f / b, r.Ref_Index(k).value_or(0));
      }
    }
    Remove_SBVS_Param_Table();
    Remove_Species_Info_Table();
  } else {
    Fill_Cation_Param_Table();
    for (int32_t c = 1; c <= A.N_Cations; ++c) {
      const int32_t row = Cation_Param_Index(rt::trim(A.Species(c)));
      if (row == 0) {
        if (!user_or(" Cation not found on the internal list: " + rt::fit(A.Species(c), 4))) return;
        continue;
      }
      const CATION_PARAM_TYPE& r = Cation_Param_Table(row);
      for (int32_t a = A.N_Cations + 1; a <= ns; ++a) {
        if (A.Species(a) != "O-2 ") {
          if (!user_or(" Anion not found on the internal list: " + rt::fit(A.Species(a), 4))) return;
          continue;
        }
        if (!r.Nc || !r.R0 || !r.Cutoff || !r.D0 || !r.Rmin || !r.Alpha) {
          missing.push_back({c, a, "bond-valence energy"});
          continue;
        }
        set_pair(c, a, *r.Nc, *r.R0, *r.Cutoff, *r.D0, *r.Rmin, *r.Alpha, r.Ref_Index);
      }
    }
    Remove_Cation_Param_Table();
  }
  if (n_params) {
    Set_User_BVEL_Params(A, *n_params, lines);
    if (BVS_Error_State.error) return;
  }
  for (const Missing& m : missing) {
    if (BVEL_R0(m.c, m.a) != 0.0f) continue;  // given by a user line
    return (void)fail(Missing_BV_Parameters_Message(m.what, rt::trim(A.Species(m.c)), rt::trim(A.Species(m.a))));
  }
}

}  // namespace zorl
