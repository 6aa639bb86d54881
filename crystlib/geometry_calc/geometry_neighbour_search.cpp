// The shared neighbour search of ZORL_GEOMETRY_CALC: margins, operator
// ranges, centring vectors and the pair list with its duplicate test.
#include "crystlib/geometry_calc/geometry_neighbour_search.h"

#include <algorithm>
#include <limits>

#include "runtime/format.h"

namespace zorl::geometry_search {
namespace {

// A margin of a finite quotient, kept inside the int32 range so that -N..N
// can be counted; a non-finite or negative one searches no translation.
int32_t margin_of(double m) {
  // Plus infinity, as from a zero cell length, gives the largest margin; NaN and minus infinity
  // give 0.
  if (!std::isfinite(m)) return m > 0 ? std::numeric_limits<int32_t>::max() - 1 : 0;
  // The lower bound is -1 because counting from -N to N then makes no step at all, while 0 still
  // leaves the zero translation.
  return static_cast<int32_t>(std::clamp(m, -1.0, static_cast<double>(std::numeric_limits<int32_t>::max() - 1)));
}

}  // namespace

std::array<int32_t, 3> Rounded_Margins(float dmax, const CELL_TYPE& cell, float c) {
  std::array<int32_t, 3> n{};
  for (int32_t q = 1; q <= 3; ++q) {
    const float m = dmax / cell.Lengths(q) + c;
    // nint: halves away from zero.
    n[static_cast<size_t>(q - 1)] = std::isfinite(m) ? margin_of(std::round(static_cast<double>(m))) : margin_of(m);
  }
  return n;
}

std::array<int32_t, 3> Truncated_Margins(float dmax, const CELL_TYPE& cell) {
  std::array<int32_t, 3> n{};
  for (int32_t q = 1; q <= 3; ++q) {
    const float m = dmax / cell.Lengths(q);
    // For dmax = 12 and a length of 5 the quotient 2.4 is cut to 2 and the margin is 3.
    n[static_cast<size_t>(q - 1)] = std::isfinite(m) ? margin_of(std::trunc(static_cast<double>(m)) + 1.0) : margin_of(m);
  }
  return n;
}

// With Centre_Code 2 the count is doubled, so the operators combined with the inversion centre
// follow the reduced ones. The pointers refer into group.Ops, which must not be reallocated while
// they are in use.
std::vector<const SYM_OPER_TYPE*> Reduced_Ops(const SPACE_GROUP_TYPE& group) {
  int32_t n = group.Num_Reduced_Ops;
  if (group.Centre_Code == 2) n *= 2;
  n = std::clamp(n, 0, group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size(1)) : 0);
  std::vector<const SYM_OPER_TYPE*> ops;
  for (int32_t j = 1; j <= n; ++j) ops.push_back(&group.Ops(j));
  return ops;
}

// Goes up to the full multiplicity, for a search that runs over the zero centring vector alone;
// capped by the operators actually stored.
std::vector<const SYM_OPER_TYPE*> All_Ops(const SPACE_GROUP_TYPE& group) {
  const int32_t n =
      std::clamp(group.Multiplicity, 0, group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size(1)) : 0);
  std::vector<const SYM_OPER_TYPE*> ops;
  for (int32_t j = 1; j <= n; ++j) ops.push_back(&group.Ops(j));
  return ops;
}

std::vector<RealVec3> Centring_Vectors(const SPACE_GROUP_TYPE& group) {
  std::vector<RealVec3> v;
  const int32_t n = group.Lattice_Vectors.allocated()
                        ? std::min(group.Num_Lattice_Points, static_cast<int32_t>(group.Lattice_Vectors.size(2)))
                        : 0;
  for (int32_t l = 1; l <= n; ++l)
    v.push_back(RealVec3{group.Lattice_Vectors(1, l), group.Lattice_Vectors(2, l), group.Lattice_Vectors(3, l)});
  // The result holds at least the zero vector, so a loop over it runs once even for a group
  // without lattice vectors.
  if (v.empty()) v.push_back(RealVec3{});
  return v;
}

// The larger of two bounds: n = 10 atoms with m = 8 operators and dmax = 4 give 80 by atoms and 10
// x 10 x 10 = 1000 by volume, so 1000. The result can exceed the int32 range, which callers test
// before converting it.
double Neighbour_Room(int32_t n, int32_t m, float dmax) {
  // The quotient and its cube in single precision, truncated. A limit that
  // is not a positive finite number asks for no room by volume.
  const float q = dmax / 0.4f;
  const float cube = q * q * q;
  const double by_volume = std::isfinite(cube) && cube > 0.0f ? std::trunc(static_cast<double>(cube)) : 0.0;
  // Multiplied as doubles, since the product of two int32 counts can overflow.
  const double by_atoms = static_cast<double>(std::max(n, 0)) * static_cast<double>(std::max(m, 0));
  return std::max(by_atoms, by_volume);
}

