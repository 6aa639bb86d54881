// Formal charges from the structure alone: the elements present, the role
// (cation or anion) of every atom from its nearest neighbour and the
// electronegativities, the oxidation states each element may take, every
// combination of them that makes the cell neutral (or, failing that, one
// transition or rare-earth element at a mixed valence), ranked by how usual
// the states are and by the Ewald energy; the mean of the best equivalent
// solutions becomes the atoms' charge. Every step is listed on Lun.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "runtime/teams.h"

namespace zorl {
namespace {

struct Element_Record {
  std::string Elem_Symbol;  // 2 characters
  std::string Elem_Label;   // 10 characters
  int32_t Elem_Z = 0;
  int32_t Elem_Role = 0;  // +1 cation, -1 anion
};

// The working record of one call (released with it).
struct Ion_Census_Type {
  int32_t N_Elements = 0;
  std::vector<int32_t> Element_Of;     // per atom, 1-based element number
  std::vector<bool> Anion_Candidate;   // per atom
  std::vector<int32_t> Neighbour_Of;   // per atom, 1-based index in A
  std::vector<int32_t> Role_Of;        // per atom
  std::vector<Element_Record> Elements;
  ATOMS_CELL_TYPE Sites;
  std::vector<int32_t> Site_Of;        // per cell-list position, 1-based
  std::vector<float> Site_Occupancy;   // per site
};

const std::string Dash16 = "    ----------------";
const std::string Dash23 = "    -----------------------";
const std::string Dash46 = "    ----------------------------------------------";

void fail(const std::string& text) { Charges_Error_State.set(text); }

void put(int32_t lun, std::initializer_list<std::string> lines) {
  for (const std::string& l : lines) rt::write_line(lun, l);
}

// A step's heading, an empty line and the title of its table between rules.
void heading(int32_t lun, const std::string& step, const std::string& rule, const std::string& title) {
  put(lun, {step, "", rule, title, rule});
}

// One row (1-based entries) of an oxidation-state table; an atomic number
// outside the table has no states.
int32_t state(const rt::Array<int32_t, 2>& table, int32_t i, int32_t z) {
  return z >= 1 && z <= Oxidation_Elements ? table(i, z) : 0;
}

bool is_usual(float v, int32_t z) {
  for (int32_t i = 1; i <= 8; ++i)
    if (v == static_cast<float>(state(Usual_Oxidation_States, i, z))) return true;
  return false;
}

double electronegativity(int32_t z) { return z >= 1 && z <= Oxidation_Elements ? Electronegativity_Table(z) : 0.0; }

bool transition_or_rare_earth(int32_t z) {
  return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 80) || z >= 89;
}

// Penalty of one solution: for every element off its usual states, the
// distance (truncated) to the nearest usual state of its role.
void penalty_of(const float* v, const std::vector<Element_Record>& el, int32_t& penalty, int32_t& unusual) {
  penalty = 0;
  unusual = 0;
  for (size_t e = 0; e < el.size(); ++e) {
    const int32_t z = el[e].Elem_Z;
    if (is_usual(v[e], z)) continue;
    ++unusual;
    int32_t d = 100;
    for (int32_t i = 1; i <= 8; ++i) {
      const int32_t u = state(Usual_Oxidation_States, i, z);
      if (u == 0) break;
      if ((el[e].Elem_Role == 1 && u > 0) || (el[e].Elem_Role == -1 && u < 0))
        d = std::min(d, static_cast<int32_t>(std::fabs(v[e] - static_cast<float>(u))));
    }
    penalty += d;
  }
}

struct Solutions {
  int32_t n_el = 0;
  std::vector<float> v;  // n_el per solution
  size_t count() const { return n_el == 0 ? 0 : v.size() / static_cast<size_t>(n_el); }
  const float* at(size_t s) const { return v.data() + s * static_cast<size_t>(n_el); }
};

// The valence search, ranking and result (after the census).
void search_charges(const CELL_TYPE& cell, ATOM_LIST_TYPE& A, Ion_Census_Type& c,
                    const std::vector<int32_t>& positions_of, int32_t lun) {
  const int32_t n = A.Num_Atoms;
  const int32_t ne = c.N_Elements;
  // 1. Valence lists.
  std::vector<std::vector<int32_t>> val(static_cast<size_t>(ne));
  for (int32_t e = 0; e < ne; ++e) {
    const Element_Record& r = c.Elements[static_cast<size_t>(e)];
    for (int32_t i = 1; i <= 11; ++i) {
      const int32_t v = state(Reported_Oxidation_States, i, r.Elem_Z);
      if (v == 0) break;
      if ((r.Elem_Role == 1 && v >= 1) || (r.Elem_Role == -1 && v < 0)) val[static_cast<size_t>(e)].push_back(v);
    }
    if (val[static_cast<size_t>(e)].empty()) val[static_cast<size_t>(e)].push_back(0);
  }
  // 2. Valence listing; oxygen keeps its first valence only.
  heading(lun, " => Extracting valences from Oxidation States Table....", Dash46, "    Ion, Usual / (Reported) valences");
  for (int32_t e = 0; e < ne; ++e) {
    const Element_Record& r = c.Elements[static_cast<size_t>(e)];
    auto& list = val[static_cast<size_t>(e)];
    if (r.Elem_Z == 8) list.resize(1);
    std::string line = rt::write_string("(4X,A4)", r.Elem_Symbol);
    // Pieces of one record: blanks that end a piece are kept by hand.
    for (int32_t v : list)
      line += is_usual(static_cast<float>(v), r.Elem_Z) ? rt::write_string("(3X,I2)", v) + " "
                                                        : rt::write_string("(2X,A,I2,A)", "(", v, ")");
    rt::write_line(lun, line);
  }
  rt::write_line(lun, Dash46);
  rt::write_line(lun, "");
  // 3. Integer combinations, in odometer order (last element fastest).
  rt::write_line(lun, " => Searching for combinations that fulfill the electroneutrality rule...");
  rt::write_line(lun, "");
  // At most 11 valences per element: the product is exact in double.
  double k_all = 1.0;
  for (const auto& list : val) k_all *= static_cast<double>(list.size());
  int64_t transitions = 0;
  for (const Element_Record& r : c.Elements) transitions += transition_or_rare_earth(r.Elem_Z) ? 1 : 0;
  // The search is exhaustive: refuse before any table is sized.
  auto too_many = [&](double count) {
    char text[40];
    std::snprintf(text, sizeof text, "%.0f", count);
    fail(" => " + std::string(text) + " valence combinations exceed the limit of " +
         std::to_string(Max_Charge_Combinations) + ". Unable to set charges");
  };
  if (k_all > static_cast<double>(Max_Charge_Combinations)) return too_many(k_all);
  const int64_t K = static_cast<int64_t>(k_all);
  auto combination = [&](int64_t k, std::vector<float>& out) {
    for (int32_t e = ne - 1; e >= 0; --e) {
      const auto& list = val[static_cast<size_t>(e)];
      const int64_t m = static_cast<int64_t>(list.size());
      out[static_cast<size_t>(e)] = static_cast<float>(list[static_cast<size_t>(k % m)]);
      k /= m;
    }
  };
  auto charge_sum = [&](const std::vector<float>& v, int32_t skip) {
    float q = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t e = c.Element_Of[static_cast<size_t>(i - 1)];
      if (e == skip) continue;
      q += A.Atoms(i).Occ * v[static_cast<size_t>(e - 1)];
    }
    return q;
  };
  Solutions sol;
  sol.n_el = ne;
  std::vector<float> v(static_cast<size_t>(ne));
  for (int64_t k = 0; k < K; ++k) {
    combination(k, v);
    if (std::fabs(charge_sum(v, 0)) < 1.0e-4f) sol.v.insert(sol.v.end(), v.begin(), v.end());
  }
  // 4. Mixed valences of one transition or rare-earth element.
  if (sol.count() == 0) {
    rt::write_line(lun, "    No solution found with integer valences ");
    rt::write_line(lun, "    Trying solutions with non-integer valences (mixed valence)");
    rt::write_line(lun, "");
    if (transitions == 0) return fail(" => No transition / earth-rare ion found. Unable to set charges");
    if (k_all * static_cast<double>(transitions) > static_cast<double>(Max_Charge_Combinations))
      return too_many(k_all * static_cast<double>(transitions));
    for (int32_t t = 1; t <= ne; ++t) {
      if (!transition_or_rare_earth(c.Elements[static_cast<size_t>(t - 1)].Elem_Z)) continue;
      float o_t = 0.0f;
      for (int32_t i = 1; i <= n; ++i)
        if (c.Element_Of[static_cast<size_t>(i - 1)] == t) o_t += A.Atoms(i).Occ;
      // An element absent from the cell (occupancies summing to 0) cannot
      // balance the charge.
      if (o_t == 0.0f) continue;
      for (int64_t k = 0; k < K; ++k) {
        combination(k, v);
        v[static_cast<size_t>(t - 1)] = -charge_sum(v, t) / o_t;
        sol.v.insert(sol.v.end(), v.begin(), v.end());
      }
    }
    if (sol.count() == 0) return fail(" => No solution found. Unable to set charges");
  }
  // 5. Penalties: one static parallel loop, each solution written by its
  // own iteration only, so the result does not depend on the threads.
  const int64_t ns_all = static_cast<int64_t>(sol.count());
  std::vector<int32_t> penalty(static_cast<size_t>(ns_all)), unusual(static_cast<size_t>(ns_all));
#pragma omp parallel for schedule(static) \
    num_threads(rt::Region_Team(32.0 * double(ns_all) * double(c.Elements.size()), rt::Operations_Per_Thread, ns_all))
  for (int64_t s = 0; s < ns_all; ++s)
    penalty_of(sol.at(static_cast<size_t>(s)), c.Elements, penalty[static_cast<size_t>(s)],
               unusual[static_cast<size_t>(s)]);
  // 6. Counts.
  const int32_t p_min = *std::min_element(penalty.begin(), penalty.end());
  const int64_t n0 = std::count(unusual.begin(), unusual.end(), 0);
  rt::write(lun, "(4X,I10,A)", static_cast<int32_t>(ns_all), " solutions found");
  rt::write(lun, "(4X,I10,A)", static_cast<int32_t>(n0), " solutions with usual formal charges (penalty = 0)");
  rt::write_line(lun, "");
  // 7. Reduction; 8. order by penalty (stable).
  std::vector<size_t> order;
  for (int64_t s = 0; s < ns_all; ++s)
    if (ns_all <= 100 || penalty[static_cast<size_t>(s)] == p_min) order.push_back(static_cast<size_t>(s));
  if (ns_all > 100) {
    rt::write_line(lun, "    number of solutions too large");
    rt::write_line(lun, "    work only with solutions with the minimum penalty");
    rt::write_line(lun, "");
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return penalty[a] < penalty[b]; });
  // 9. Energies: each site carries the occupancy-weighted mean valence of
  // the atoms on it; a site of occupancy 0 carries none.
  rt::write_line(lun, " => Computing energies...");
  rt::write_line(lun, "");
  std::vector<double> energy(static_cast<size_t>(ns_all), 0.0);
  ATOMS_CELL_TYPE& sites = c.Sites;
  for (size_t s : order) {
    const float* sv = sol.at(s);
    for (int32_t k = 1; k <= sites.Cell_Atom_Count; ++k) sites.Cell_Charges(k) = 0.0f;
    for (int32_t i = 1, p = 0; i <= n; ++i) {
      const float vi = sv[c.Element_Of[static_cast<size_t>(i - 1)] - 1];
      for (int32_t m = 0; m < positions_of[static_cast<size_t>(i - 1)]; ++m, ++p) {
        const int32_t site = c.Site_Of[static_cast<size_t>(p)];
        const float so = c.Site_Occupancy[static_cast<size_t>(site - 1)];
        if (so != 0.0f) sites.Cell_Charges(site) += vi * A.Atoms(i).Occ / so;
      }
    }
    Ewald_Energy(cell.Cr_Orth_cel, cell.Volume, sites, energy[s]);
  }
  // 10. Within equal penalties, order by energy (stable).
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return penalty[a] < penalty[b] || (penalty[a] == penalty[b] && energy[a] < energy[b]);
  });
  // 11. Solution table.
  std::string dash = "     ";
  std::string head;
  for (int32_t e = 0; e < ne; ++e) {
    dash += "---------";
    head += rt::write_string("(5X,A4)", c.Elements[static_cast<size_t>(e)].Elem_Symbol);
  }
  dash += "---------------------";
  rt::write_line(lun, dash);
  rt::write_line(lun, head + "  Energy (eV/atom) Penalty");
  rt::write_line(lun, dash);
  for (size_t s : order) {
    std::string line = "    ";
    for (int32_t e = 0; e < ne; ++e) line += rt::write_string("(F5.2)", sol.at(s)[e]) + "    ";
    line += rt::write_string("(5X,F8.3,I9)", energy[s], penalty[s]);
    rt::write_line(lun, line);
  }
  rt::write_line(lun, dash);
  rt::write_line(lun, "");
  // 12. Equivalent solutions.
  const size_t first = order.front();
  int32_t n_eq = 1;
  for (size_t j = 1; j < order.size(); ++j)
    if (penalty[order[j]] == penalty[first] &&
        std::fabs(energy[order[j]] - energy[first]) < static_cast<double>(0.001f))
      ++n_eq;
  if (n_eq >= 2) {
    rt::write(lun, "(5X,I2,A)", n_eq, " equivalent solutions found.");
    rt::write(lun, "(8X,A)", "final solution = average of equivalent solutions");
    rt::write_line(lun, "");
  }
  // 13. Result.
  bool non_integer = false;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t e = c.Element_Of[static_cast<size_t>(i - 1)] - 1;
    float sum = 0.0f;
    for (int32_t j = 0; j < n_eq && j < static_cast<int32_t>(order.size()); ++j) sum += sol.at(order[j])[e];
    const float q = sum / static_cast<float>(n_eq);
    A.Atoms(i).Charge = q;
    if (std::fabs(std::fabs(q) - std::round(std::fabs(q))) > 0.001f) non_integer = true;
  }
  if (non_integer) {
    rt::write_line(lun, " => WARNING: Non-integer valences found");
    rt::write_line(lun, "");
  }
}

