// Atoms with their equivalent positions, the atoms of a unit cell with their
// neighbours, and the species-pair texts built from atom labels.
#include <array>
#include <cmath>
#include <limits>
#include <new>

#include "crystlib/atoms/zorl_atoms.h"
#include "runtime/text.h"

namespace zorl {

void Allocate_Atom_Equiv(int32_t mult, ATOM_EQUIV_TYPE& atom) {
  const int32_t m = std::max(mult, 0);
  atom.Labels.deallocate();
  atom.X.deallocate();
  atom.Labels.allocate(m);
  atom.Labels.fill(std::string(Atom_Label_Length, ' '));
  atom.X.allocate(3, m);
  atom.Mult = m;
}

void Allocate_Atom_Equiv_List(int32_t n, ATOM_EQUIV_LIST_TYPE& list) {
  const int32_t m = std::max(n, 0);
  list.Atoms.deallocate();
  list.Atoms.allocate(m);
  list.Num_Atoms = m;
}

void Remove_Atom_Equiv_List(ATOM_EQUIV_LIST_TYPE& list) {
  list.Atoms.deallocate();
  list.Num_Atoms = 0;
}

int32_t Atoms_Cell_Neighbour_Capacity(int32_t atoms, float dmax) {
  // 0.74048 is the packing fraction of close-packed spheres: the number of
  // atoms of radius 1.1/2 angstrom that fit within dmax, an upper bound of
  // the neighbours a site can have.
  const float r = dmax / 1.1f;
  const int32_t packed = nint(0.74048f * r * r * r);
  return std::max(atoms, packed);
}

namespace {

enum Sizing { Kept, Fresh };

// A component already allocated with the requested shape keeps its values;
// one that is unallocated, or allocated with another shape (whose indices
// the new count would overrun), is allocated anew and zeroed.
template <class T, int Rank>
Sizing sized_as(rt::Array<T, Rank>& a, const std::array<int32_t, Rank>& dims) {
  if (a.allocated()) {
    bool same = true;
    for (int d = 0; d < Rank; ++d) same = same && a.lbound(d + 1) == 1 && a.size(d + 1) == dims[d];
    if (same) return Kept;
    a.deallocate();
  }
  if constexpr (Rank == 1) a.allocate(dims[0]);
  if constexpr (Rank == 2) a.allocate(dims[0], dims[1]);
  if constexpr (Rank == 3) a.allocate(dims[0], dims[1], dims[2]);
  return Fresh;
}

}  // namespace

void Allocate_Atoms_Cell(const ATOM_LIST_TYPE& list, int32_t m, float dmax, ATOMS_CELL_TYPE& cell) {
  const int64_t n_atoms = static_cast<int64_t>(std::max(list.Num_Atoms, 0)) * std::max(m, 0);
  const int64_t capacity = Atoms_Cell_Neighbour_Capacity(static_cast<int32_t>(std::min<int64_t>(n_atoms, INT32_MAX)),
                                                         std::isfinite(dmax) ? std::max(dmax, 0.0f) : 0.0f);
  const int64_t distinct = n_atoms * capacity;
  // The shift array holds 3 x capacity x atoms reals: every count must stay
  // within the 32-bit range the record's counters use.
  if (n_atoms > INT32_MAX || distinct > INT32_MAX / 3) {
    Atoms_Error_State.set(" Atoms of the cell exceed the capacity of the atoms-cell record");
    Remove_Atoms_Cell(cell);
    return;
  }
  const auto n = static_cast<int32_t>(n_atoms);
  const auto cap = static_cast<int32_t>(capacity);
  const std::string blank(Atom_Label_Length, ' ');
  try {
    if (sized_as(cell.Cell_Labels, {n}) == Fresh) cell.Cell_Labels.fill(blank);
    sized_as(cell.Cell_Coords, {3, n});
    sized_as(cell.Cell_Charges, {n});
    sized_as(cell.Cell_Occupancies, {n});
    sized_as(cell.Cell_Species, {n});
    sized_as(cell.Cell_Neighbour_Count, {n});
    sized_as(cell.Cell_Neighbour_Atom, {cap, n});
    sized_as(cell.Cell_Neighbour_Dist, {cap, n});
    sized_as(cell.Cell_Neighbour_Shift, {3, cap, n});
    sized_as(cell.Distinct_Dist, {static_cast<int32_t>(distinct)});
    if (sized_as(cell.Distinct_Pair, {static_cast<int32_t>(distinct)}) == Fresh) cell.Distinct_Pair.fill(blank);
  } catch (const std::bad_alloc&) {
    Atoms_Error_State.set(" Not enough memory for the atoms-cell record");
    Remove_Atoms_Cell(cell);
    return;
  }
  cell.Cell_Atom_Count = n;
  cell.Neighbour_Capacity = cap;
  cell.Distinct_Capacity = static_cast<int32_t>(distinct);
}

void Remove_Atoms_Cell(ATOMS_CELL_TYPE& cell) { cell = ATOMS_CELL_TYPE{}; }

namespace {

// The part of a label before its first "_", or nothing when it has none.
bool label_stem(std::string_view label, std::string_view& stem) {
  const int i = rt::index(label, "_");
  if (i == 0) return false;
  stem = label.substr(0, static_cast<size_t>(i - 1));
  return true;
}

// The stem (cut to the 4 characters a half holds) is the start of half.
bool stem_starts_half(std::string_view stem, std::string_view half) {
  if (stem.size() > 4) stem = stem.substr(0, 4);
  return half.substr(0, stem.size()) == stem;
}

}  // namespace

bool Match_Label_Pair(std::string_view label1, std::string_view label2, std::string_view pair) {
  std::string_view s1, s2;
  if (!label_stem(label1, s1) || !label_stem(label2, s2)) return false;
  const std::string text = rt::fit(pair, 8);
  const std::string_view first = std::string_view(text).substr(0, 4);
  const std::string_view second = std::string_view(text).substr(4, 4);
  return (stem_starts_half(s1, first) && stem_starts_half(s2, second)) ||
         (stem_starts_half(s1, second) && stem_starts_half(s2, first));
}

std::string Label_Pair_Text(std::string_view label1, std::string_view label2) {
  auto part = [](std::string_view label) {
    std::string_view stem;
    if (!label_stem(label, stem)) stem = label;
    return rt::fit(stem, 4);
  };
  return part(label1) + part(label2);
}

}  // namespace zorl
