// The atoms of a bond-valence calculation with their species and radii, and
// the d0/B0 table of the species pairs (built-in parameters or the caller's
// lines). The anion radii are this module's constants; the parameters come
// from the tables of zorl_bond_valence_data.h.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

// The position in this list is the anion column of the parameter tables and of BVS_Anion_Radius,
// so the order must stay the same in all of them. The texts are upper case and padded to 4
// characters.
const rt::FArray<std::string_view, BVS_Anion_Count> BVS_Anions{
    "O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2", "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ", "O-1 ", "SE-1"};
// Same order as BVS_Anions: the seventh entry, 1.98, belongs to SE-2.
const rt::FArray<float, BVS_Anion_Count> BVS_Anion_Radius{1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f,
                                                          2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};

namespace {

// At most 50 distinct species in one call.
constexpr int32_t Species_Room = 50;
// An anion outside the 14 of the table has no radius of its own; it gets
// the radius of O-2, the commonest anion, so that distances can be judged.
constexpr float Unlisted_Anion_Radius = 1.40f;

// Nearest integer, halves away from zero.
int32_t rounded(float x) { return static_cast<int32_t>(std::lround(x)); }

// "FE+3": the upper-case symbol, the sign and the digit(s) of the charge.
std::string species_text(const ATOM_TYPE& atom, int32_t q) {
  // The format gives \" 3\" for 3 and \"-2\" for -2, so for a positive charge the leading blank is
  // replaced by the sign.
  std::string charge = rt::write_string("(I2)", q);
  if (q > 0) charge[0] = '+';
  // A charge of 10 or more keeps its digits after the sign.
  if (std::abs(q) >= 10) charge = (q > 0 ? "+" : "-") + std::to_string(std::abs(q));
  // A one-letter symbol is padded to two characters, giving \"O -2\"; taking out the blank yields
  // the \"O-2\" of the tables.
  return Remove_Blanks(rt::upper(rt::fit(atom.Chem_Symbol, 2)) + charge);
}

// Returns 0 for an anion that has no column; callers must test for it before using the result as
// an index.
int32_t anion_column(const std::string& species) {
  for (int32_t k = 1; k <= BVS_Anion_Count; ++k)
    if (rt::same(BVS_Anions(k), species)) return k;
  return 0;
}

void fail(const std::string& text) { BVS_Error_State.set(text); }

// Gives 0 both when the table is not filled and when the species is not in it; callers take a
// value below 0.01 as unknown and fall back on the covalent radius.
float species_table_radius(const std::string& species) {
  if (!Species_Info_Table.allocated()) return 0.0f;
  for (int32_t r = 1; r <= Species_Info_Table.ubound(1); ++r)
    if (rt::same(Species_Info_Table(r).Symbol, species)) return Species_Info_Table(r).Radius;
  return 0.0f;
}

// Writes both orders of the pair, so readers need not know which species is the cation. The
// default for derived clears the mark when a user line replaces a value.
void set_pair(int32_t p, int32_t q, float d0, float b0, int32_t ref, bool derived = false) {
  BVS_D0(p, q) = BVS_D0(q, p) = d0;
  BVS_B0(p, q) = BVS_B0(q, p) = b0;
  BVS_Ref_Index(p, q) = BVS_Ref_Index(q, p) = ref;
  BVS_Derived(p, q) = BVS_Derived(q, p) = derived;
}

int32_t species_number(const ATOMS_CONF_LIST_TYPE& A, const std::string& word) {
  const std::string key = rt::upper(rt::fit(word, 4));
  for (int32_t k = 1; k <= A.N_Species; ++k)
    if (rt::same(A.Species(k), key)) return k;
  return 0;
}

}  // namespace

// The table set-ups test the error flag after reading user lines, so an error left by an earlier
// call would end them early; clear it before a new calculation.
void Reset_BVS_Error() { BVS_Error_State.clear(); }

void Allocate_Atoms_Conf_List(int32_t n, ATOMS_CONF_LIST_TYPE& A) {
  A.N_Atoms = n;
  A.N_Species = A.N_Anions = A.N_Cations = 0;
  A.Radius_Tol = 20.0f;
  A.Total_Atoms = 0.0f;
  // An array that is already allocated keeps its size and n does not change it;
  // Deallocate_Atoms_Conf_List must come first for another size.
  if (!A.Atom.allocated()) A.Atom.allocate(std::max(n, 0));
  for (int32_t i = 1; i <= std::min<int64_t>(n, A.Atom.size()); ++i) Init_Atom(A.Atom(i));
}