// The census up to the roles; false when it ends the call (a trivial case
// or a failure).
bool census(const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell, ATOM_LIST_TYPE& A, Ion_Census_Type& c,
            std::vector<int32_t>& positions_of, int32_t lun) {
  const int32_t n = A.Num_Atoms;
  // 4. Cell positions (no atom is changed before every orbit is known).
  std::vector<RealVec3> cell_list;
  positions_of.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 1; i <= n; ++i) {
    int32_t count = 0;
    std::vector<RealVec3> images;
    Point_Orbit(A.Atoms(i).X, spg, count, images);
    if (count != A.Atoms(i).Mult) {
      fail("Error in multiplicities. Check space group (or increase epsg)");
      return false;
    }
    cell_list.insert(cell_list.end(), images.begin(), images.begin() + count);
    positions_of[static_cast<size_t>(i - 1)] = count;
  }
  // 5. Distinct sites: coordinates within 0.01 (no reduction modulo 1).
  std::vector<RealVec3> sites;
  c.Site_Of.assign(cell_list.size(), 0);
  for (int32_t i = 1, p = 0; i <= n; ++i)
    for (int32_t m = 0; m < positions_of[static_cast<size_t>(i - 1)]; ++m, ++p) {
      const RealVec3& x = cell_list[static_cast<size_t>(p)];
      size_t k = 0;
      while (k < sites.size() && !(std::fabs(x(1) - sites[k](1)) < 0.01f && std::fabs(x(2) - sites[k](2)) < 0.01f &&
                                   std::fabs(x(3) - sites[k](3)) < 0.01f))
        ++k;
      if (k == sites.size()) {
        sites.push_back(x);
        c.Site_Occupancy.push_back(0.0f);
      }
      c.Site_Of[static_cast<size_t>(p)] = static_cast<int32_t>(k + 1);
      c.Site_Occupancy[k] += A.Atoms(i).Occ;
    }
  const int32_t ns = static_cast<int32_t>(sites.size());
  c.Sites.Cell_Atom_Count = ns;
  c.Sites.Cell_Coords.allocate(3, std::max(ns, 1));
  c.Sites.Cell_Charges.allocate(std::max(ns, 1));
  c.Sites.Cell_Charges.fill(0.0f);
  for (int32_t k = 1; k <= ns; ++k)
    for (int32_t j = 1; j <= 3; ++j) c.Sites.Cell_Coords(j, k) = sites[static_cast<size_t>(k - 1)](j);
  // 6. Element census.
  Fill_Chemical_Table();
  Fill_Oxidation_States_11();
  Fill_Oxidation_States_8();
  c.Element_Of.assign(static_cast<size_t>(n), 0);
  c.Anion_Candidate.assign(static_cast<size_t>(n), false);
  int32_t candidates = 0;
  for (int32_t i = 1; i <= n; ++i) {
    ATOM_TYPE& a = A.Atoms(i);
    const std::string symbol = a.Chem_Symbol;
    Atomic_Number_Of(symbol, a.Chem_Symbol, &a.Z);
    a.Chem_Symbol = rt::fit(a.Chem_Symbol, 2);
    for (int32_t j = 1; j < i; ++j)
      if (A.Atoms(j).Chem_Symbol == a.Chem_Symbol) {
        c.Element_Of[static_cast<size_t>(i - 1)] = c.Element_Of[static_cast<size_t>(j - 1)];
        break;
      }
    if (c.Element_Of[static_cast<size_t>(i - 1)] == 0) c.Element_Of[static_cast<size_t>(i - 1)] = ++c.N_Elements;
    for (int32_t k = 1; k <= 11; ++k)
      if (state(Reported_Oxidation_States, k, a.Z) < 0) c.Anion_Candidate[static_cast<size_t>(i - 1)] = true;
    if (c.Anion_Candidate[static_cast<size_t>(i - 1)]) ++candidates;
  }
  // 7. Census listing.
  rt::write(lun, "(A,I2)", " => Number of elements found: ", c.N_Elements);
  rt::write_line(lun, "");
  heading(lun, " => Searching ions that can be anions....", Dash16, "    Anion candidates");
  for (int32_t i = 1; i <= n; ++i)
    rt::write(lun, "(4X,A4,9X,A)", A.Atoms(i).Label, c.Anion_Candidate[static_cast<size_t>(i - 1)] ? "YES" : " NO");
  rt::write_line(lun, Dash16);
  rt::write_line(lun, "");
  // 8. Trivial cases.
  auto zero_charges = [&]() {
    for (int32_t i = 1; i <= n; ++i) A.Atoms(i).Charge = 0.0f;
  };
  if (c.N_Elements == 1) {
    zero_charges();
    rt::write_line(lun, "");
    rt::write_line(lun, " => This is an element. All charges are have been set to zero");
    return false;
  }
  if (candidates == 0) {
    zero_charges();
    rt::write_line(lun, "");
    rt::write_line(lun, " => No anions candidates have been found");
    rt::write_line(lun, "    All charges have been set to zero");
    return false;
  }
  // 9. Nearest neighbours.
  Calc_Distances_Angles(4.0f, 0.0f, cell, spg, A);
  heading(lun, " => Computing first neighbor distance, needed to define cations and anions...", Dash23,
          "    First neighbor distance");
  const COORDINATION_TABLE_TYPE& t = Coordination_Table;
  c.Neighbour_Of.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 1; i <= n; ++i) {
    float best = 1.0e8f;
    int32_t j = 0;
    if (i <= t.Atoms_Count)
      for (int32_t k = 1; k <= t.Max_Neighbours; ++k) {
        const int32_t nb = t.Neighbour_Atom(k, i);
        if (nb == 0) continue;
        if (t.Neighbour_Dist(k, i) < best) {
          best = t.Neighbour_Dist(k, i);
          j = nb;
        }
      }
    if (j < 1 || j > n) {
      fail(" => Error! Coordination for atom: " + A.Atoms(i).Chem_Symbol + " is zero. Increase Dmax!");
      return false;
    }
    c.Neighbour_Of[static_cast<size_t>(i - 1)] = j;
    rt::write(lun, "(4X,A4,2X,A4,7X,F6.3)", A.Atoms(i).Label, A.Atoms(j).Label, best);
  }
  rt::write_line(lun, Dash23);
  rt::write_line(lun, "");
  // 10. Roles.
  Fill_Electronegativity_Table();
  c.Role_Of.assign(static_cast<size_t>(n), 1);
  for (int32_t i = 1; i <= n; ++i) {
    if (!c.Anion_Candidate[static_cast<size_t>(i - 1)]) continue;
    const int32_t j = c.Neighbour_Of[static_cast<size_t>(i - 1)];
    if (c.Anion_Candidate[static_cast<size_t>(j - 1)])
      c.Role_Of[static_cast<size_t>(i - 1)] =
          electronegativity(A.Atoms(j).Z) > electronegativity(A.Atoms(i).Z) ? 1 : -1;
    else
      c.Role_Of[static_cast<size_t>(i - 1)] = -1;
  }
  heading(lun, " => Anion / Cation assignment....", Dash16, "    Anions / Cations");
  for (int32_t i = 1; i <= n; ++i)
    rt::write(lun, "(4X,A4,6X,A)", A.Atoms(i).Label, c.Role_Of[static_cast<size_t>(i - 1)] == 1 ? "CATION" : " ANION");
  rt::write_line(lun, Dash16);
  rt::write_line(lun, "");
  // 11. Pair test.
  bool pair_error = false;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t j = c.Neighbour_Of[static_cast<size_t>(i - 1)];
    const int32_t r = c.Role_Of[static_cast<size_t>(i - 1)];
    if (r != c.Role_Of[static_cast<size_t>(j - 1)]) continue;
    pair_error = true;
    rt::write_line(lun, " => Error! The pair " + rt::trim(A.Atoms(i).Label) + "-" + rt::trim(A.Atoms(j).Label) +
                            (r == 1 ? " is a CATION-CATION pair" : " is an ANION-ANION pair"));
  }
  if (pair_error) {
    fail(" => Error in first-neighbor:  Cation-Cation or Anion-Anion first-neighbor pairs have been found");
    return false;
  }
  // 12. Element records and element test.
  bool element_error = false;
  c.Elements.assign(static_cast<size_t>(c.N_Elements), Element_Record{});
  for (int32_t e = 1; e <= c.N_Elements; ++e) {
    int32_t j = 1;
    while (c.Element_Of[static_cast<size_t>(j - 1)] != e) ++j;
    const ATOM_TYPE& aj = A.Atoms(j);
    c.Elements[static_cast<size_t>(e - 1)] =
        Element_Record{aj.Chem_Symbol, rt::fit(aj.Label, 10), aj.Z, c.Role_Of[static_cast<size_t>(j - 1)]};
    for (int32_t k = j + 1; k <= n; ++k)
      if (c.Element_Of[static_cast<size_t>(k - 1)] == e &&
          c.Role_Of[static_cast<size_t>(k - 1)] != c.Role_Of[static_cast<size_t>(j - 1)]) {
        element_error = true;
        rt::write(lun, "(A,I4,A,I4,A)", " => Error! Atom ", j, " and Atom ", k, " must be both cations or anions");
      }
  }
  if (element_error) {
    fail(" => Error in element:  Cations and anions found for an element");
    return false;
  }
  return true;
}

}  // namespace