bool Start_Table_Search(const ATOM_LIST_TYPE& atoms, const SPACE_GROUP_TYPE& group, float dmax,
                        int32_t& max_neighbours) {
  // The reset comes first because the return value is read from the error flag; an error left from
  // an earlier call would look like a failed allocation.
  Reset_Geom_Error();
  Allocate_Coordination_Table(std::max(atoms.Num_Atoms, 0), group.Multiplicity, dmax, max_neighbours);
  return !Geom_Error_State.error;
}

void Write_Distance_Head(int32_t lu, float dmax, const std::string& label, const RealVec3& x0,
                         const std::string& column_head) {
  static const char* const rule = "    -------------------------------------------------------------------";
  rt::write(lu, "(/,/,A)", rule);
  rt::write(lu, "(A,F8.4,A,A,3F8.4)", "    Distances less than", dmax, "  to atom: ", label, x0(1), x0(2), x0(3));
  rt::write(lu, "(A,/,/)", rule);
  rt::write(lu, "(/,/,A,/,/)", column_head);
}

void Pair_List::restart(const RealVec3& centre) {
  // The centre becomes the first entry, so a candidate lying on the central atom is found as a
  // duplicate.
  entries_.clear();
  // The grid stores entry numbers, which mean nothing once the entries are cleared.
  if (!grid_.empty()) grid_ = {};
  entries_.push_back(centre);
}

std::array<int64_t, 3> Pair_List::cell_of(const RealVec3& x) {
  std::array<int64_t, 3> c{};
  for (int q = 0; q < 3; ++q) {
    // Rounded down rather than toward zero, so that small negative and small positive coordinates
    // fall into different cells of equal width.
    const double f = std::floor(static_cast<double>(x(q + 1)) / cell_size);
    // Coordinates of any search stay far inside this range; the clamp only
    // keeps a non-finite one from an undefined conversion.
    c[static_cast<size_t>(q)] = std::isfinite(f) ? static_cast<int64_t>(std::clamp(f, -4.0e18, 4.0e18)) : 0;
  }
  return c;
}

// Different cells may share a key. That costs a few extra comparisons but no wrong answer, because
// has_duplicate compares the coordinates themselves.
uint64_t Pair_List::key_of(const std::array<int64_t, 3>& c) {
  // Unsigned arithmetic: the mixing is meant to wrap.
  uint64_t h = 1469598103934665603ull;
  for (int64_t v : c) h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
  return h;
}

void Pair_List::index(int32_t entry) {
  grid_[key_of(cell_of(entries_[static_cast<size_t>(entry)]))].push_back(entry);
}

// Does not look for duplicates itself. Short lists stay without a grid; the entry that brings the
// size to grid_from indexes all of them, and later entries are indexed singly. has_duplicate
// switches at the same size, so the two tests must agree.
void Pair_List::add(const RealVec3& x) {
  entries_.push_back(x);
  if (entries_.size() == grid_from) {
    for (int32_t e = 0; e < static_cast<int32_t>(entries_.size()); ++e) index(e);
  } else if (entries_.size() > grid_from) {
    index(static_cast<int32_t>(entries_.size()) - 1);
  }
}

bool Pair_List::has_duplicate(const RealVec3& x) const {
  auto same = [&](const RealVec3& p) {
    // The three differences are summed: 0.0004, 0.0004 and 0.0001 make a duplicate, three times
    // 0.0004 do not. Coordinates are not reduced to one cell, so translated copies stay distinct.
    return std::fabs(p(1) - x(1)) + std::fabs(p(2) - x(2)) + std::fabs(p(3) - x(3)) <= 0.001f;
  };
  if (entries_.size() < grid_from) return std::any_of(entries_.begin(), entries_.end(), same);
  const std::array<int64_t, 3> c = cell_of(x);
  // A match may lie just across a cell border, so the 26 surrounding cells are searched too. The
  // clamp in cell_of leaves room for the steps of one in 64 bits.
  for (int64_t a = -1; a <= 1; ++a)
    for (int64_t b = -1; b <= 1; ++b)
      for (int64_t e = -1; e <= 1; ++e) {
        const auto it = grid_.find(key_of({c[0] + a, c[1] + b, c[2] + e}));
        if (it == grid_.end()) continue;
        for (int32_t i : it->second)
          if (same(entries_[static_cast<size_t>(i)])) return true;
      }
  return false;
}

}  // namespace zorl::geometry_search