void Deallocate_Atoms_Conf_List(ATOMS_CONF_LIST_TYPE& A) {
  A.Atom.deallocate();
  A.N_Atoms = A.N_Species = A.N_Anions = A.N_Cations = 0;
}

// Sets the work occupancies, collects and numbers the species, gives each a radius, and finally
// writes the species number into the atoms. It must run before Set_BVS_Table or Set_BVEL_Table,
// which size their tables by N_Species and look species up by text.
void Set_Species_List(ATOMS_CONF_LIST_TYPE& A, std::optional<int32_t> multip, std::optional<float> tol, bool covalent,
                      std::optional<bool> soft) {
  if (A.N_Atoms == 0) return;
  if (tol) A.Radius_Tol = *tol;
  const int32_t n = std::min<int32_t>(A.N_Atoms, static_cast<int32_t>(A.Atom.size()));
  // Work occupancies: scaled so that atom 1 counts as in the general position.
  float c = 1.0f;
  // This makes the work occupancy of atom 1 equal to 1 and scales the others by it. With multip 8,
  // atom 1 of Mult 4 and Occ 0.25 gives c = 2, so k is 4 and its occupancy 1; an atom of Mult 8
  // and Occ 0.5 has k = 2 and also ends at 1.
  if (multip && n >= 1) c = static_cast<float>(A.Atom(1).Mult) / (A.Atom(1).Occ * static_cast<float>(*multip));
  float total = 0.0f;
  for (int32_t i = 1; i <= n; ++i) {
    ATOM_TYPE& a = A.Atom(i);
    const float k = multip ? (static_cast<float>(*multip) / static_cast<float>(a.Mult)) * c : 1.0f;
    a.Free_Vars(1) = a.Occ * k;
    a.Free_Vars(2) = a.Occ_Sigma * k;
    total += a.Free_Vars(1) * static_cast<float>(a.Mult);
  }
  // Occupancy times multiplicity summed over the atoms, the number by which the cost functions
  // divide.
  A.Total_Atoms = total;
  if (soft && !Species_Info_Table.allocated()) Fill_Species_Info_Table();

  // Kept apart so that cations can be numbered before anions; the tables and the map tell them
  // apart by comparing a species number with N_Cations.
  std::vector<std::string> cations, anions;
  for (int32_t i = 1; i <= n; ++i) {
    const ATOM_TYPE& a = A.Atom(i);
    const int32_t q = rounded(a.Charge);
    // A charge such as 0.4 also rounds to 0 and ends here. The work occupancies are already
    // updated by then, while the species list is still the former one.
    if (q == 0) return fail(" The Atom " + rt::fit(a.Label, 20) + "has not charge");
    const std::string text = species_text(a, q);
    std::vector<std::string>& list = q > 0 ? cations : anions;
    // Species differ by charge as well as symbol: FE+2 and FE+3 are two entries, a second FE+3
    // adds none.
    if (std::find(list.begin(), list.end(), text) != list.end()) continue;
    list.push_back(text);
    if (static_cast<int32_t>(cations.size() + anions.size()) == Species_Room) break;
  }
  // Sorting makes the species numbers independent of the order of the atoms.
  std::sort(cations.begin(), cations.end());
  std::sort(anions.begin(), anions.end());
  A.N_Cations = static_cast<int32_t>(cations.size());
  A.N_Anions = static_cast<int32_t>(anions.size());
  A.N_Species = A.N_Cations + A.N_Anions;
  A.Species.deallocate();
  A.Species.allocate(A.N_Species);
  A.Radius.deallocate();
  A.Radius.allocate(A.N_Species);
  for (int32_t k = 1; k <= A.N_Species; ++k) {
    // With 2 cations, species 3 is anions[0]. The text is padded to 4 characters like the other
    // species texts.
    A.Species(k) = rt::fit(k <= A.N_Cations ? cations[static_cast<size_t>(k - 1)]
                                            : anions[static_cast<size_t>(k - A.N_Cations - 1)], 4);
    A.Radius(k) = 0.0f;
  }
  for (int32_t k = 1; k <= A.N_Cations; ++k) {
    const std::string s = rt::trim(A.Species(k));
    // \"FE+3\" splits into the symbol \"FE\" and the charge 3, which the ionic radius needs.
    const size_t plus = s.find('+');
    const std::string symbol = s.substr(0, plus);
    const int32_t charge = plus == std::string::npos ? 0 : std::atoi(s.c_str() + plus + 1);
    float r = 0.0f;
    if (!covalent) r = Ionic_Radius_Of(symbol, charge);
    else if (!soft.value_or(false)) r = Covalent_Radius_Of(symbol);
    else {
      r = species_table_radius(s);
      if (r < 0.01f) r = Covalent_Radius_Of(s);
    }
    // A cation without a tabulated radius gets 0.8, so that distance limits and screening lengths
    // built from the radii do not rest on a zero.
    A.Radius(k) = r < 0.01f ? 0.8f : r;
  }
  for (int32_t k = A.N_Cations + 1; k <= A.N_Species; ++k) {
    const std::string s = rt::trim(A.Species(k));
    const int32_t j = anion_column(s);
    // Such an anion gets a radius here, but Set_BVS_Table stops with an error when it looks for
    // its column.
    if (j == 0) {
      A.Radius(k) = Unlisted_Anion_Radius;
      continue;
    }
    if (!covalent) A.Radius(k) = BVS_Anion_Radius(j);
    else if (soft) {
      const float r = species_table_radius(s);
      A.Radius(k) = r < 0.01f ? Covalent_Radius_Of(s) : r;
    } else {
      A.Radius(k) = Covalent_Radius_Of(s);
    }
  }
  // Index(1) links an atom to the rows of Species, Radius and the pair tables; the cost and energy
  // sums read their parameters through it.
  for (int32_t i = 1; i <= n; ++i) {
    ATOM_TYPE& a = A.Atom(i);
    const std::string symbol = rt::upper(rt::trim(a.Chem_Symbol));
    const int32_t q = rounded(a.Charge);
    for (int32_t k = 1; k <= A.N_Species; ++k) {
      const std::string s = rt::trim(A.Species(k));
      size_t at = s.find('+');
      if (at == std::string::npos) at = s.find('-');
      if (at == std::string::npos) continue;
      // \"O-2\" gives sign -1 and digits 2, so -2. Symbol and charge must both match, which keeps
      // FE+2 and FE+3 atoms apart.
      const int32_t charge = (s[at] == '-' ? -1 : 1) * std::atoi(s.c_str() + at + 1);
      if (s.substr(0, at) == symbol && charge == q) {
        a.Index(1) = k;
        break;
      }
    }
  }
}