void SET_FORMAL_CHARGES(const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell, ATOM_LIST_TYPE& A,
                        std::optional<float> epsg, std::optional<int32_t> lun_in) {
  // 1. Entry: the flag is cleared, the message of an earlier failure kept.
  Charges_Error_State.error = false;
  const int32_t lun = lun_in.value_or(6);
  // 2. Banner.
  const std::string equals = "             ============================";
  const std::string stars = "    ***********************************************";
  put(lun, {"", "", equals, "             ====== FORMAL CHARGES ======", equals, stars,
            "    *  Formal charges from  *.cfl or *.cif files  *", stars,
            "      (" + std::string(Formal_Charges_Credit) + " - OXN, version: July 2018)", "", " ", ""});
  // 3. Set-up; the caller's tolerance comes back at the common exit.
  const float saved = Get_Epsilon();
  Set_Epsilon(epsg.value_or(0.01f));
  rt::write(lun, "(A,I3)", "    Space Group Number: ", spg.Number);
  rt::write_line(lun, "    Space Group Symbol: " + rt::fit(spg.HM_Symbol, 20));
  rt::write_line(lun, "");
  {
    Ion_Census_Type c;
    std::vector<int32_t> positions_of;
    if (census(spg, cell, A, c, positions_of, lun)) search_charges(cell, A, c, positions_of, lun);
  }
  // 13. Common exit (working data released with the census above).
  Set_Epsilon(saved);
}

}  // namespace zorl
