// The connectivity of a molecule in Cartesian coordinates: bonds from the
// interatomic distances, a reordering that lets every atom follow one it is
// bonded to, and the three reference atoms of each atom's Z-matrix line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"

namespace zorl {

using namespace molecule_detail;

namespace {

// The bonds of every atom: the bonded atoms in increasing order with their
// distances. Only bonded pairs have a distance (the rest count as 0), so the
// lists stand for the whole n x n distance table without its memory.
struct Bond {
  int32_t atom;
  float distance;
};
using Bond_Lists = std::vector<std::vector<Bond>>;  // index 1..n

Bond_Lists find_bonds(const MOLECULE_TYPE& m, float dmin, float dmax) {
  const int32_t n = m.N_Atoms;
  Bond_Lists bonds(static_cast<size_t>(n) + 1);
  const std::string hydrogen = "H   ";
  for (int32_t a = 1; a < n; ++a) {
    const RealVec3 pa = atom_coor(m, a);
    for (int32_t b = a + 1; b <= n; ++b) {
      const float d = Distance_Coord_Type(pa, atom_coor(m, b));
      // Coincident atoms are never bonded: a zero distance is no bond.
      if (!(d >= dmin && d <= dmax) || d <= 0.0f) continue;
      if (m.Atom_Species(a) == hydrogen && m.Atom_Species(b) == hydrogen) continue;
      bonds[a].push_back({b, d});
      bonds[b].push_back({a, d});
    }
  }
  for (auto& list : bonds)
    std::sort(list.begin(), list.end(), [](const Bond& x, const Bond& y) { return x.atom < y.atom; });
  return bonds;
}


// The reordering: atom 1 first, then, atom r by atom r, the atoms bonded to
// r that are not yet placed; atoms bonded to nothing keep their order at the
// end, so every atom has its place.
std::vector<int32_t> bond_order(const Bond_Lists& bonds, int32_t n) {
  std::vector<char> placed(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> order{1};
  placed[1] = 1;
  for (int32_t r = 1; r <= n; ++r)
    for (const Bond& c : bonds[r])
      if (!placed[c.atom]) {
        placed[c.atom] = 1;
        order.push_back(c.atom);
      }
  for (int32_t c = 1; c <= n; ++c)
    if (!placed[c]) order.push_back(c);
  return order;
}

// Copies every per-atom entry of atom `from` of src to atom `to` of dst.
template <class T, int Rank>
void copy_atom(const rt::Array<T, Rank>& src, rt::Array<T, Rank>& dst, int32_t from, int32_t to) {
  if (!src.allocated()) return;
  const int64_t values = Rank == 1 ? 1 : src.size(1);
  const T* s = src.data() + (from - 1) * values;
  std::copy(s, s + values, dst.data() + (to - 1) * values);
}

void reorder(MOLECULE_TYPE& m, const std::vector<int32_t>& order) {
  MOLECULE_TYPE w = m;
  for (int32_t g = 2; g <= m.N_Atoms; ++g) {
    const int32_t a = order[static_cast<size_t>(g) - 1];
    copy_atom(m.Atom_Name, w.Atom_Name, a, g);
    copy_atom(m.Atom_Species, w.Atom_Species, a, g);
    copy_atom(m.Atom_Z, w.Atom_Z, a, g);
    copy_atom(m.Atom_Aux_Pair, w.Atom_Aux_Pair, a, g);
    copy_atom(m.Coor, w.Coor, a, g);
    copy_atom(m.Coor_Codes, w.Coor_Codes, a, g);
    copy_atom(m.Coor_Refs, w.Coor_Refs, a, g);
    copy_atom(m.Biso, w.Biso, a, g);
    copy_atom(m.Biso_Codes, w.Biso_Codes, a, g);
    copy_atom(m.Biso_Refs, w.Biso_Refs, a, g);
    copy_atom(m.Occ, w.Occ, a, g);
    copy_atom(m.Occ_Codes, w.Occ_Codes, a, g);
    copy_atom(m.Occ_Refs, w.Occ_Refs, a, g);
    copy_atom(m.Neighbour_Count, w.Neighbour_Count, a, g);
    copy_atom(m.Neighbours, w.Neighbours, a, g);
    copy_atom(m.Neighbour_Data, w.Neighbour_Data, a, g);
    copy_atom(m.Ref_Atoms, w.Ref_Atoms, a, g);
  }
  m = std::move(w);
}

// The reference searches of atom k over the atoms 1..k-1.
class Reference_Search {
 public:
  Reference_Search(const Bond_Lists& bonds, int32_t k) : bonds_(bonds), k_(k) {}

  // The bonded atom before k nearest to x, not excluded; lower position on
  // equal distances; 1 when none qualifies.
  int32_t nearest(int32_t x, int32_t ex1 = 0, int32_t ex2 = 0) const {
    int32_t best = 0;
    float best_d = 0.0f;
    for (const Bond& c : bonds_[x]) {
      if (c.atom > k_ - 1) break;
      if (c.atom == ex1 || c.atom == ex2) continue;
      if (best == 0 || c.distance < best_d) {
        best = c.atom;
        best_d = c.distance;
      }
    }
    return best == 0 ? 1 : best;
  }

  // Whether some atom c before k has the bond-table entry (x, c) positive and
  // different from both values: the entry of a bonded pair is its smaller
  // position, so this asks for an atom bonded to x that stands before x.
  bool entry_other_than(int32_t x, int32_t v1, int32_t v2) const {
    for (const Bond& c : bonds_[x]) {
      if (c.atom > k_ - 1) break;
      const int32_t entry = c.atom < x ? c.atom : x;
      if (entry != v1 && entry != v2) return true;
    }
    return false;
  }

 private:
  const Bond_Lists& bonds_;
  int32_t k_;
};

}  // namespace

void Connectivity(MOLECULE_TYPE& Molecule, std::optional<float> Dmin, std::optional<float> Dmax) {
  const float dmin = Dmin.value_or(0.6f), dmax = Dmax.value_or(3.0f);
  if (Molecule.Coordinates_Type != "C") {
    fail("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    return;
  }
  const int32_t n = Molecule.N_Atoms;
  if (n < 1) return;
  Bond_Lists bonds = find_bonds(Molecule, dmin, dmax);
  bool reorder_needed = false;
  for (int32_t k = 2; k <= n && !reorder_needed; ++k) {
    bool before = false;
    for (const Bond& c : bonds[k]) before = before || c.atom < k;
    reorder_needed = !before;
  }
  if (reorder_needed) {
    reorder(Molecule, bond_order(bonds, n));
    bonds = find_bonds(Molecule, dmin, dmax);
  }
  std::vector<int32_t> refs(3 * (static_cast<size_t>(n) + 1), 0);
  for (int32_t k = 2; k <= n; ++k) {
    const Reference_Search search(bonds, k);
    const int32_t n1 = search.nearest(k);
    int32_t n2 = 0, n3 = 0;
    if (k >= 3) {
      if (search.entry_other_than(n1, n1, n1))
        n2 = search.nearest(n1);
      else if (search.entry_other_than(k, n1, n1))
        n2 = search.nearest(k, n1);
      else
        n2 = n1 == 1 ? 2 : 1;
    }
    if (k >= 4) {
      if (search.entry_other_than(n2, n1, n2))
        n3 = search.nearest(n2, n1, n2);
      else if (search.entry_other_than(n1, n1, n2))
        n3 = search.nearest(n1, n1, n2);
      else if (search.entry_other_than(k, n1, n2))
        n3 = search.nearest(k, n1, n2);
      else
        for (n3 = 1; n3 == n1 || n3 == n2; ++n3) {
        }
    }
    refs[3 * k] = n1;
    refs[3 * k + 1] = n2;
    refs[3 * k + 2] = n3;
  }
  for (int32_t i = 1; i <= n; ++i)
    for (int d = 1; d <= 3; ++d) Molecule.Ref_Atoms(d, i) = refs[3 * i + d - 1];
}

}  // namespace zorl