// Does not fill the species table itself: when that table is not allocated, the covalent radius is
// the answer.
void Species_Radius_Of(std::string_view species, float& radius) {
  radius = species_table_radius(std::string(species));
  if (radius < 0.01f) radius = Covalent_Radius_Of(species);
}

// Rebuilds the pair tables for the current species list, from the built-in rows first and the
// caller's lines where those rows fall short. A pair that neither gives ends in an error. Needs
// Set_Species_List before it.
void Set_BVS_Table(ATOMS_CONF_LIST_TYPE& A, std::optional<int32_t> n_user, Vector_View<const std::string> user_lines,
                   bool soft, void (*fill_table)()) {
  if (A.N_Species == 0) return fail(" The number of different species is zero, tables cannot be set");
  const int32_t ns = A.N_Species;
  for (auto* t : {&BVS_D0, &BVS_B0}) t->deallocate();
  BVS_Ref_Index.deallocate();
  BVS_Derived.deallocate();
  BVS_D0.allocate(ns, ns);
  BVS_B0.allocate(ns, ns);
  BVS_Ref_Index.allocate(ns, ns);
  BVS_Derived.allocate(ns, ns);
  BVS_D0.fill(0.0f);
  // B0 divides in the bond-valence exponential, so pairs that are never set get the usual constant
  // and not 0.
  BVS_B0.fill(0.37f);
  BVS_Ref_Index.fill(0);
  BVS_Derived.fill(false);
  // A caller's own fill routine must keep the same anion columns, since the lookups below are the
  // same for both.
  if (fill_table) fill_table();
  else Fill_BVS_Param_Table();
  if (soft) Fill_SBVS_Param_Table();
  // Pairs whose published values this build does not hold: the caller's
  // lines may give them; otherwise the first one is named in the error.
  std::vector<std::pair<int32_t, int32_t>> missing;
  for (int32_t i = 1; i <= A.N_Cations; ++i) {
    const std::string cation = rt::trim(A.Species(i));
    const int32_t soft_row = soft ? Soft_BVS_Index(cation) : 0;
    // The soft row takes precedence and the ordinary one is sought only without it, so at most one
    // of the two numbers is nonzero.
    const int32_t row = soft_row == 0 ? BVS_Param_Index(cation) : 0;
    if (soft_row == 0 && row == 0) {
      // A cation without a row is accepted only when the caller passes a line count. All the lines
      // are then read at once, so they may set pairs of other cations too.
      if (!n_user) return fail(" Cation not found on the internal list: " + rt::fit(A.Species(i), 4));
      if (*n_user > 0) {
        Set_User_BVS_Params(A, *n_user, user_lines);
        if (BVS_Error_State.error) return;
      }
      continue;
    }
    for (int32_t j = A.N_Cations + 1; j <= ns; ++j) {
      const std::string anion = rt::trim(A.Species(j));
      const int32_t k = anion_column(anion);
      if (k == 0) return fail(" Anion not found on the internal list: " + rt::fit(A.Species(j), 4));
      // Values the built-in rows do not hold are named, never taken as 0.
      const BV_Value& r0 = soft_row ? Soft_BVS_Table(soft_row).d0(k) : BVS_Param_Table(row).R0(k);
      const BV_Value& b0 = soft_row ? Soft_BVS_Table(soft_row).b0(k) : BVS_Param_Table(row).B(k);
      const BV_Ref& ref = soft_row ? Soft_BVS_Table(soft_row).Ref_Index(k) : BVS_Param_Table(row).Ref_Index(k);
      // Noted and not refused at once, because a user line read after the loop may still give the
      // pair.
      if (!r0 || !b0) {
        missing.emplace_back(i, j);
        continue;
      }
      // The test on soft_row comes first for a reason: with a soft row, row is 0 and must not be
      // used as an index. A pair without a reference gets 0.
      set_pair(i, j, *r0, *b0, ref.value_or(0), soft_row == 0 && BVS_Param_Table(row).Derived(k));
    }
  }
  // Reading the lines after the loop lets them override built-in values of the pairs they name.
  // When nothing is missing they are not read here.
  if (!missing.empty() && n_user.value_or(0) > 0) {
    Set_User_BVS_Params(A, *n_user, user_lines);
    if (BVS_Error_State.error) return;
  }
  for (const auto& [i, j] : missing) {
    // Missing pairs were skipped above and still hold the initial 0, so a nonzero D0 can only come
    // from a user line.
    if (BVS_D0(i, j) != 0.0f) continue;  // given by a user line
    const std::string what = soft && Soft_BVS_Index(rt::trim(A.Species(i))) != 0 ? "soft bond-valence" : "bond-valence";
    return fail(Missing_BV_Parameters_Message(what, rt::trim(A.Species(i)), rt::trim(A.Species(j))));
  }
  // Only the source tables are released; the pair tables stay for the sums that follow.
  Remove_BVS_Param_Table();
  if (soft) Remove_SBVS_Param_Table();
}

// Each line holds two species, D0 and optionally B0. Lines take effect as they are read: a later
// line for the same pair wins, and after an error the pairs of earlier lines remain set.
void Set_User_BVS_Params(const ATOMS_CONF_LIST_TYPE& A, int32_t n_user, Vector_View<const std::string> user_lines) {
  for (int32_t n = 1; n <= std::min(n_user, user_lines.size()); ++n) {
    std::vector<std::string> words(5, std::string(10, ' '));
    int32_t w = 0;
    Split_Words(user_lines(n), words, w);
    if (w == 0) continue;
    if (w < 3) return fail("Cation-Anion D0,b parameters must be provided");
    const int32_t c = species_number(A, words[0]), a = species_number(A, words[1]);
    if (c == 0 || a == 0) return fail("The given Cation or Anion cannot be found in the atom list");
    // The two species may stand in either order. Cations have the lower numbers, so a lower number
    // above N_Cations means that both words name anions.
    const int32_t lo = std::min(c, a), hi = std::max(c, a);
    if (lo > A.N_Cations) return fail("One of the given cations is not found in the atom list");
    float d0 = 0.0f, b0 = 0.37f;  // without a fourth word B0 keeps the usual 0.37
    if (rt::read_list_ios(words[2], d0) != 0) return fail("Cation-Anion D0,b parameters must be provided");
    if (w > 3 && rt::read_list_ios(words[3], b0) != 0) return fail("Cation-Anion D0,b parameters must be provided");
    set_pair(lo, hi, d0, b0, 0);
  }
}

// The uncertainty is that of the distance times the slope of the exponential, s / b0. For d = d0,
// b0 = 0.37 and sigma_d = 0.01, s is 1 and sigma_s about 0.027. b0 must not be 0.
void Bond_Valence(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s) {
  s = std::exp((d0 - d) / b0);
  sigma_s = s * sigma_d / b0;
}

}  // namespace zorl
